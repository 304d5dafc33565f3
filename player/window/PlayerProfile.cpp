// The player's profile: playlists as M3U files and the index.
#include "player/window/PlayerProfile.h"

#include "player/HostCore.h"
#include "player/PlaylistFiles.h"
#include "player/ProfileLock.h"

#include "runtime/base/Exceptions.h"
#include "runtime/base/Files.h"
#include "runtime/base/Xml.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Reads and writes the player's playlists and settings below one folder, keeping kept_ as the list
// that ties each playlist in the core to its M3U file. Load fills kept_ from the index, or from
// the loose M3U files when the index does not read. Open, Create and Close change kept_ and then
// call Save, which writes every kept playlist and the index from the state in memory. Positions in
// kept_ are what the index stores for the active and the playing playlist, so the order of kept_
// matters. Most file failures go to errors_ and the work goes on.
constexpr const char* kDefaultProfile = ":/vemo-player/default-profile";

std::string NewId() {
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

// The index lists playlists, not tracks: far less than a playlist may hold.
constexpr size_t kMaxIndexBytes = size_t{16} << 20;

// A length as #EXTINF writes it: whole seconds plainly, others with milliseconds.
std::string FormatSeconds(double seconds) {
    // Written as a negated test so that NaN, which compares false with everything, also gives "0"
    // along with zero and negative lengths.
    if (!(seconds > 0))
        return "0";
    char text[32];
    // 215.0 gives "215" and 215.25 gives "215.250". The bound keeps the plain form to at most 15
    // digits or so, well within the buffer.
    if (seconds == std::floor(seconds) && seconds < 1e15)
        std::snprintf(text, sizeof text, "%.0f", seconds);
    else
        std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Lines of an M3U file cannot hold line breaks.
std::string OneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

// A file name made of the playlist's name: no folder separators, reserved or control
// characters, and no leading dot.
std::string FileStem(const std::string& name) {
    std::string stem;
    // The bytes are taken as unsigned: with a signed char, the bytes of a UTF-8 letter such as "é"
    // would be negative, count as below 0x20 and turn into underscores.
    for (unsigned char c : name)
        stem += (c < 0x20 || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) !=
                                 std::string_view::npos)
                    ? '_'
                    : static_cast<char>(c);
    // Runs after the replacement, so "../a" first becomes ".._a" and then "_a". A name of nothing
    // but dots and spaces ends up empty and falls back to "playlist".
    while (!stem.empty() && (stem.front() == '.' || stem.front() == ' '))
        stem.erase(stem.begin());
    return stem.empty() ? "playlist" : stem;
}

} // namespace

// Members are initialised in the order the class declares them, so folder_ has to stay declared
// before lock_, which is acquired on it. When the lock cannot be had, the exception leaves the
// constructor before anything in the folder is read or changed.
TVEMOPlayerProfile::TVEMOPlayerProfile(TVEMOHostCore& core, std::ostream& errors)
    : core_(core), errors_(errors), folder_(core.ProfilePath()),
      lock_(TVEMOProfileLock::Acquire(folder_)) {}

// Defined here because the unique_ptr needs the complete TVEMOProfileLock to delete it, and the
// header only declares that class.
TVEMOPlayerProfile::~TVEMOPlayerProfile() = default;

fs::path TVEMOPlayerProfile::PlaylistFolder() const {
    return folder_ / kPlaylistFolder;
}

void TVEMOPlayerProfile::RemoveStaleTemporaries() {
    // Holding the lock, no save of this profile is under way: what a killed save of the index
    // or of a playlist left is stale. The saves name a temporary "<file>.tmp-XXXXXX".
    RemoveStaleTemporaryFiles((folder_ / kIndexName).string());
    std::error_code error;
    // The names are collected first and the files removed afterwards, so that the folder does not
    // change while it is being walked. The set makes several leftovers of one playlist a single
    // call: "Rock.m3u.tmp-a1" and "Rock.m3u.tmp-b2" both give "Rock.m3u". A folder that does not
    // exist sets the error and leaves the set empty.
    std::set<std::string> targets;
    for (fs::directory_iterator it(PlaylistFolder(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const size_t mark = name.rfind(".tmp-");
        if (mark != std::string::npos && mark > 0)
            targets.insert(name.substr(0, mark));
    }
    for (const std::string& target : targets)
        RemoveStaleTemporaryFiles((PlaylistFolder() / target).string());
}

// The order matters: the defaults are laid down before the index is read, so a first start reads
// them like any other profile. If the index still cannot be read, the loose files take its place.
void TVEMOPlayerProfile::Load() {
    RemoveStaleTemporaries();
    std::error_code error;
    // A failing check also answers false here. That does no harm to a kept profile, because
    // LayDownDefaults passes over files that exist.
    if (!fs::exists(folder_ / kIndexName, error))
        LayDownDefaults();
    if (!ReadIndex())
        ReadLooseFiles();
    // With no playlists the size less one is -1; the inner max raises it to 0, since clamp needs
    // an upper bound that is not below the lower one. With three playlists a stored tab of 7
    // becomes 2.
    settings_.tab = std::clamp(settings_.tab, 0, std::max(0, static_cast<int>(kept_.size()) - 1));
}

void TVEMOPlayerProfile::LayDownDefaults() {
    Q_INIT_RESOURCE(player); // the resources live in a static library
    // The embedded files keep their layout below the profile folder; nothing kept is
    // replaced.
    QDirIterator it(kDefaultProfile, QDir::Files, QDirIterator::Subdirectories);
    const QString prefix = QString::fromLatin1(kDefaultProfile) + '/';
    while (it.hasNext()) {
        const QString resource = it.next();
        // Cutting the prefix and its slash leaves the path below the profile folder:
        // ":/vemo-player/default-profile/playlists/A.m3u" gives "playlists/A.m3u".
        const fs::path target = folder_ / resource.mid(prefix.size()).toStdString();
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (fs::exists(target, error))
            continue;
        QFile in(resource);
        if (!in.open(QIODevice::ReadOnly)) {
            errors_ << "vemo-player: cannot read the default profile's " << resource.toStdString()
                    << '\n';
            continue;
        }
        const QByteArray data = in.readAll();
        try {
            WriteFileAtomically(target.string(), std::string_view(data.constData(), data.size()));
        } catch (const EBRXError& e) {
            errors_ << "vemo-player: " << e.what() << '\n';
        }
    }
}

// Answers false only before any playlist or setting has been taken over, so that ReadLooseFiles
// never adds to a half-read index. Once the "playlists" array is there the answer is true, even if
// single entries are left out.
bool TVEMOPlayerProfile::ReadIndex() {
    const fs::path file = folder_ / kIndexName;
    std::string text;
    try {
        text = ReadPlayerFile(file, kMaxIndexBytes);
    } catch (const EBRXFileError& e) {
        errors_ << "vemo-player: " << e.what() << '\n';
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
    // Two cases end here: text that is not JSON, where the document is null and the parser's
    // message is reported, and valid JSON without a "playlists" array, which gets a message of its
    // own.
    if (!document.isObject() || !document.object().value("playlists").isArray()) {
        KeepBadIndex((document.isNull() ? parseError.errorString().toStdString()
                                        : std::string("no playlists")) +
                     "; reading the playlist folder instead");
        return false;
    }
    const QJsonObject root = document.object();
    settings_.language = root.value("language").toString().toStdString();
    // Each setting has a default for a missing value or one of another type, so an index with
    // fewer keys still reads. A missing volume gives 1, and 1.7 is cut to 1.
    settings_.volume = static_cast<float>(std::clamp(root.value("volume").toDouble(1), 0.0, 1.0));
    settings_.tab = root.value("tab").toInt(0);
    const QJsonObject window = root.value("window").toObject();
    settings_.geometry = window.value("geometry").toString().toStdString();
    settings_.windowState = window.value("state").toString().toStdString();
    const QJsonObject playing = root.value("playing").toObject();
    settings_.playing.playlist = playing.value("playlist").toInt(-1);
    settings_.playing.track = playing.value("track").toInt(-1);
    settings_.playing.seconds = std::max(0.0, playing.value("seconds").toDouble(0));
    bool bad = false;
    for (const QJsonValue& value : root.value("playlists").toArray()) {
        const QJsonObject entry = value.toObject();
        const std::string name = entry.value("name").toString().toStdString();
        const std::string fileName = entry.value("file").toString().toStdString();
        if (!IsPlainFileName(fileName)) {
            errors_ << "vemo-player: the playlist index lists \"" << name
                    << "\" without a plain file name; left out\n";
            bad = true;
            continue;
        }
        TVEMOPlaylist* playlist =
            ReadKept(fileName, name, entry.value("id").toString().toStdString(),
                     entry.value("source").toString().toStdString());
        // Set only after ReadKept has added the tracks, since the index refers to them. An entry
        // without the key leaves the new playlist's own playing index alone.
        if (playlist && entry.contains("current"))
            playlist->SetPlayingIndex(entry.value("current").toInt(-1));
    }
    // The entries left out would be gone at the next save: the index as it was is kept.
    if (bad)
        KeepBadIndex("it lists a playlist without a plain file name");
    const int active = root.value("active").toInt(0);
    // The check covers an empty kept_ as well as an index from a file that was edited; the
    // manager's active playlist is then left as it is.
    if (active >= 0 && active < static_cast<int>(kept_.size()))
        core_.Playlists().SetActive(kept_[active].playlist);
    return true;
}

// Copies the index instead of renaming it, so the original stays in place until the next Save
// replaces it. An older ".bad" file is overwritten: only the latest is kept.
void TVEMOPlayerProfile::KeepBadIndex(const std::string& why) {
    const fs::path file = folder_ / kIndexName;
    const fs::path bad = file.string() + ".bad";
    std::error_code error;
    fs::copy_file(file, bad, fs::copy_options::overwrite_existing, error);
    errors_ << "vemo-player: the playlist index " << file.string() << " does not read whole ("
            << why << "); kept as " << bad.filename().string() << '\n';
}

bool TVEMOPlayerProfile::IsPlainFileName(const std::string& name) const {
    // A name of the playlist folder itself: not "." or "..", no folder in it, and not a
    // folder's name there, since saving the playlist would fail for ever.
    std::error_code error;
    // Comparing with filename() refuses "a/b" and "a/", whose last parts are "b" and nothing. The
    // backslash needs its own test because it is an ordinary character in a path on Linux. A name
    // whose file does not exist passes; ReadKept reports that case.
    return !name.empty() && name != "." && name != ".." && fs::path(name).filename() == name &&
           name.find('\\') == std::string::npos &&
           !fs::is_directory(PlaylistFolder() / name, error);
}

void TVEMOPlayerProfile::ReadLooseFiles() {
    std::vector<fs::path> files;
    try {
        files = ScanFolder(PlaylistFolder(), TVEMOFileFormats::kPlaylistMasks);
    } catch (const EBRXFileError& e) {
        errors_ << "vemo-player: " << e.what() << '\n';
    }
    // Only files directly in the folder are taken, because TKept::file holds a bare name without a
    // subfolder. The comparison is of path text, hence the normalised folder. After a failed scan
    // the list is empty and no playlist is added.
    for (const fs::path& file : files)
        if (file.parent_path() == PlaylistFolder().lexically_normal())
            ReadKept(file.filename().string(), file.stem().string(), {}, {});
}

// Reads the file before adding the playlist, so a file that does not read leaves no empty playlist
// in the core. Problems inside a file that does read are only reported, and the entries that were
// read are used. Appending to kept_ keeps the order of the calls, which is the order in the index.
TVEMOPlaylist* TVEMOPlayerProfile::ReadKept(const std::string& file, std::string name,
                                            std::string id, fs::path source) {
    TVEMOM3UResult read;
    try {
        read = ReadM3U(PlaylistFolder() / file);
    } catch (const EBRXFileError& e) {
        errors_ << "vemo-player: " << e.what() << "; the playlist \"" << name << "\" is left out\n";
        return nullptr;
    }
    for (const std::string& problem : read.problems)
        errors_ << "vemo-player: " << (PlaylistFolder() / file).string() << ": " << problem << '\n';
    TVEMOPlaylist* playlist = AddPlaylist(name.empty() ? fs::path(file).stem().string() : name, id);
    playlist->AddEntries(core_.Library(), read.entries);
    kept_.push_back(TKept{playlist, file, std::move(source)});
    return playlist;
}

TVEMOPlaylist* TVEMOPlayerProfile::AddPlaylist(std::string name, std::string id) {
    TVEMOPlaylistManager& playlists = core_.Playlists();
    name = UniqueName(std::move(name));
    if (id.empty())
        id = NewId();
    // The name and identifier are passed without being moved from, because the handler still needs
    // both. A copied index entry with the identifier of an earlier one thus still loads, under a
    // new identifier.
    try {
        return playlists.Add(name, id);
    } catch (const EInvalidArgument&) {
        errors_ << "vemo-player: the playlist identifier " << id << " of \"" << name
                << "\" is taken; \"" << name << "\" gets a new one\n";
        return playlists.Add(name, NewId());
    }
}

std::string TVEMOPlayerProfile::UniqueName(std::string name) const {
    if (name.empty())
        name = "Playlist";
    const std::string base = name;
    // Each try starts from the base name: with "Rock" and "Rock (2)" taken the result is "Rock
    // (3)", not "Rock (2) (3)".
    for (int n = 2; core_.Playlists().FindByName(name); ++n)
        name = base + " (" + std::to_string(n) + ")";
    return name;
}

std::string TVEMOPlayerProfile::UniqueFileName(const std::string& name) const {
    const std::string stem = FileStem(name);
    std::string file = stem + ".m3u";
    // Both places have to be asked. The folder may hold a file that no kept playlist lists, which
    // Save would overwrite, and kept_ may name a file that has not been written yet or whose write
    // failed. Callers ask before adding their own entry, which would otherwise count as taken.
    const auto taken = [this](const std::string& candidate) {
        std::error_code error;
        return fs::exists(PlaylistFolder() / candidate, error) ||
               std::any_of(kept_.begin(), kept_.end(),
                           [&](const TKept& kept) { return kept.file == candidate; });
    };
    for (int n = 2; taken(file); ++n)
        file = stem + " (" + std::to_string(n) + ").m3u";
    return file;
}

// Whatever can fail in reading the source comes before AddPlaylist, so an exception from there
// leaves the core and kept_ as they were. A failed write in Save is reported, and the playlist is
// returned all the same.
TVEMOPlaylist* TVEMOPlayerProfile::Open(const fs::path& source) {
    std::error_code error;
    fs::path absolute = fs::absolute(source, error).lexically_normal();
    // "/music/rock/" has an empty last part; its parent path is "/music/rock". Without this step
    // the playlist would get no name from the folder, and the same folder written without the
    // slash would open a second time.
    if (!absolute.has_filename()) // a folder written with a trailing separator
        absolute = absolute.parent_path();
    // Sources are compared as path text, so a folder reached through a symbolic link counts as
    // another source.
    for (const TKept& kept : kept_)
        if (!kept.source.empty() && kept.source == absolute)
            return kept.playlist;
    const bool folder = fs::is_directory(absolute, error);
    if (!folder && !MatchesMasks(absolute.filename().string(), TVEMOFileFormats::kPlaylistMasks))
        throw EBRXFileError("not a playlist (.m3u, .m3u8) nor a folder: " + absolute.string());
    std::vector<TVEMOM3UEntry> entries;
    if (folder) {
        for (const fs::path& file : ScanFolder(absolute, TVEMOFileFormats::kAudioMasks))
            entries.push_back(TVEMOM3UEntry{file.string(), 0, {}});
    } else {
        TVEMOM3UResult read = ReadM3U(absolute);
        for (const std::string& problem : read.problems)
            errors_ << "vemo-player: " << absolute.string() << ": " << problem << '\n';
        entries = std::move(read.entries);
    }
    TVEMOPlaylist* playlist =
        AddPlaylist(folder ? absolute.filename().string() : absolute.stem().string(), {});
    playlist->AddEntries(core_.Library(), entries);
    kept_.push_back(TKept{playlist, UniqueFileName(playlist->Name()), absolute});
    Save();
    return playlist;
}

TVEMOPlaylist* TVEMOPlayerProfile::Create(const std::string& name) {
    TVEMOPlaylist* playlist = AddPlaylist(name, {});
    kept_.push_back(TKept{playlist, UniqueFileName(playlist->Name()), {}});
    Save();
    return playlist;
}

bool TVEMOPlayerProfile::Close(TVEMOPlaylist* playlist) {
    const auto it = std::find_if(kept_.begin(), kept_.end(),
                                 [&](const TKept& kept) { return kept.playlist == playlist; });
    if (it == kept_.end())
        return false;
    // The file's path and the position are taken now, because erasing the entry invalidates the
    // iterator.
    const fs::path file = PlaylistFolder() / it->file;
    const int index = static_cast<int>(it - kept_.begin());
    kept_.erase(it);
    // The playing position counts in kept_, so it has to follow the removal: with 3 playing,
    // closing 1 makes it 2, closing 3 resets it to none, and closing 5 leaves it.
    if (settings_.playing.playlist == index)
        settings_.playing = {};
    else if (settings_.playing.playlist > index)
        --settings_.playing.playlist;
    // The entry has left kept_ by now, which matters because Save goes through kept_ and uses each
    // playlist it points to.
    core_.Playlists().Remove(playlist);
    // The index first, so that it never lists a playlist whose file is gone.
    Save();
    std::error_code error;
    // A file that is already gone is no error to fs::remove, so closing a playlist that was never
    // written reports nothing.
    fs::remove(file, error);
    if (error)
        errors_ << "vemo-player: cannot remove " << file.string() << ": " << error.message()
                << '\n';
    return true;
}

std::string TVEMOPlayerProfile::PlaylistText(TVEMOPlaylist& playlist) const {
    const fs::path folder = PlaylistFolder().lexically_normal();
    std::string text = "#EXTM3U\n#PLAYLIST:" + OneLine(playlist.Name()) + '\n';
    for (int32_t i = 0; i < playlist.GetItemCount(); ++i) {
        const TVEMOPlaylistItem* track = playlist.Item(i);
        const fs::path& path = track->FileName();
        const fs::path relative = path.lexically_relative(folder);
        // With the folder "/p/playlists", "/p/playlists/a/x.mp3" is written as "a/x.mp3", while
        // "/p/music/x.mp3" gives "../music/x.mp3" and is written in full. The emptiness test must
        // come before the look at the first part. A track whose path is relative already is
        // written unchanged.
        const bool inside = path.is_absolute() && !relative.empty() && *relative.begin() != "..";
        text += "#EXTINF:" + FormatSeconds(track->Seconds()) + ',' + OneLine(track->Title()) + '\n';
        text += OneLine((inside ? relative : path).generic_string()) + '\n';
    }
    return text;
}

std::string TVEMOPlayerProfile::IndexText() const {
    QJsonArray playlists;
    // Stays 0 when the active playlist is not among the kept ones, so the index then names the
    // first.
    int active = 0;
    for (size_t i = 0; i < kept_.size(); ++i) {
        const TKept& kept = kept_[i];
        if (kept.playlist == core_.Playlists().Active())
            active = static_cast<int>(i);
        QJsonObject entry;
        entry["name"] = QString::fromStdString(kept.playlist->Name());
        entry["id"] = QString::fromStdString(kept.playlist->Id());
        entry["file"] = QString::fromStdString(kept.file);
        if (!kept.source.empty())
            entry["source"] = QString::fromStdString(kept.source.string());
        entry["current"] = kept.playlist->PlayingIndex();
        playlists.append(entry);
    }
    QJsonObject root;
    root["playlists"] = playlists;
    root["active"] = active;
    root["tab"] = settings_.tab;
    root["volume"] = static_cast<double>(settings_.volume);
    // Keys left out here are ones for which ReadIndex's defaults give the same state back: empty
    // texts, and -1 for no playing playlist.
    if (!settings_.geometry.empty() || !settings_.windowState.empty())
        root["window"] = QJsonObject{{"geometry", QString::fromStdString(settings_.geometry)},
                                     {"state", QString::fromStdString(settings_.windowState)}};
    if (settings_.playing.playlist >= 0)
        root["playing"] = QJsonObject{{"playlist", settings_.playing.playlist},
                                      {"track", settings_.playing.track},
                                      {"seconds", settings_.playing.seconds}};
    if (!settings_.language.empty())
        root["language"] = QString::fromStdString(settings_.language);
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

bool TVEMOPlayerProfile::Save() {
    bool saved = true;
    // Catches each failure by itself and only remembers it, so one bad file neither ends the loop
    // nor hides behind a later success.
    const auto write = [&](const fs::path& file, const std::string& text) {
        try {
            WriteFileAtomically(file.string(), text);
        } catch (const EBRXError& e) {
            errors_ << "vemo-player: " << e.what() << '\n';
            saved = false;
        }
    };
    std::error_code error;
    // The error is not looked at: without the folder the playlist writes below fail and are
    // reported there.
    fs::create_directories(PlaylistFolder(), error);
    // One playlist that cannot be written keeps its old file and stops nothing else: the
    // index is written all the same, so the playlists opened since and the settings stay.
    for (const TKept& kept : kept_)
        write(PlaylistFolder() / kept.file, PlaylistText(*kept.playlist));
    write(folder_ / kIndexName, IndexText());
    return saved;
}
