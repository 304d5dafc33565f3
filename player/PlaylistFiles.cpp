// M3U reading and folder scanning.
#include "PlaylistFiles.h"

#include "HostObjects.h"

#include "runtime/base/Exceptions.h"
#include "runtime/base/Files.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace fs = std::filesystem;

namespace {

// The result is a view into the caller's text, so that text must outlive it. Blank or empty input
// gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    // The size check above keeps text[i] in range. The casts matter because std::tolower is
    // undefined for negative char values, which bytes above 0x7F can be.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// "#EXTINF:<seconds>[ attributes],<title>"; false when the seconds are not a number.
bool ParseExtInf(std::string_view body, double& seconds, std::string& title) {
    const size_t comma = body.find(',');
    // Without a comma, substr(0, npos) takes the whole body as the duration and the title stays
    // empty.
    std::string_view duration = Trim(body.substr(0, comma));
    duration = duration.substr(0, duration.find_first_of(" \t")); // attributes follow a blank
    // The title is set before the number is checked, so a line with a bad length still names its
    // track.
    title =
        comma == std::string_view::npos ? std::string() : std::string(Trim(body.substr(comma + 1)));
    double value = 0;
    auto [end, error] = std::from_chars(duration.data(), duration.data() + duration.size(), value);
    // The number must fill the whole field: "90 x=1,Song" is cut to "90" and accepted, while
    // "90s,Song" stops at the "s" and is refused.
    if (duration.empty() || error != std::errc() || end != duration.data() + duration.size())
        return false;
    seconds = value > 0 ? value : 0;
    return true;
}

// Joins a playlist line to the playlist's folder without touching the disk: with folder
// "/music/lists", "..\rock\a.mp3" becomes "/music/rock/a.mp3". URLs return early because
// normalizing would collapse their "//".
std::string TrackPath(std::string_view line, const fs::path& folder) {
    if (line.find("://") != std::string_view::npos)
        return std::string(line);
    std::string path(line);
#if !defined(_WIN32)
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    fs::path track(path);
    return (track.is_absolute() ? track : folder / track).lexically_normal().string();
}

} // namespace

TVEMOM3UResult ParseM3U(std::string_view text, const fs::path& folder) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Valid UTF-8 from here on, so paths and titles are well-formed text.
    const std::string valid = Utf16ToUtf8(Utf8ToUtf16(text));
    TVEMOM3UResult result;
    bool pending = false;
    int pendingLine = 0;
    TVEMOM3UEntry next;
    std::string_view remaining(valid);
    // The number counts blank and comment lines too, so it matches what a text editor shows in the
    // problem messages.
    for (int number = 1; !remaining.empty(); ++number) {
        // A line ends at "\n", "\r\n" or a lone "\r".
        const size_t end = remaining.find_first_of("\r\n");
        const std::string_view rest = remaining.substr(0, end);
        // The length is measured after the conversion to valid UTF-8 and before trimming, so
        // surrounding blanks count towards the limit.
        if (rest.size() > kMaxPlaylistLineBytes)
            throw EBRXFileError("line " + std::to_string(number) + " is longer than " +
                                std::to_string(kMaxPlaylistLineBytes >> 10) + " KB");
        if (end == std::string_view::npos)
            remaining = {};
        else
            remaining.remove_prefix(end + (remaining.substr(end, 2) == "\r\n" ? 2 : 1));
        // Both views point into valid, so moving remaining on does not disturb rest or line.
        const std::string_view line = Trim(rest);
        if (line.empty())
            continue;
        // This test has to come before the general '#' test below, which would drop the line as a
        // comment.
        if (StartsWithNoCase(line, "#EXTINF:")) {
            // A second #EXTINF replaces the first, and the problem is reported under the number of
            // the line that lost its track.
            if (pending)
                result.problems.push_back("line " + std::to_string(pendingLine) +
                                          ": #EXTINF is not followed by a track");
            next = TVEMOM3UEntry{};
            pending = true;
            pendingLine = number;
            // The 8 skips "#EXTINF:". After a failure, next keeps its title and pending stays set,
            // so the following path still becomes a track.
            if (!ParseExtInf(line.substr(8), next.seconds, next.title)) {
                result.problems.push_back("line " + std::to_string(number) +
                                          ": #EXTINF without a length in seconds");
                next.seconds = 0;
            }
            continue;
        }
        // Comments leave next and pending alone, so "#EXTINF:90,Song", "#note", "a.mp3" still
        // gives a.mp3 its 90 seconds and title.
        if (line.front() == '#')
            continue;
        next.path = TrackPath(line, folder);
        result.entries.push_back(std::move(next));
        // next was moved from; the reset also keeps a path without its own #EXTINF from inheriting
        // the previous length or title.
        next = TVEMOM3UEntry{};
        pending = false;
    }
    if (pending)
        result.problems.push_back("line " + std::to_string(pendingLine) +
                                  ": #EXTINF is not followed by a track");
    return result;
}

std::string ReadPlayerFile(const fs::path& file, size_t maxBytes) {
    std::string text;
    const TBRXFileRead read = ReadRegularFile(file.string(), maxBytes, text);
    if (!read.Ok())
        throw EBRXFileError("cannot read " + file.string() + ": " + read.description);
    return text;
}

TVEMOM3UResult ReadM3U(const fs::path& file) {
    // Read outside the try block because ReadPlayerFile already names the file in its message;
    // ParseM3U knows just line numbers, so its errors get the name added below.
    const std::string text = ReadPlayerFile(file, kMaxPlaylistBytes);
    try {
        return ParseM3U(text, file.parent_path());
    } catch (const EBRXFileError& e) {
        throw EBRXFileError("cannot read " + file.string() + ": " + e.what());
    }
}

namespace {

// On a mismatch the last '*' takes one more character and matching resumes after it. For "a.m.mp3"
// and "*.mp3", the first dot and "m" match, '.' fails against 'p', and the retry moves on until
// the last ".mp3" fits.
bool MatchesMask(std::string_view name, std::string_view mask) {
    // Iterative wildcard matching with one backtracking point: linear in practice.
    size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        // A '*' in the mask is excluded here, otherwise a '*' in the name would match it literally
        // and the wildcard would cover one character.
        if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && same(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the mask can match only if it consists of stars,
    // which accept nothing.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

// Blanks around a mask are ignored, as in "*.mp3; *.ogg", and empty pieces are skipped. An empty
// list therefore matches no file.
bool MatchesMasks(std::string_view fileName, std::string_view masks) {
    while (!masks.empty()) {
        const size_t end = masks.find(';');
        const std::string_view mask = Trim(masks.substr(0, end));
        if (!mask.empty() && MatchesMask(fileName, mask))
            return true;
        if (end == std::string_view::npos)
            break;
        masks.remove_prefix(end + 1);
    }
    return false;
}

std::vector<fs::path> ScanFolder(const fs::path& folder, std::string_view masks) {
    std::vector<fs::path> files;
    std::error_code error;
    // Subfolders that deny access are passed over instead of ending the scan. Links to folders are
    // not entered, since that needs an option not given here.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error)
        throw EBRXFileError("cannot list the folder " + folder.string() + ": " + error.message());
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            throw EBRXFileError("cannot list the folder " + folder.string() + ": " +
                                error.message());
        // A separate error code, so an entry whose type cannot be read is left out without
        // affecting the iteration's own error.
        std::error_code fileError;
        if (it->is_regular_file(fileError) && MatchesMasks(it->path().filename().string(), masks))
            files.push_back(it->path().lexically_normal());
    }
    // The file system lists entries in no specified order.
    std::sort(files.begin(), files.end());
    return files;
}
