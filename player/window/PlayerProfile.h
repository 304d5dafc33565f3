// TVEMOPlayerProfile: what the windowed player keeps in its profile folder: its playlists as
// extended M3U files and a small index that orders them and remembers the player's settings.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TVEMOHostCore;
class TVEMOProfileLock;
class TVEMOPlaylist;
struct TVEMOM3UEntry;

// The layout below the profile folder:
// - "playlists/NAME.m3u": one playlist each, "#EXTINF:<seconds>,<title>" before every track;
//   tracks inside the playlist folder are written relative to it, others absolute;
// - "vemo-player.json": the playlists in tab order (name, identifier, file, where each was
//   opened from, its current track), the active playlist, the open tab, the volume and the
//   language chosen in the window.
// Playlist identifiers are kept, so that tasks naming a playlist find it at the next start.
class TVEMOPlayerProfile {
public:
    static constexpr const char* kIndexName = "vemo-player.json";
    static constexpr const char* kPlaylistFolder = "playlists";

    struct TKept {
        TVEMOPlaylist* playlist = nullptr; // owned by the core's playlist manager
        std::string file;                  // the M3U file's name in the playlist folder
        std::filesystem::path source;      // the M3U file or folder it came from; may be empty
    };
    // The track that was playing or paused when the player ended.
    struct TPlaying {
        int playlist = -1; // in Kept(); -1: none
        int track = -1;
        double seconds = 0; // its position
    };
    struct TSettings {
        std::string language; // empty: none chosen in the window yet
        float volume = 1;     // 0 to 1
        int tab = 0;          // the tab shown, clamped to the playlists there are
        // The window's size and place, and its toolbar and log dock, as Qt saves them
        // (base64); empty: the defaults.
        std::string geometry;
        std::string windowState;
        TPlaying playing;
    };

    // Holds the profile folder's lock while it lives, so that no second copy of the player
    // runs on it: raises EVEMOProfileInUse when another copy holds it, EBRXFileError when it
    // cannot be locked. Errors and warnings go to `errors`.
    TVEMOPlayerProfile(TVEMOHostCore& core, std::ostream& errors);
    ~TVEMOPlayerProfile();
    TVEMOPlayerProfile(const TVEMOPlayerProfile&) = delete;
    TVEMOPlayerProfile& operator=(const TVEMOPlayerProfile&) = delete;

    // Removes what killed saves of the index and the playlists left behind, then reads the
    // index and its playlists into the core. Without an index (the first start)
    // the embedded default profile is laid down first: two sample playlists. An index that
    // does not read is kept as "vemo-player.json.bad" (reported), and the M3U files of the
    // playlist folder are read in name order instead. An entry whose file is not a plain name
    // of a file in the playlist folder ("..", ".", a folder) is left out and the index kept
    // as ".bad" all the same. A listed playlist that does not read is reported and left out
    // (its file stays).
    void Load();
    // Reads an M3U file (".m3u", ".m3u8"), or a folder's audio files (recursively, by path),
    // as a new kept playlist named after it, and saves the profile. A source kept already
    // answers its playlist unread. Raises EBRXFileError when the source cannot be read or is
    // a file of another kind.
    TVEMOPlaylist* Open(const std::filesystem::path& source);
    // A new, empty kept playlist named after `name` (made unique), saved with the profile.
    TVEMOPlaylist* Create(const std::string& name);
    // Forgets the kept playlist: it leaves the core's playlist manager, its file in the
    // playlist folder is removed and the profile saved. False when it is not kept here.
    bool Close(TVEMOPlaylist* playlist);
    // Writes every playlist, then the index, each replacing its file atomically; false when a
    // write failed (reported). A playlist that cannot be written keeps its old file and does
    // not stop the others or the index. Playlist files no longer listed are left alone.
    bool Save();

    const std::vector<TKept>& Kept() const { return kept_; }
    TSettings& Settings() { return settings_; }
    std::filesystem::path PlaylistFolder() const;

private:
    void RemoveStaleTemporaries();
    void LayDownDefaults();
    bool ReadIndex();
    void KeepBadIndex(const std::string& why);
    bool IsPlainFileName(const std::string& name) const;
    void ReadLooseFiles();
    // Reads the file into a new playlist; null (reported) when it does not read.
    TVEMOPlaylist* ReadKept(const std::string& file, std::string name, std::string id,
                            std::filesystem::path source);
    TVEMOPlaylist* AddPlaylist(std::string name, std::string id);
    std::string UniqueName(std::string name) const;
    std::string UniqueFileName(const std::string& name) const;
    std::string PlaylistText(TVEMOPlaylist& playlist) const;
    std::string IndexText() const;

    TVEMOHostCore& core_;
    std::ostream& errors_;
    std::filesystem::path folder_; // the profile folder
    std::unique_ptr<TVEMOProfileLock> lock_;
    std::vector<TKept> kept_;
    TSettings settings_;
};
