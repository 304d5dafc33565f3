// The host's media: the library of known files, playlists with their tracks, and the
// playlist manager service.
#pragma once

#include "HostLog.h"
#include "HostObjects.h"
#include "PlaylistFiles.h"

#include "host/api/apiPlaylists.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TVEMOPlaylist;

// The files the host knows, with their lengths: the player decodes nothing, so a file's
// length comes from a playlist's #EXTINF or from whoever declared the file.
class TVEMOMediaLibrary {
public:
    struct TInfo {
        double seconds = 0; // 0: unknown, the track plays until stopped
        std::string title;  // empty: the file's name without its extension
    };

    // Paths are made absolute (against the base folder) and normalized.
    void SetBaseFolder(std::filesystem::path folder) { base_ = std::move(folder); }
    std::filesystem::path Resolve(const std::filesystem::path& path) const;
    // Relative to the base folder when inside it: what the log shows.
    std::string Display(const std::filesystem::path& path) const;

    void Define(const std::filesystem::path& path, TInfo info);
    // A declared file, without looking at the disk.
    const TInfo* Declared(const std::filesystem::path& path) const;
    // Declared files; a file that is only on disk answers its length as unknown.
    std::optional<TInfo> Find(const std::filesystem::path& path) const;
    // The cheap check of one track before it is used (played, or shown as present): declared,
    // or a regular file on disk. One look at the disk for an undeclared file, none otherwise.
    bool Exists(const std::filesystem::path& path) const;

private:
    std::filesystem::path base_;
    std::map<std::filesystem::path, TInfo> files_;
};

class TVEMOPlaylistItem : public TVEMOComObject<IVEMOPlaylistItem> {
public:
    TVEMOPlaylistItem(std::filesystem::path fileName, std::string title, double seconds);

    HRESULT VEMO_STDCALL Reset() override { return VEMO_E_NOTIMPL; }
    HRESULT VEMO_STDCALL GetValueAsInt32(int32_t propertyId, int32_t* value) override;
    HRESULT VEMO_STDCALL GetValueAsObject(int32_t propertyId, const GUID& iid,
                                          void** value) override;
    HRESULT VEMO_STDCALL SetValueAsFloat(int32_t, double) override { return VEMO_E_INVALIDARG; }
    HRESULT VEMO_STDCALL SetValueAsInt32(int32_t, int32_t) override { return VEMO_E_INVALIDARG; }
    HRESULT VEMO_STDCALL SetValueAsObject(int32_t, IVEMOUnknown*) override {
        return VEMO_E_INVALIDARG;
    }
    HRESULT VEMO_STDCALL GetValueAsFloat(int32_t propertyId, double* value) override;

    std::filesystem::path FileName() const { return file_; }
    // The same as text, without making a path of it.
    const std::string& File() const { return file_; }
    const std::string& Title() const { return title_; }
    double Seconds() const { return seconds_; }
    // Null for a file outside any playlist and once removed.
    TVEMOPlaylist* Playlist() const { return playlist_; }
    bool IsRemoved() const { return removed_; }
    // `"Title" (Playlist 2/5)`, or `"Title" (file)`.
    std::string Describe() const;

private:
    friend class TVEMOPlaylist;
    void* FindInterface(const GUID& iid) override;

    std::string file_; // as text: a path object per track would cost several allocations
    std::string title_;
    double seconds_;
    TVEMOPlaylist* playlist_ = nullptr;
    bool removed_ = false;
};

class TVEMOPlaylist : public TVEMOComObject<IVEMOPlaylist, IVEMOPropertyList> {
public:
    // `log`, when given, receives the plug-ins' writes of the current index.
    TVEMOPlaylist(std::string name, std::string id, const TVEMOHostLog* log = nullptr)
        : name_(std::move(name)), id_(std::move(id)), log_(log) {}
    ~TVEMOPlaylist() override;

    HRESULT VEMO_STDCALL GetItem(int32_t index, const GUID& iid, void** item) override;
    int32_t VEMO_STDCALL GetItemCount() override { return static_cast<int32_t>(items_.size()); }

    HRESULT VEMO_STDCALL Reset() override { return VEMO_E_NOTIMPL; }
    HRESULT VEMO_STDCALL GetValueAsInt32(int32_t propertyId, int32_t* value) override;
    HRESULT VEMO_STDCALL GetValueAsObject(int32_t propertyId, const GUID& iid,
                                          void** value) override;
    HRESULT VEMO_STDCALL SetValueAsFloat(int32_t, double) override { return VEMO_E_INVALIDARG; }
    HRESULT VEMO_STDCALL SetValueAsInt32(int32_t propertyId, int32_t value) override;
    HRESULT VEMO_STDCALL SetValueAsObject(int32_t, IVEMOUnknown*) override {
        return VEMO_E_INVALIDARG;
    }
    HRESULT VEMO_STDCALL GetValueAsFloat(int32_t propertyId, double* value) override;

    const std::string& Name() const { return name_; }
    const std::string& Id() const { return id_; }
    // The first track added becomes the current one.
    TVEMOPlaylistItem* Add(TComPtr<TVEMOPlaylistItem> item);
    // Appends the tracks of a playlist file. An entry without a length or a title takes what
    // the library declares of its file; nothing looks at the disk, so a long playlist opens
    // at once (the player checks a track's file when it is about to play it).
    void AddEntries(const TVEMOMediaLibrary& library, const std::vector<TVEMOM3UEntry>& entries);
    // The track stops answering its file name and playlist; the current index keeps
    // pointing at the same position (the next track), clamped to the new count.
    void Remove(int32_t index);
    // Every track, as Remove does; the playlist has no current track then.
    void RemoveAll();
    TVEMOPlaylistItem* Item(int32_t index) const;
    int32_t IndexOf(const TVEMOPlaylistItem* item) const;
    int32_t PlayingIndex() const { return playingIndex_; }
    // False outside 0 .. count-1.
    bool SetPlayingIndex(int32_t index);

private:
    void* FindInterface(const GUID& iid) override;

    std::string name_;
    std::string id_;
    const TVEMOHostLog* log_;
    std::vector<TComPtr<TVEMOPlaylistItem>> items_;
    int32_t playingIndex_ = -1;
};

class TVEMOPlaylistManager : public TVEMOComService<IVEMOServicePlaylistManager> {
public:
    // The playlists it creates log the plug-ins' requests to `log` when one is given.
    explicit TVEMOPlaylistManager(const TVEMOHostLog* log = nullptr) : log_(log) {}

    HRESULT VEMO_STDCALL GetActivePlaylist(IVEMOPlaylist** playlist) override;
    HRESULT VEMO_STDCALL GetLoadedPlaylist(int32_t index, IVEMOPlaylist** playlist) override;
    int32_t VEMO_STDCALL GetLoadedPlaylistCount() override;
    HRESULT VEMO_STDCALL GetLoadedPlaylistByID(IVEMOString* id, IVEMOPlaylist** playlist) override;

    // An empty `id` gets "{00000000-0000-0000-0000-00000000000N}", N counting playlists
    // created, so ids are the same on every run. The first playlist becomes the active one.
    // Raises EInvalidArgument for a name or id already in use.
    TVEMOPlaylist* Add(const std::string& name, std::string id = {});
    // The playlist leaves the manager: its tracks are removed from it (they stop answering
    // their file name, so queues holding them skip them), it is found by no identifier, and
    // another playlist (the first) becomes the active one if it was. Those still holding
    // the playlist keep a valid, empty object.
    void Remove(TVEMOPlaylist* playlist);
    TVEMOPlaylist* FindByName(const std::string& name) const;
    // The first track of any playlist whose file is `path` (absolute and normalized); null
    // for none. Goes through every track.
    TVEMOPlaylistItem* FindTrack(const std::filesystem::path& path) const;
    // Every playlist's tracks by their files' paths (the first of each file), for looking up
    // many files at once; valid until a playlist changes.
    std::unordered_map<std::string_view, const TVEMOPlaylistItem*> TracksByFile() const;
    TVEMOPlaylist* Active() const { return active_; }
    void SetActive(TVEMOPlaylist* playlist) { active_ = playlist; }
    size_t Count() const { return playlists_.size(); }

private:
    std::vector<TComPtr<TVEMOPlaylist>> playlists_;
    // The same playlists by name and by identifier, so that adding thousands stays linear.
    std::unordered_map<std::string, TVEMOPlaylist*> byName_, byId_;
    const TVEMOHostLog* log_;
    TVEMOPlaylist* active_ = nullptr;
    int created_ = 0;
};

// The concrete classes answer these identifiers, so the host can tell its own objects among
// the interfaces plug-ins hand back.
VEMO_DEFINE_IID(TVEMOPlaylistItem, 0xcd0cb8d8, 0x9387, 0x4408, 0xbd, 0xca, 0x45, 0xa6, 0xf6, 0x81,
                0xa2, 0x79);
VEMO_DEFINE_IID(TVEMOPlaylist, 0x7e3c7103, 0x32e1, 0x4515, 0xa3, 0x2f, 0xca, 0x6c, 0xaf, 0xbc, 0xc7,
                0xc9);
