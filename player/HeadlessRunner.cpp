// The headless runner: script parsing, execution on the virtual clock, and the event log.
#include "HeadlessRunner.h"

#include "HostCore.h"
#include "PlaylistFiles.h"
#include "PluginLoader.h"

#include "runtime/base/DateUtils.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/VirtualClock.h"

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The moment a script starts at unless it sets the clock: a Monday morning.
constexpr TBRXDateParts kDefaultStart{2025, 1, 6, 9, 0, 0, 0};

class EScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TWord {
    std::string text;
    bool quoted = false;
};

std::vector<TWord> Tokenize(std::string_view line) {
    std::vector<TWord> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            TWord word{{}, true};
            for (++i;; ++i) {
                if (i >= line.size())
                    throw EScriptError("the quoted text is not closed");
                if (line[i] == '"')
                    break;
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word.text += line[i];
            }
            ++i;
            words.push_back(std::move(word));
        } else {
            TWord word;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"')
                word.text += line[i++];
            words.push_back(std::move(word));
        }
    }
    return words;
}

bool ParseInt(std::string_view text, int64_t& value) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        magnitude > 0xFFFFFFFFull)
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

bool ParseNumber(std::string_view text, double& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           std::isfinite(value);
}

// Seconds, M:SS or H:MM:SS.
bool ParseLength(std::string_view text, double& seconds) {
    double total = 0;
    size_t fields = 0;
    while (true) {
        const size_t colon = text.find(':');
        double field = 0;
        if (!ParseNumber(text.substr(0, colon), field) || field < 0)
            return false;
        total = total * 60 + field;
        ++fields;
        if (colon == std::string_view::npos)
            break;
        text.remove_prefix(colon + 1);
    }
    seconds = total;
    return fields <= 3;
}

// A sequence of <number><unit>, units d h m s ms.
bool ParseDuration(std::string_view text, int64_t& ms) {
    if (text.empty())
        return false;
    int64_t total = 0;
    while (!text.empty()) {
        size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            ++digits;
        int64_t amount = 0;
        if (digits == 0 || !ParseInt(text.substr(0, digits), amount))
            return false;
        text.remove_prefix(digits);
        int64_t unit = 0;
        if (text.substr(0, 2) == "ms") {
            unit = 1;
            text.remove_prefix(2);
        } else if (!text.empty() &&
                   (text[0] == 'd' || text[0] == 'h' || text[0] == 'm' || text[0] == 's')) {
            unit = text[0] == 'd'   ? 86400000
                   : text[0] == 'h' ? 3600000
                   : text[0] == 'm' ? 60000
                                    : 1000;
            text.remove_prefix(1);
        } else {
            return false;
        }
        total += amount * unit;
    }
    ms = total;
    return true;
}

std::string FormatMoment(TDateTime local) {
    return TBRXDateUtils::FormatIso(local);
}

std::string Hex8(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTemporaryFolder {
public:
    TTemporaryFolder() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            fs::path candidate =
                fs::temp_directory_path() / ("vemo-player-" + std::to_string(random()));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
        }
        throw EBRXFileError("cannot make a temporary profile folder");
    }
    ~TTemporaryFolder() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Reports the files of the profile folder that appeared, changed or went since the last
// look. Writes within one step of the clock show as one.
class TProfileWatcher {
public:
    explicit TProfileWatcher(fs::path folder) : folder_(std::move(folder)) { files_ = Scan(); }

    std::vector<std::string> Changes() {
        std::map<std::string, TStamp> now = Scan();
        std::vector<std::string> lines;
        for (const auto& [name, stamp] : now) {
            auto it = files_.find(name);
            if (it == files_.end() || it->second != stamp)
                lines.push_back("profile wrote " + name);
        }
        for (const auto& [name, stamp] : files_)
            if (!now.count(name))
                lines.push_back("profile removed " + name);
        files_ = std::move(now);
        return lines;
    }
    void Refresh() { files_ = Scan(); }

private:
    using TStamp = std::pair<uintmax_t, fs::file_time_type>;
    std::map<std::string, TStamp> Scan() const {
        std::map<std::string, TStamp> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder_, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code fileError;
            if (!it->is_regular_file(fileError))
                continue;
            const uintmax_t size = it->file_size(fileError);
            const fs::file_time_type time = it->last_write_time(fileError);
            if (!fileError)
                files[it->path().lexically_relative(folder_).generic_string()] = {size, time};
        }
        return files;
    }

    fs::path folder_;
    std::map<std::string, TStamp> files_;
};

class TRunner {
public:
    TRunner(const TVEMOHeadlessOptions& options, fs::path folder, std::ostream& log,
            std::ostream& errors)
        : options_(options), folder_(std::move(folder)), log_(log), errors_(errors),
          clock_(InstallVirtualClock()) {
        SetDefaultStart();
        if (!options.profile)
            temporary_ = std::make_unique<TTemporaryFolder>();
        const fs::path profile = options.profile ? *options.profile : temporary_->Path();
        core_ = std::make_unique<TVEMOHostCore>(
            TVEMOHostCore::TOptions{profile, options.languageFolder, options.language});
        core_->Library().SetBaseFolder(folder_);
        core_->Log().SetSink([this](const std::string& line) { Write(line); });
        clock_.SetWakeUpObserver([this](const TBRXVirtualClock::WakeUpRecord& record) {
            Write(std::string(record.armed ? "wake-up armed " : "wake-up cancelled ") +
                  FormatMoment(TBRXDateUtils::UnixMsToLocalDateTime(record.utcMs)));
        });
        loader_ = std::make_unique<TVEMOPluginLoader>(*core_, errors_);
        watcher_ = std::make_unique<TProfileWatcher>(profile);
    }

    ~TRunner() {
        loader_.reset();
        clock_.SetWakeUpObserver(nullptr);
        core_->Log().SetSink(nullptr);
    }

    void Execute(const std::vector<TWord>& words);
    // Loads the plug-ins when no line did, then unloads them.
    void Finish() {
        if (!loadedOnce_)
            Load();
        if (loaded_)
            Unload();
    }
    void Abort() {
        if (loaded_)
            Unload();
    }

private:
    using THandler = void (TRunner::*)(const std::vector<TWord>&);
    struct TCommand {
        THandler handler;
        bool setup; // runs without loading the plug-ins
    };
    static const std::map<std::string, TCommand>& Commands();

    void Write(const std::string& line) { log_ << FormatMoment(Now()) << ' ' << line << '\n'; }
    // The user's act, once the plug-ins are there to see it.
    void WriteUser(const std::vector<TWord>& words) {
        if (!loadedOnce_)
            return;
        std::string line = "user";
        for (const TWord& word : words)
            line += ' ' + (word.quoted ? '"' + word.text + '"' : word.text);
        Write(line);
    }
    void AfterStep() {
        core_->Synchronizer().RunPending();
        for (const std::string& line : watcher_->Changes())
            Write(line);
    }
    void SetDefaultStart() { clock_.SetLocalTime(TBRXDateUtils::EncodeDateTime(kDefaultStart)); }
    void Load() {
        loader_->LoadFolder(options_.pluginFolder);
        loaded_ = loadedOnce_ = true;
        AfterStep();
    }
    void Unload() {
        loader_->UnloadAll();
        loaded_ = false;
        AfterStep();
    }
    void AdvanceToTick(int64_t target);

    static void Expect(const std::vector<TWord>& words, size_t least, size_t most,
                       const char* usage) {
        if (words.size() < least || words.size() > most)
            throw EScriptError(std::string("usage: ") + usage);
    }
    TVEMOPlaylist* PlaylistNamed(const TWord& word) const {
        TVEMOPlaylist* playlist = core_->Playlists().FindByName(word.text);
        if (!playlist)
            throw EScriptError("no playlist named \"" + word.text + "\"");
        return playlist;
    }
    TVEMOPlaylistItem* TrackOf(const std::vector<TWord>& words, size_t at) const {
        TVEMOPlaylist* playlist = PlaylistNamed(words[at]);
        int64_t number = 0;
        if (!ParseInt(words[at + 1].text, number) ||
            !playlist->Item(static_cast<int32_t>(number - 1)))
            throw EScriptError("\"" + words[at].text + "\" has no track " + words[at + 1].text);
        return playlist->Item(static_cast<int32_t>(number - 1));
    }
    static double LengthOf(const TWord& word) {
        double seconds = 0;
        if (!ParseLength(word.text, seconds))
            throw EScriptError("not a length: \"" + word.text + "\"");
        return seconds;
    }
    static TDateTime MomentOf(const std::vector<TWord>& words, size_t at) {
        std::string text = words[at].text;
        if (at + 1 < words.size())
            text += 'T' + words[at + 1].text;
        TDateTime moment = 0;
        if (!TBRXDateUtils::ParseIso(text, moment))
            throw EScriptError("not a moment: \"" + text + "\"");
        return moment;
    }
    static void Check(HRESULT result, const std::string& what) {
        if (VEMOFailed(result))
            throw EScriptError(what + " failed with " + Hex8(result));
    }
    std::string Relative(std::string text) const;

    void CmdTimezone(const std::vector<TWord>& words);
    void CmdClock(const std::vector<TWord>& words);
    void CmdFile(const std::vector<TWord>& words);
    void CmdPlaylist(const std::vector<TWord>& words);
    void CmdTrack(const std::vector<TWord>& words);
    void CmdActivate(const std::vector<TWord>& words);
    void CmdRemove(const std::vector<TWord>& words);
    void CmdProfile(const std::vector<TWord>& words);
    void CmdLanguage(const std::vector<TWord>& words);
    void CmdNote(const std::vector<TWord>& words);
    void CmdNearest(const std::vector<TWord>& words);
    void CmdLoad(const std::vector<TWord>& words);
    void CmdUnload(const std::vector<TWord>& words);
    void CmdPlay(const std::vector<TWord>& words);
    void CmdEnqueue(const std::vector<TWord>& words);
    void CmdPause(const std::vector<TWord>& words);
    void CmdResume(const std::vector<TWord>& words);
    void CmdStop(const std::vector<TWord>& words);
    void CmdNext(const std::vector<TWord>& words);
    void CmdPrevious(const std::vector<TWord>& words);
    void CmdVolume(const std::vector<TWord>& words);
    void CmdRadio(const std::vector<TWord>& words);
    void CmdAdvance(const std::vector<TWord>& words);
    void CmdMessage(const std::vector<TWord>& words);

    const TVEMOHeadlessOptions& options_;
    const fs::path folder_;
    std::ostream& log_;
    std::ostream& errors_;
    TBRXVirtualClock& clock_;
    std::unique_ptr<TTemporaryFolder> temporary_;
    std::unique_ptr<TVEMOHostCore> core_;
    std::unique_ptr<TVEMOPluginLoader> loader_;
    std::unique_ptr<TProfileWatcher> watcher_;
    TVEMOPlaylist* currentPlaylist_ = nullptr; // where "track" lines go
    bool clockSet_ = false;
    bool loaded_ = false;
    bool loadedOnce_ = false;

public:
    int line = 0; // the line being run, for warnings
    std::string scriptName;
};

const std::map<std::string, TRunner::TCommand>& TRunner::Commands() {
    static const std::map<std::string, TCommand> commands{
        {"timezone", {&TRunner::CmdTimezone, true}},  {"clock", {&TRunner::CmdClock, true}},
        {"file", {&TRunner::CmdFile, true}},          {"playlist", {&TRunner::CmdPlaylist, true}},
        {"track", {&TRunner::CmdTrack, true}},        {"activate", {&TRunner::CmdActivate, true}},
        {"remove", {&TRunner::CmdRemove, true}},      {"profile", {&TRunner::CmdProfile, true}},
        {"language", {&TRunner::CmdLanguage, true}},  {"note", {&TRunner::CmdNote, true}},
        {"load", {&TRunner::CmdLoad, true}},          {"unload", {&TRunner::CmdUnload, false}},
        {"play", {&TRunner::CmdPlay, false}},         {"enqueue", {&TRunner::CmdEnqueue, false}},
        {"pause", {&TRunner::CmdPause, false}},       {"resume", {&TRunner::CmdResume, false}},
        {"stop", {&TRunner::CmdStop, false}},         {"next", {&TRunner::CmdNext, false}},
        {"previous", {&TRunner::CmdPrevious, false}}, {"volume", {&TRunner::CmdVolume, false}},
        {"radio", {&TRunner::CmdRadio, false}},       {"advance", {&TRunner::CmdAdvance, false}},
        {"message", {&TRunner::CmdMessage, false}},   {"nearest", {&TRunner::CmdNearest, false}},
    };
    return commands;
}

void TRunner::Execute(const std::vector<TWord>& words) {
    if (words.empty())
        return;
    auto it = words[0].quoted ? Commands().end() : Commands().find(words[0].text);
    if (it == Commands().end())
        throw EScriptError("unknown command \"" + words[0].text + "\"");
    if (!it->second.setup && !loadedOnce_)
        Load();
    (this->*it->second.handler)(words);
    AfterStep();
}

void TRunner::AdvanceToTick(int64_t target) {
    // One step per moment at which timers fall due, so that what they do (a file written,
    // a task posted) is seen at its own time.
    for (int64_t due; (due = clock_.NextDueTick()) >= 0 && due <= target;) {
        clock_.AdvanceBy(due - clock_.TickCountMs());
        AfterStep();
    }
    clock_.AdvanceBy(target - clock_.TickCountMs());
}

std::string TRunner::Relative(std::string text) const {
    const auto replace = [&text](const std::string& from, const std::string& to) {
        for (size_t at; !from.empty() && (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
    };
    replace(core_->ProfilePath(), "<profile>/");
    replace((folder_.lexically_normal() / "").string(), "");
    return text;
}

void TRunner::CmdTimezone(const std::vector<TWord>& words) {
    Expect(words, 2, 2, "timezone NAME");
    if (loadedOnce_)
        throw EScriptError("the time zone is set before the plug-ins load");
#if defined(_WIN32)
    _putenv_s("TZ", words[1].text.c_str());
    _tzset();
#else
    setenv("TZ", words[1].text.c_str(), 1);
    tzset();
#endif
    if (!clockSet_)
        SetDefaultStart();
}

void TRunner::CmdClock(const std::vector<TWord>& words) {
    Expect(words, 2, 3, "clock DATE TIME");
    clock_.SetLocalTime(MomentOf(words, 1));
    clockSet_ = true;
    if (loadedOnce_)
        Write("clock set");
}

void TRunner::CmdFile(const std::vector<TWord>& words) {
    Expect(words, 3, 4, "file PATH LENGTH [TITLE]");
    core_->Library().Define(words[1].text,
                            {LengthOf(words[2]), words.size() > 3 ? words[3].text : ""});
}

void TRunner::CmdPlaylist(const std::vector<TWord>& words) {
    Expect(words, 2, 6, "playlist NAME [m3u FILE | folder DIR] [id ID]");
    size_t at = 2;
    std::string source, path, id;
    if (at + 1 < words.size() && (words[at].text == "m3u" || words[at].text == "folder")) {
        source = words[at].text;
        path = words[at + 1].text;
        at += 2;
    }
    if (at + 1 < words.size() && words[at].text == "id") {
        id = words[at + 1].text;
        at += 2;
    }
    if (at != words.size())
        throw EScriptError("usage: playlist NAME [m3u FILE | folder DIR] [id ID]");
    TVEMOMediaLibrary& library = core_->Library();
    TVEMOPlaylist* playlist = nullptr;
    try {
        playlist = core_->Playlists().Add(words[1].text, id);
    } catch (const EInvalidArgument& e) {
        throw EScriptError(e.what());
    }
    if (source == "m3u") {
        const TVEMOM3UResult read = ReadM3U(library.Resolve(path));
        for (const std::string& problem : read.problems)
            errors_ << scriptName << ':' << line << ": warning: " << path << ": " << problem
                    << '\n';
        playlist->AddEntries(library, read.entries);
    } else if (source == "folder") {
        for (const fs::path& file :
             ScanFolder(library.Resolve(path), TVEMOFileFormats::kAudioMasks)) {
            const TVEMOMediaLibrary::TInfo info =
                library.Find(file).value_or(TVEMOMediaLibrary::TInfo{});
            playlist->Add(MakeComObject<TVEMOPlaylistItem>(file, info.title, info.seconds));
        }
    }
    currentPlaylist_ = playlist;
}

void TRunner::CmdTrack(const std::vector<TWord>& words) {
    Expect(words, 3, 4, "track PATH LENGTH [TITLE]");
    if (!currentPlaylist_)
        throw EScriptError("a track belongs to the playlist above it; there is none");
    const fs::path path = core_->Library().Resolve(words[1].text);
    const TVEMOMediaLibrary::TInfo info{LengthOf(words[2]), words.size() > 3 ? words[3].text : ""};
    core_->Library().Define(path, info);
    currentPlaylist_->Add(MakeComObject<TVEMOPlaylistItem>(path, info.title, info.seconds));
}

void TRunner::CmdActivate(const std::vector<TWord>& words) {
    Expect(words, 2, 2, "activate NAME");
    core_->Playlists().SetActive(PlaylistNamed(words[1]));
    WriteUser(words);
}

void TRunner::CmdRemove(const std::vector<TWord>& words) {
    Expect(words, 3, 3, "remove NAME N");
    TVEMOPlaylistItem* track = TrackOf(words, 1);
    WriteUser(words);
    track->Playlist()->Remove(track->Playlist()->IndexOf(track));
}

void TRunner::CmdProfile(const std::vector<TWord>& words) {
    const fs::path profile = core_->ProfilePath();
    if (words.size() >= 3 && words[1].text == "put") {
        Expect(words, 3, 5, "profile put FILE [as NAME]");
        if (words.size() == 4 || (words.size() == 5 && words[3].text != "as"))
            throw EScriptError("usage: profile put FILE [as NAME]");
        const fs::path source = core_->Library().Resolve(words[2].text);
        const fs::path target =
            profile / (words.size() == 5 ? fs::path(words[4].text) : source.filename());
        std::error_code error;
        fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
        if (error)
            throw EScriptError("cannot copy " + words[2].text + ": " + error.message());
        watcher_->Refresh();
        return;
    }
    if (words.size() == 3 && words[1].text == "show") {
        std::ifstream in(profile / words[2].text, std::ios::binary);
        if (!in) {
            Write("profile " + words[2].text + " missing");
            return;
        }
        Write("profile " + words[2].text + ":");
        for (std::string text; std::getline(in, text);) {
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            Write("| " + Relative(text));
        }
        return;
    }
    throw EScriptError("usage: profile put FILE [as NAME] | profile show NAME");
}

void TRunner::CmdLanguage(const std::vector<TWord>& words) {
    Expect(words, 2, 2, "language NAME");
    WriteUser(words);
    try {
        if (loadedOnce_)
            core_->SetLanguage(words[1].text);
        else
            core_->Localization().SetLanguage(words[1].text);
    } catch (const EBRXError& e) {
        throw EScriptError(e.what());
    }
}

void TRunner::CmdNote(const std::vector<TWord>& words) {
    std::string text = "note";
    for (size_t i = 1; i < words.size(); ++i)
        text += ' ' + words[i].text;
    Write(text);
}

// The nearest-task report as the host holds it now (the log shows it only when the task
// changes), so a script can watch the countdown.
void TRunner::CmdNearest(const std::vector<TWord>& words) {
    Expect(words, 1, 1, "nearest");
    const TVEMOHostCore::TNearestTask& nearest = core_->NearestTask();
    Write(nearest.name ? "shown nearest task \"" + *nearest.name + "\" in " +
                             std::to_string(nearest.seconds) + " s"
                       : std::string("shown nearest task none"));
}

void TRunner::CmdLoad(const std::vector<TWord>& words) {
    Expect(words, 1, 1, "load");
    if (loaded_)
        throw EScriptError("the plug-ins are loaded already");
    Load();
}

void TRunner::CmdUnload(const std::vector<TWord>& words) {
    Expect(words, 1, 1, "unload");
    if (!loaded_)
        throw EScriptError("the plug-ins are not loaded");
    Unload();
}

void TRunner::CmdPlay(const std::vector<TWord>& words) {
    TVEMOPlayer& player = core_->Player();
    if (words.size() >= 3 && !words[1].quoted && words[1].text == "file") {
        Expect(words, 3, 5, "play file PATH [at SECONDS]");
        double at = -1;
        if (words.size() != 3 &&
            (words.size() != 5 || words[3].text != "at" || !ParseLength(words[4].text, at)))
            throw EScriptError("usage: play file PATH [at SECONDS]");
        WriteUser(words);
        Check(player.PlayMediaFile(words[2].text, at, VEMO_PLAYFILE_FLAG_SEPARATE),
              "playing the file");
        return;
    }
    Expect(words, 1, 3, "play | play NAME [N] | play file PATH [at SECONDS]");
    if (words.size() == 3) {
        TVEMOPlaylistItem* track = TrackOf(words, 1);
        WriteUser(words);
        Check(player.Select(track, -1), "playing the track");
        return;
    }
    TVEMOPlaylist* playlist =
        words.size() == 2 ? PlaylistNamed(words[1]) : core_->Playlists().Active();
    if (!playlist)
        throw EScriptError("there is no playlist to play");
    WriteUser(words);
    Check(player.PlayPlaylistFromCurrent(playlist), "playing the playlist");
}

void TRunner::CmdEnqueue(const std::vector<TWord>& words) {
    Expect(words, 3, 3, "enqueue NAME N");
    TComPtr<TVEMOPlaylistItem> track(TrackOf(words, 1));
    WriteUser(words);
    core_->Queue().Enqueue(track);
}

void TRunner::CmdPause(const std::vector<TWord>& words) {
    Expect(words, 1, 1, "pause");
    WriteUser(words);
    core_->Player().DoPause();
}

void TRunner::CmdResume(const std::vector<TWord>& words) {
    Expect(words, 1, 1, "resume");
    WriteUser(words);
    core_->Player().DoResume();
}

void TRunner::CmdStop(const std::vector<TWord>& words) {
    if (words.size() == 3 && words[1].text == "after" && words[2].text == "track") {
        WriteUser(words);
        core_->Player().SetStopAfterTrack(true);
        return;
    }
    Expect(words, 1, 1, "stop | stop after track");
    WriteUser(words);
    core_->Dispatcher().Send(VEMO_MSG_CMD_STOP);
    core_->Player().DoStop();
}

void TRunner::CmdNext(const std::vector<TWord>& words) {
    Expect(words, 1, 1, "next");
    WriteUser(words);
    core_->Player().Next(VEMO_QUEUE_FLAG_USER);
}

void TRunner::CmdPrevious(const std::vector<TWord>& words) {
    Expect(words, 1, 1, "previous");
    WriteUser(words);
    core_->Player().Previous(VEMO_QUEUE_FLAG_USER);
}

void TRunner::CmdVolume(const std::vector<TWord>& words) {
    Expect(words, 2, 2, "volume 50% | volume 0.5");
    std::string_view text = words[1].text;
    const bool percent = !text.empty() && text.back() == '%';
    double value = 0;
    if (!ParseNumber(percent ? text.substr(0, text.size() - 1) : text, value))
        throw EScriptError("not a volume: \"" + words[1].text + "\"");
    WriteUser(words);
    core_->Player().DoSetVolume(static_cast<float>(percent ? value / 100 : value));
}

void TRunner::CmdRadio(const std::vector<TWord>& words) {
    Expect(words, 2, 2, "radio on|off");
    if (words[1].text != "on" && words[1].text != "off")
        throw EScriptError("usage: radio on|off");
    WriteUser(words);
    core_->SetRadioCapture(words[1].text == "on");
}

void TRunner::CmdAdvance(const std::vector<TWord>& words) {
    Expect(words, 2, 4, "advance DURATION | advance to DATE TIME");
    if (words[1].text == "to" && words.size() >= 3) {
        const int64_t target = TBRXDateUtils::LocalDateTimeToUnixMs(MomentOf(words, 2));
        if (target < clock_.UtcNowMs())
            throw EScriptError("the moment has passed already");
        AdvanceToTick(clock_.TickCountMs() + (target - clock_.UtcNowMs()));
        return;
    }
    int64_t ms = 0;
    if (words.size() != 2 || !ParseDuration(words[1].text, ms))
        throw EScriptError("not a duration: \"" + words[1].text + "\" (like 90s, 1h30m, 500ms)");
    AdvanceToTick(clock_.TickCountMs() + ms);
}

void TRunner::CmdMessage(const std::vector<TWord>& words) {
    Expect(words, 2, 5, "message NUMBER|\"NAME\" [PARAM1 [\"TEXT\" | int N | handle]]");
    TVEMOMessageDispatcher& dispatcher = core_->Dispatcher();
    int64_t number = 0;
    uint32_t message = 0;
    if (words[1].quoted)
        message = dispatcher.RegisterName(Utf8ToUtf16(words[1].text));
    else if (ParseInt(words[1].text, number) && number >= 0)
        message = static_cast<uint32_t>(number);
    else
        throw EScriptError("not a message: \"" + words[1].text + "\"");
    int64_t param1 = 0;
    if (words.size() > 2 &&
        (!ParseInt(words[2].text, param1) || param1 < INT32_MIN || param1 > UINT32_MAX))
        throw EScriptError("not a 32-bit number: \"" + words[2].text + "\"");
    std::u16string text;
    int32_t value = 0;
    VEMOHWND handle = nullptr;
    void* param2 = nullptr;
    std::string shown = words[1].quoted ? '"' + words[1].text + '"' : FormatMessageNumber(message);
    shown += ' ' + std::to_string(static_cast<int32_t>(param1));
    if (words.size() == 4 && words[3].quoted) {
        text = Utf8ToUtf16(words[3].text);
        param2 = text.data();
        shown += " \"" + words[3].text + '"';
    } else if (words.size() == 5 && words[3].text == "int") {
        int64_t parsed = 0;
        if (!ParseInt(words[4].text, parsed))
            throw EScriptError("not a number: \"" + words[4].text + "\"");
        value = static_cast<int32_t>(parsed);
        param2 = &value;
        shown += " int " + std::to_string(value);
    } else if (words.size() == 4 && words[3].text == "handle") {
        param2 = &handle;
        shown += " handle";
    } else if (words.size() > 3) {
        throw EScriptError("the data of a message is \"TEXT\", int N or handle");
    }
    const HRESULT result = dispatcher.Send(message, static_cast<int32_t>(param1), param2);
    shown += " -> " + Hex8(result);
    if (param2 == &value)
        shown += " int " + std::to_string(value);
    if (param2 == &handle)
        shown += handle ? " handle set" : " handle 0";
    Write("message " + shown);
}

} // namespace

int RunHeadlessText(const std::string& text, const std::string& name, const fs::path& folder,
                    const TVEMOHeadlessOptions& options, std::ostream& log, std::ostream& errors) {
    std::unique_ptr<TRunner> runner;
    try {
        runner = std::make_unique<TRunner>(options, folder, log, errors);
    } catch (const std::exception& e) {
        errors << "vemo-player: " << e.what() << '\n';
        return kHeadlessSetupError;
    }
    runner->scriptName = name;
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        runner->line = number;
        try {
            runner->Execute(Tokenize(raw));
        } catch (const std::exception& e) {
            errors << name << ':' << number << ": " << e.what() << '\n';
            runner->Abort();
            return kHeadlessScriptError;
        }
    }
    try {
        runner->Finish();
    } catch (const std::exception& e) {
        errors << name << ": " << e.what() << '\n';
        return kHeadlessScriptError;
    }
    log.flush();
    return kHeadlessOk;
}

int RunHeadless(const TVEMOHeadlessOptions& options, std::ostream& log, std::ostream& errors) {
    std::ifstream in(options.script, std::ios::binary);
    if (!in) {
        errors << "vemo-player: cannot read the script " << options.script.string() << '\n';
        return kHeadlessSetupError;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const fs::path folder = fs::absolute(options.script).parent_path();
    return RunHeadlessText(text.str(), options.script.string(), folder, options, log, errors);
}
