// Media library, playlists and the playlist manager.
#include "Playlists.h"

#include "host/api/apiPlayer.h"
#include "runtime/base/Exceptions.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

// Gives the form used as key in files_, so different spellings of a path meet in one entry: with
// base "/music", "rock/../a.mp3" and "/music/a.mp3" are the same file. With no base folder, a
// relative path stays relative.
fs::path TVEMOMediaLibrary::Resolve(const fs::path& path) const {
    return (path.is_absolute() ? path : base_ / path).lexically_normal();
}

std::string TVEMOMediaLibrary::Display(const fs::path& path) const {
    // With base "/music", "/music/rock/a.mp3" gives "rock/a.mp3", while "/other/a.mp3" gives
    // "../other/a.mp3". A leading ".." means outside the base, and the path is then shown as it
    // was passed in.
    fs::path relative = Resolve(path).lexically_relative(base_.lexically_normal());
    if (!base_.empty() && !relative.empty() && *relative.begin() != "..")
        return relative.generic_string();
    return path.generic_string();
}

void TVEMOMediaLibrary::Define(const fs::path& path, TInfo info) {
    // A second definition of the same file replaces the first.
    files_[Resolve(path)] = std::move(info);
}

// The pointer leads into files_. Defining other files does not move it, but defining the same file
// again changes what it points at.
const TVEMOMediaLibrary::TInfo* TVEMOMediaLibrary::Declared(const fs::path& path) const {
    const auto it = files_.find(Resolve(path));
    return it == files_.end() ? nullptr : &it->second;
}

std::optional<TVEMOMediaLibrary::TInfo> TVEMOMediaLibrary::Find(const fs::path& path) const {
    if (const TInfo* info = Declared(path))
        return *info;
    // The error code keeps the check from throwing; a file that cannot be examined counts as
    // absent.
    std::error_code error;
    if (fs::is_regular_file(Resolve(path), error))
        return TInfo{};
    return std::nullopt;
}

bool TVEMOMediaLibrary::Exists(const fs::path& path) const {
    return Find(path).has_value();
}

// The comparison also turns a negative or NaN length into 0, the unknown length. An empty title
// becomes the file name without its last extension: "/music/Live.One.mp3" gives "Live.One".
TVEMOPlaylistItem::TVEMOPlaylistItem(fs::path fileName, std::string title, double seconds)
    : file_(fileName.string()), title_(std::move(title)), seconds_(seconds > 0 ? seconds : 0) {
    if (title_.empty())
        title_ = fileName.stem().string();
}

void* TVEMOPlaylistItem::FindInterface(const GUID& iid) {
    // The concrete class answers its own identifier, so the pointer received for it must be read
    // as a TVEMOPlaylistItem.
    if (iid == IID_TVEMOPlaylistItem)
        return this;
    // The cast matters because the result travels as void*: it must be the address of exactly the
    // interface that was asked for.
    if (iid == IID_IVEMOPropertyList)
        return static_cast<IVEMOPropertyList*>(this);
    return TVEMOComObject::FindInterface(iid);
}

// A track has no integer properties; its length is answered by GetValueAsFloat.
HRESULT VEMO_STDCALL TVEMOPlaylistItem::GetValueAsInt32(int32_t, int32_t*) {
    return VEMO_E_INVALIDARG;
}

HRESULT VEMO_STDCALL TVEMOPlaylistItem::GetValueAsFloat(int32_t propertyId, double* value) {
    if (!value || propertyId != VEMO_PLAYLISTITEM_PROPID_DURATION)
        return VEMO_E_INVALIDARG;
    *value = seconds_;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlaylistItem::GetValueAsObject(int32_t propertyId, const GUID& iid,
                                                         void** value) {
    if (!value)
        return VEMO_E_INVALIDARG;
    *value = nullptr;
    switch (propertyId) {
    case VEMO_PLAYLISTITEM_PROPID_TITLE:
        return MakeHostString(title_)->QueryInterface(iid, value);
    case VEMO_PLAYLISTITEM_PROPID_FILENAME:
        // A removed track refuses its file name, which tells holders of the object to skip it, but
        // it goes on answering its title.
        if (removed_)
            return VEMO_E_INVALIDARG;
        return MakeHostString(file_)->QueryInterface(iid, value);
    case VEMO_PLAYLISTITEM_PROPID_PLAYLIST:
        // Null for a file played outside a playlist as well as for a removed track.
        if (!playlist_)
            return VEMO_E_INVALIDARG;
        return static_cast<IVEMOPlaylist*>(playlist_)->QueryInterface(iid, value);
    default:
        return VEMO_E_INVALIDARG;
    }
}

std::string TVEMOPlaylistItem::Describe() const {
    std::string text = '"' + title_ + "\" (";
    // IndexOf counts from 0, so the second of five tracks in "Rock" reads "(Rock 2/5)". The search
    // goes through the playlist, which makes this costly for long lists.
    if (playlist_)
        text += playlist_->Name() + ' ' + std::to_string(playlist_->IndexOf(this) + 1) + '/' +
                std::to_string(playlist_->GetItemCount());
    else
        text += removed_ ? "removed" : "file";
    return text + ')';
}

TVEMOPlaylist::~TVEMOPlaylist() {
    // Tracks can outlive the playlist when others hold references, and their playlist_ is a plain
    // pointer that would be left dangling.
    RemoveAll();
}

void* TVEMOPlaylist::FindInterface(const GUID& iid) {
    if (iid == IID_TVEMOPlaylist)
        return this;
    return TVEMOComObject::FindInterface(iid);
}

HRESULT VEMO_STDCALL TVEMOPlaylist::GetItem(int32_t index, const GUID& iid, void** item) {
    if (!item)
        return VEMO_E_INVALIDARG;
    *item = nullptr;
    TVEMOPlaylistItem* found = Item(index);
    if (!found)
        return VEMO_E_INVALIDARG;
    // QueryInterface gives the caller a reference of its own, whereas Item returns a plain
    // pointer.
    return static_cast<IVEMOPlaylistItem*>(found)->QueryInterface(iid, item);
}

HRESULT VEMO_STDCALL TVEMOPlaylist::GetValueAsInt32(int32_t propertyId, int32_t* value) {
    if (!value || propertyId != VEMO_PLAYLIST_PROPID_PLAYING_INDEX)
        return VEMO_E_INVALIDARG;
    *value = playingIndex_;
    return VEMO_S_OK;
}

HRESULT VEMO_STDCALL TVEMOPlaylist::GetValueAsFloat(int32_t propertyId, double* value) {
    return Int32PropertyAsFloat(this, propertyId, value);
}

HRESULT VEMO_STDCALL TVEMOPlaylist::GetValueAsObject(int32_t propertyId, const GUID& iid,
                                                     void** value) {
    if (!value)
        return VEMO_E_INVALIDARG;
    *value = nullptr;
    if (propertyId == VEMO_PLAYLIST_PROPID_NAME)
        return MakeHostString(name_)->QueryInterface(iid, value);
    if (propertyId == VEMO_PLAYLIST_PROPID_ID)
        return MakeHostString(id_)->QueryInterface(iid, value);
    return VEMO_E_INVALIDARG;
}

HRESULT VEMO_STDCALL TVEMOPlaylist::SetValueAsInt32(int32_t propertyId, int32_t value) {
    // Logged before the check, so refused requests show up in the log too.
    if (log_)
        log_->Write("request Playlist.SetProperty \"" + name_ + "\" " +
                    (propertyId == VEMO_PLAYLIST_PROPID_PLAYING_INDEX
                         ? std::string("current-index")
                         : std::to_string(propertyId)) +
                    " " + std::to_string(value));
    if (propertyId != VEMO_PLAYLIST_PROPID_PLAYING_INDEX || !SetPlayingIndex(value))
        return VEMO_E_INVALIDARG;
    return VEMO_S_OK;
}

// The item must not be null or still belong to another playlist, because it records one owner.
// Adding a removed track makes it answer its file name again. The returned pointer stays valid
// while the playlist or someone else holds the track.
TVEMOPlaylistItem* TVEMOPlaylist::Add(TComPtr<TVEMOPlaylistItem> item) {
    item->playlist_ = this;
    item->removed_ = false;
    items_.push_back(std::move(item));
    if (playingIndex_ < 0)
        playingIndex_ = 0;
    return items_.back().Get();
}

void TVEMOPlaylist::Remove(int32_t index) {
    if (index < 0 || index >= GetItemCount())
        return;
    // Keeps the track alive past the erase, which may drop the last other reference, so its fields
    // can still be cleared.
    const TComPtr<TVEMOPlaylistItem> item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    item->playlist_ = nullptr;
    item->removed_ = true;
    // With five tracks and current index 3, removing index 1 gives 2, the same track; removing
    // index 3 leaves 3, now the next track.
    if (index < playingIndex_)
        --playingIndex_;
    // Removing the last track while it is current steps back by one, and removing the sole track
    // gives min(0, -1) = -1, no current track.
    playingIndex_ = std::min(playingIndex_, GetItemCount() - 1);
}

void TVEMOPlaylist::RemoveAll() {
    // The tracks are marked before the vector is cleared, since clearing may destroy them.
    for (const TComPtr<TVEMOPlaylistItem>& item : items_) {
        item->playlist_ = nullptr;
        item->removed_ = true;
    }
    items_.clear();
    playingIndex_ = -1;
}

TVEMOPlaylistItem* TVEMOPlaylist::Item(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(items_.size()))
        return nullptr;
    return items_[static_cast<size_t>(index)].Get();
}

// Compares object identity, not file names, so two tracks of the same file are told apart.
int32_t TVEMOPlaylist::IndexOf(const TVEMOPlaylistItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Get() == item)
            return static_cast<int32_t>(i);
    return -1;
}

bool TVEMOPlaylist::SetPlayingIndex(int32_t index) {
    // An empty playlist refuses every index, and -1 cannot be set here; that state comes from
    // removing tracks.
    if (index < 0 || index >= GetItemCount())
        return false;
    playingIndex_ = index;
    return true;
}

HRESULT VEMO_STDCALL TVEMOPlaylistManager::GetActivePlaylist(IVEMOPlaylist** playlist) {
    if (!playlist)
        return VEMO_E_INVALIDARG;
    *playlist = nullptr;
    // Having no active playlist is a failure of the service, unlike the invalid argument reported
    // for a null pointer.
    if (!active_)
        return VEMO_E_FAIL;
    return static_cast<IVEMOPlaylist*>(active_)->QueryInterface(IID_IVEMOPlaylist,
                                                                reinterpret_cast<void**>(playlist));
}

HRESULT VEMO_STDCALL TVEMOPlaylistManager::GetLoadedPlaylist(int32_t index,
                                                             IVEMOPlaylist** playlist) {
    if (!playlist)
        return VEMO_E_INVALIDARG;
    *playlist = nullptr;
    if (index < 0 || index >= GetLoadedPlaylistCount())
        return VEMO_E_INVALIDARG;
    TComPtr<IVEMOPlaylist> found(playlists_[static_cast<size_t>(index)].Get());
    *playlist = found.Detach();
    return VEMO_S_OK;
}

int32_t VEMO_STDCALL TVEMOPlaylistManager::GetLoadedPlaylistCount() {
    return static_cast<int32_t>(playlists_.size());
}

HRESULT VEMO_STDCALL TVEMOPlaylistManager::GetLoadedPlaylistByID(IVEMOString* id,
                                                                 IVEMOPlaylist** playlist) {
    if (!playlist)
        return VEMO_E_INVALIDARG;
    *playlist = nullptr;
    // The identifier must match exactly, including the case of letters and the braces.
    const auto it = byId_.find(HostStringToUtf8(id));
    if (it == byId_.end())
        return VEMO_E_INVALIDARG;
    TComPtr<IVEMOPlaylist> found(it->second);
    *playlist = found.Detach();
    return VEMO_S_OK;
}

TVEMOPlaylist* TVEMOPlaylistManager::Add(const std::string& name, std::string id) {
    // Counts calls that bring their own id too, and Remove does not lower it, so the third call
    // without an id gets "{00000000-0000-0000-0000-000000000003}" whatever came before.
    ++created_;
    if (id.empty()) {
        char generated[48];
        std::snprintf(generated, sizeof generated, "{00000000-0000-0000-0000-%012d}", created_);
        id = generated;
    }
    // Checked before anything is stored, so a refused playlist leaves the list and both maps
    // unchanged.
    if (byName_.count(name) || byId_.count(id))
        throw EInvalidArgument("a playlist named \"" + name + "\" or with the id " + id +
                               " exists already");
    playlists_.push_back(MakeComObject<TVEMOPlaylist>(name, id, log_));
    // playlists_ owns the objects and the maps hold plain pointers, so the three must change
    // together, here and in Remove.
    byName_.emplace(name, playlists_.back().Get());
    byId_.emplace(id, playlists_.back().Get());
    if (!active_)
        active_ = playlists_.back().Get();
    return playlists_.back().Get();
}

void TVEMOPlaylistManager::Remove(TVEMOPlaylist* playlist) {
    const auto it =
        std::find_if(playlists_.begin(), playlists_.end(),
                     [&](const TComPtr<TVEMOPlaylist>& kept) { return kept.Get() == playlist; });
    if (it == playlists_.end())
        return;
    // Name() and Id() return references into the playlist, which must therefore survive its
    // removal from playlists_.
    const TComPtr<TVEMOPlaylist> removed = *it;
    playlists_.erase(it);
    byName_.erase(removed->Name());
    byId_.erase(removed->Id());
    // Done explicitly because others may still hold the playlist, in which case its destructor
    // would not run yet.
    removed->RemoveAll();
    if (active_ == playlist)
        active_ = playlists_.empty() ? nullptr : playlists_.front().Get();
}

TVEMOPlaylist* TVEMOPlaylistManager::FindByName(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void TVEMOPlaylist::AddEntries(const TVEMOMediaLibrary& library,
                               const std::vector<TVEMOM3UEntry>& entries) {
    items_.reserve(items_.size() + entries.size());
    for (const TVEMOM3UEntry& entry : entries) {
        double seconds = entry.seconds;
        std::string title = entry.title;
        // What #EXTINF gave takes precedence. An entry with length 0 and title "Live", for a file
        // declared as 200 seconds and "Studio", becomes 200 seconds and "Live". If no title is
        // found, the item's constructor uses the file name.
        if (seconds <= 0 || title.empty())
            if (const TVEMOMediaLibrary::TInfo* declared = library.Declared(entry.path)) {
                if (seconds <= 0)
                    seconds = declared->seconds;
                if (title.empty())
                    title = declared->title;
            }
        Add(MakeComObject<TVEMOPlaylistItem>(entry.path, std::move(title), seconds));
    }
}

TVEMOPlaylistItem* TVEMOPlaylistManager::FindTrack(const fs::path& path) const {
    for (const TComPtr<TVEMOPlaylist>& playlist : playlists_)
        for (int32_t i = 0; i < playlist->GetItemCount(); ++i)
            if (playlist->Item(i)->File() == path.native())
                return playlist->Item(i);
    return nullptr;
}

std::unordered_map<std::string_view, const TVEMOPlaylistItem*>
TVEMOPlaylistManager::TracksByFile() const {
    // The keys are views of the tracks' own file_ strings, which saves copying them but ties the
    // map to the tracks' lifetime.
    std::unordered_map<std::string_view, const TVEMOPlaylistItem*> tracks;
    for (const TComPtr<TVEMOPlaylist>& playlist : playlists_)
        for (int32_t i = 0; i < playlist->GetItemCount(); ++i)
            tracks.emplace(playlist->Item(i)->File(), playlist->Item(i));
    return tracks;
}
