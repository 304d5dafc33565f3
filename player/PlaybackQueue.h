// TVEMOPlaybackQueue: decides what plays next, consulting the plug-ins' queue extensions
// before the host's own rules, and tells the extensions of every selection.
#pragma once

#include "HostObjects.h"
#include "Playlists.h"

#include "host/api/apiPlayer.h"

#include <deque>
#include <vector>

class TVEMOPlayer;

class TVEMOPlaybackQueue : public TVEMOComService<IVEMOServicePlaybackQueue> {
public:
    // What to play next. `decided` false: nothing would play. A decided item may name no
    // track (an extension stops playback).
    struct TChoice {
        bool decided = false;
        TComPtr<IVEMOPropertyList> item;
    };

    void SetPlayer(TVEMOPlayer* player) { player_ = player; }

    HRESULT VEMO_STDCALL GetNextItem(IVEMOPropertyList** queueItem) override;

    // VEMO_E_INVALIDARG when `extension` lacks IVEMOExtensionPlaybackQueue. Extensions are
    // told apart by their IVEMOUnknown identity.
    HRESULT AddExtension(IVEMOUnknown* extension);
    // False when it is not registered.
    bool RemoveExtension(IVEMOUnknown* extension);
    size_t ExtensionCount() const { return extensions_.size(); }
    // Drops every extension (a plug-in unloaded without withdrawing its own); answers how many.
    size_t ReleaseAllExtensions();

    // The user's queue: tracks played before the playlist goes on, each once.
    void Enqueue(TComPtr<TVEMOPlaylistItem> track);
    bool UserQueueEmpty() const { return userQueue_.empty(); }

    // Extensions in registration order (the first that answers decides), then the user's
    // queue, then the track after `current` in its playlist.
    TChoice ChooseNext(TVEMOPlaylistItem* current, int32_t flags);
    // Extensions first; otherwise the track before `current` in its playlist, or `current`
    // itself at the start of its playlist. An extension's answer without a track is decided
    // and leaves playback alone.
    TChoice ChoosePrevious(TVEMOPlaylistItem* current, int32_t flags);
    // Every extension's OnSelect. A track taken from the user's queue leaves it here.
    void NotifySelect(TVEMOPlaylistItem* track, IVEMOPropertyList* queueItem);
    // Whether the item came from the user's queue.
    bool IsOwnItem(IVEMOPropertyList* queueItem);

private:
    struct TExtension {
        TComPtr<IVEMOUnknown> identity;
        TComPtr<IVEMOExtensionPlaybackQueue> extension;
    };
    // The registered extensions, kept alive while they are called.
    std::vector<TExtension> Snapshot() const { return extensions_; }
    bool IsRegistered(IVEMOUnknown* identity) const;
    // The first extension's item that decides, in registration order.
    TChoice AskExtensions(bool previous, TVEMOPlaylistItem* current, int32_t flags);
    TComPtr<IVEMOPropertyList> MakeItem(TVEMOPlaylistItem* track, bool own);

    TVEMOPlayer* player_ = nullptr;
    std::vector<TExtension> extensions_;
    std::deque<TComPtr<TVEMOPlaylistItem>> userQueue_;
};

// The object's identity: its IVEMOUnknown; null when it answers none.
TComPtr<IVEMOUnknown> IdentityOf(IVEMOUnknown* object);
