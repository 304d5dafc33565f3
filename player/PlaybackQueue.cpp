// The playback queue service.
#include "PlaybackQueue.h"

#include "Player.h"

#include "runtime/base/Exceptions.h"

#include <algorithm>

// Chooses the next or previous track and wraps the choice in a property list. Registered
// extensions are asked first, then the user's queue when going forward, then the current track's
// playlist. Choosing only looks at the user's queue: a track leaves it when NotifySelect reports
// that it was really selected. Extensions are compared by the identity this function returns,
// since two interface pointers to one object may differ.
TComPtr<IVEMOUnknown> IdentityOf(IVEMOUnknown* object) {
    TComPtr<IVEMOUnknown> identity;
    identity.QueryFrom(object);
    return identity;
}

HRESULT VEMO_STDCALL TVEMOPlaybackQueue::GetNextItem(IVEMOPropertyList** queueItem) {
    if (!queueItem)
        return VEMO_E_INVALIDARG;
    *queueItem = nullptr;
    // Without a player there is no current track, so only the extensions and the user's queue can
    // answer.
    TChoice choice = ChooseNext(player_ ? player_->Current() : nullptr, 0);
    if (!choice.decided)
        return VEMO_E_FAIL;
    *queueItem = choice.item.Detach();
    return VEMO_S_OK;
}

HRESULT TVEMOPlaybackQueue::AddExtension(IVEMOUnknown* extension) {
    TExtension entry{IdentityOf(extension), {}};
    if (!entry.identity || VEMOFailed(entry.extension.QueryFrom(extension)))
        return VEMO_E_INVALIDARG;
    // Adding the same object twice succeeds but keeps one entry, so it is asked once and one
    // removal is enough.
    if (!IsRegistered(entry.identity.Get()))
        extensions_.push_back(std::move(entry));
    return VEMO_S_OK;
}

bool TVEMOPlaybackQueue::RemoveExtension(IVEMOUnknown* extension) {
    const TComPtr<IVEMOUnknown> identity = IdentityOf(extension);
    auto it = std::find_if(extensions_.begin(), extensions_.end(),
                           [&](const TExtension& e) { return identity && e.identity == identity; });
    if (it == extensions_.end())
        return false;
    extensions_.erase(it);
    return true;
}

size_t TVEMOPlaybackQueue::ReleaseAllExtensions() {
    std::vector<TExtension> released;
    // The list is already empty when the references are dropped at return, so code run by a
    // release finds no extension registered.
    released.swap(extensions_);
    return released.size();
}

bool TVEMOPlaybackQueue::IsRegistered(IVEMOUnknown* identity) const {
    return std::any_of(extensions_.begin(), extensions_.end(),
                       [identity](const TExtension& e) { return e.identity.Get() == identity; });
}

void TVEMOPlaybackQueue::Enqueue(TComPtr<TVEMOPlaylistItem> track) {
    if (track)
        userQueue_.push_back(std::move(track));
}

TComPtr<IVEMOPropertyList> TVEMOPlaybackQueue::MakeItem(TVEMOPlaylistItem* track, bool own) {
    TComPtr<IVEMOPropertyList> item(MakeComObject<TVEMOHostPropertyList>().Get());
    if (own)
        item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_OWNER,
                               static_cast<IVEMOServicePlaybackQueue*>(this));
    item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_TRACK, static_cast<IVEMOPlaylistItem*>(track));
    item->SetValueAsFloat(VEMO_QUEUEITEM_PROPID_POSITION, -1.0);
    return item;
}

// MakeItem stores this queue as the owner of tracks from the user's queue only; playlist choices
// carry no owner and answer false.
bool TVEMOPlaybackQueue::IsOwnItem(IVEMOPropertyList* queueItem) {
    const TComPtr<IVEMOUnknown> owner =
        PropertyAsObject<IVEMOUnknown>(queueItem, VEMO_QUEUEITEM_PROPID_OWNER);
    return owner && owner == IdentityOf(static_cast<IVEMOServicePlaybackQueue*>(this));
}

TVEMOPlaybackQueue::TChoice
TVEMOPlaybackQueue::AskExtensions(bool previous, TVEMOPlaylistItem* current, int32_t flags) {
    for (const TExtension& e : Snapshot()) {
        // The loop runs over a copy, so an extension may withdraw itself or another during a call;
        // one withdrawn meanwhile is skipped here.
        if (!IsRegistered(e.identity.Get()))
            continue;
        // A fresh list for each extension keeps values written by one that declined out of the
        // next one's answer.
        TComPtr<IVEMOPropertyList> item(MakeComObject<TVEMOHostPropertyList>().Get());
        bool decided = false;
        try {
            decided = previous ? e.extension->GetPrevious(current, flags, item.Get())
                               : e.extension->GetNext(current, flags, item.Get());
        } catch (...) {
            // An extension that throws counts as one that declined, and the next is asked.
            ReportUnhandledException("a playback queue extension");
        }
        if (decided)
            return {true, item};
    }
    return {};
}

TVEMOPlaybackQueue::TChoice TVEMOPlaybackQueue::ChooseNext(TVEMOPlaylistItem* current,
                                                           int32_t flags) {
    if (TChoice choice = AskExtensions(false, current, flags); choice.decided)
        return choice;
    if (!userQueue_.empty())
        return {true, MakeItem(userQueue_.front().Get(), true)};
    if (current && current->Playlist()) {
        TVEMOPlaylist* playlist = current->Playlist();
        if (TVEMOPlaylistItem* next = playlist->Item(playlist->IndexOf(current) + 1))
            return {true, MakeItem(next, false)};
    }
    return {};
}

TVEMOPlaybackQueue::TChoice TVEMOPlaybackQueue::ChoosePrevious(TVEMOPlaylistItem* current,
                                                               int32_t flags) {
    if (TChoice choice = AskExtensions(true, current, flags); choice.decided)
        return choice;
    if (!current)
        return {};
    // At index 0, or without a playlist, the current track is chosen again; at index 3 the choice
    // is index 2.
    TVEMOPlaylistItem* previous = current;
    if (TVEMOPlaylist* playlist = current->Playlist(); playlist && playlist->IndexOf(current) > 0)
        previous = playlist->Item(playlist->IndexOf(current) - 1);
    return {true, MakeItem(previous, false)};
}

void TVEMOPlaybackQueue::NotifySelect(TVEMOPlaylistItem* track, IVEMOPropertyList* queueItem) {
    // Removal comes before the calls below, so an extension that asks for the next item from
    // OnSelect is not offered the same track again. Only the front entry goes.
    if (IsOwnItem(queueItem) && !userQueue_.empty() && userQueue_.front().Get() == track)
        userQueue_.pop_front();
    for (const TExtension& e : Snapshot()) {
        if (!IsRegistered(e.identity.Get()))
            continue;
        try {
            e.extension->OnSelect(track, queueItem);
        } catch (...) {
            ReportUnhandledException("a playback queue extension");
        }
    }
}
