// The simulated player's protocol: track ends and their flags, the queue extensions, the
// selections they hear of, stop after the current track, state and volume messages.
#include "HostFixture.h"

#include <cmath>

namespace {

// Drives the simulated player on the fixture's virtual clock and checks the exact sequence of
// messages it sends. Tests select a track, discard or compare the messages so far, advance the
// clock to a track's end and compare again, so most expectations depend on every earlier Take.
// Queue extensions are played by a fake whose answers are functions set by the test. What follows
// a track is decided when it ends, from the user's queue, the extensions, the playlist and any
// request made meanwhile.
constexpr uint32_t kStart = VEMO_MSG_EVENT_STREAM_START;
constexpr uint32_t kEnd = VEMO_MSG_EVENT_STREAM_END;
constexpr uint32_t kState = VEMO_MSG_EVENT_PLAYER_STATE;

// A queue extension whose answers the test chooses; it records what it was asked and told.
class TFakeQueue : public TVEMOComObject<IVEMOExtensionPlaybackQueue> {
public:
    // Declines by default, leaving the choice to whoever is asked next.
    std::function<bool(IVEMOPropertyList*)> next = [](IVEMOPropertyList*) {
        return false;
    };
    std::function<void(IVEMOPlaylistItem*, IVEMOPropertyList*)> selected;
    // Not owned. Several queues may share one journal, which makes the order of calls between them
    // visible; it must outlive their registration.
    std::vector<std::string>* journal = nullptr;
    std::string name;
    int selections = 0;
    // The item of the latest selection, kept so that a test can look at it after the call.
    TComPtr<IVEMOPropertyList> lastItem;

    bool VEMO_STDCALL GetNext(IVEMOPlaylistItem*, int32_t, IVEMOPropertyList* item) override {
        // Written before the answer is worked out, so a queue that declines is journaled as well.
        if (journal)
            journal->push_back(name + ".GetNext");
        return next(item);
    }
    bool VEMO_STDCALL GetPrevious(IVEMOPlaylistItem*, int32_t, IVEMOPropertyList*) override {
        return false;
    }
    void VEMO_STDCALL OnSelect(IVEMOPlaylistItem* track, IVEMOPropertyList* item) override {
        if (journal)
            journal->push_back(name + ".OnSelect");
        ++selections;
        // Stored before the test's function runs, so it is up to date even if that function
        // unregisters this queue.
        lastItem.Reset(item);
        if (selected)
            selected(track, item);
    }
};

class PlayerProtocol : public THostFixture {
protected:
    TVEMOPlayer& Player() { return core_->Player(); }
    void SetUp() override {
        // Must come first, as it creates the hook whose filter is set next.
        THostFixture::SetUp();
        // Without the filter other messages would be recorded too and the exact comparisons below
        // would fail.
        hook_->filter = {kStart, kEnd, kState, VEMO_MSG_EVENT_PROPERTY_VALUE};
    }
};

TEST_F(PlayerProtocol, NaturalEndsCarryQueueAndPlaylistFlags) {
    TVEMOPlaylist* playlist = MakePlaylist({10, 20});
    TVEMOPlaylist* other = MakePlaylist({5, 5}, "Q");
    // -1 names no starting position, and the track plays from its beginning.
    ASSERT_EQ(Player().Select(playlist->Item(0), -1), VEMO_S_OK);
    EXPECT_EQ(Take(),
              (std::vector<TRecordedMessage>{{kState, VEMO_PLAYER_STATE_PLAYING}, {kStart, 0}}));

    core_->Queue().Enqueue(TComPtr<TVEMOPlaylistItem>(other->Item(1))); // Q's last track
    AdvanceSeconds(10); // P1 ends; the user's queued track comes first
    // No flag is set: a track is still waiting in the user's queue, and P has another one after
    // this. The player stays in the playing state, so no state message comes between the two
    // tracks.
    EXPECT_EQ(Take(), (std::vector<TRecordedMessage>{{kEnd, 0}, {kStart, 0}}));
    EXPECT_EQ(Player().Current(), other->Item(1));

    // The queued track ran the user's queue out (1); being queued, it does not end Q (no 2).
    // Nothing follows Q's last track, so playback stops.
    AdvanceSeconds(5);
    EXPECT_EQ(Take(), (std::vector<TRecordedMessage>{{kEnd, VEMO_MES_END_OF_QUEUE},
                                                     {kState, VEMO_PLAYER_STATE_STOPPED}}));

    // Starting at 15 of 20 seconds leaves 5. The advances of 4.999 and 0.001 then show that the
    // end comes on the exact millisecond and not before.
    ASSERT_EQ(Player().Select(playlist->Item(1), 15), VEMO_S_OK);
    Take();
    AdvanceSeconds(4.999);
    EXPECT_TRUE(Take().empty());
    AdvanceSeconds(0.001); // the last track of P: both flags
    EXPECT_EQ(Take(), (std::vector<TRecordedMessage>{
                          {kEnd, VEMO_MES_END_OF_QUEUE | VEMO_MES_END_OF_PLAYLIST},
                          {kState, VEMO_PLAYER_STATE_STOPPED}}));

    // The length must be known to the library for the file to reach an end.
    core_->Library().Define("alarm.mp3", {3, "Alarm"});
    ASSERT_EQ(Player().PlayMediaFile("alarm.mp3", -1, VEMO_PLAYFILE_FLAG_SEPARATE), VEMO_S_OK);
    Take();
    AdvanceSeconds(3); // a file outside any playlist: nothing of the host's follows it
    EXPECT_EQ(Take(), (std::vector<TRecordedMessage>{{kEnd, VEMO_MES_END_OF_QUEUE},
                                                     {kState, VEMO_PLAYER_STATE_STOPPED}}));
}

TEST_F(PlayerProtocol, TracksOfUnknownLengthAndCutShortTracksNeverReportAnEnd) {
    TVEMOPlaylist* playlist = MakePlaylist({0, 10});
    // A length of 0 stands for unknown, so even a whole day on the clock does not end the track.
    Player().Select(playlist->Item(0), -1);
    AdvanceSeconds(86400);
    // Cuts the first track short; the second is then stopped after 5 of its 10 seconds.
    Player().Next(VEMO_QUEUE_FLAG_USER);
    AdvanceSeconds(5);
    Player().DoStop();
    for (const TRecordedMessage& m : Take())
        EXPECT_NE(m.message, kEnd) << m;
}

TEST_F(PlayerProtocol, ExtensionsAreAskedInOrderAndHearOfEverySelection) {
    TVEMOPlaylist* playlist = MakePlaylist({10, 10, 10});
    std::vector<std::string> journal;
    TComPtr<TFakeQueue> declining = MakeComObject<TFakeQueue>();
    TComPtr<TFakeQueue> deciding = MakeComObject<TFakeQueue>();
    declining->name = "first";
    deciding->name = "second";
    declining->journal = deciding->journal = &journal;
    TVEMOPlaylistItem* chosen = playlist->Item(2);
    // Answers as a real extension would, naming itself as owner, the third track and a start at 4
    // seconds.
    deciding->next = [&](IVEMOPropertyList* item) {
        item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_OWNER,
                               static_cast<IVEMOExtensionPlaybackQueue*>(deciding.Get()));
        item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_TRACK,
                               static_cast<IVEMOPlaylistItem*>(chosen));
        item->SetValueAsFloat(VEMO_QUEUEITEM_PROPID_POSITION, 4.0);
        return true;
    };
    // The deciding extension withdraws itself while it is told of its own selection.
    deciding->selected = [&](IVEMOPlaylistItem*, IVEMOPropertyList* item) {
        IVEMOExtensionPlaybackQueue* self = deciding.Get();
        // Owners are compared by object identity, since pointers to different interfaces of one
        // object need not be equal. The user's own selection has no owner, so the queue stays
        // registered through that one.
        if (PropertyAsObject<IVEMOUnknown>(item, VEMO_QUEUEITEM_PROPID_OWNER) == IdentityOf(self)) {
            EXPECT_EQ(core_->UnregisterExtension(self), VEMO_S_OK);
        }
    };
    // The order of registration is the order in which the two are asked and told.
    ASSERT_EQ(core_->RegisterExtension(IID_IVEMOServicePlaybackQueue,
                                       static_cast<IVEMOExtensionPlaybackQueue*>(declining.Get())),
              VEMO_S_OK);
    ASSERT_EQ(core_->RegisterExtension(IID_IVEMOServicePlaybackQueue,
                                       static_cast<IVEMOExtensionPlaybackQueue*>(deciding.Get())),
              VEMO_S_OK);

    Player().Select(playlist->Item(0), -1); // a user's selection, told to both
    EXPECT_EQ(journal, (std::vector<std::string>{"first.OnSelect", "second.OnSelect"}));
    ASSERT_TRUE(declining->lastItem);
    EXPECT_EQ(
        PropertyAsObject<IVEMOPlaylistItem>(declining->lastItem.Get(), VEMO_QUEUEITEM_PROPID_TRACK)
            .Get(),
        static_cast<IVEMOPlaylistItem*>(playlist->Item(0)));
    // An item without an owner marks a selection that no extension made.
    EXPECT_FALSE(
        PropertyAsObject<IVEMOUnknown>(declining->lastItem.Get(), VEMO_QUEUEITEM_PROPID_OWNER));
    // The position is passed on just as Select received it.
    EXPECT_EQ(PropertyAsFloat(declining->lastItem.Get(), VEMO_QUEUEITEM_PROPID_POSITION, 0), -1.0);

    journal.clear();
    AdvanceSeconds(10);
    // The first queue declines and the second decides, yet both hear of the result, even though
    // the second unregisters during its own call.
    EXPECT_EQ(journal, (std::vector<std::string>{"first.GetNext", "second.GetNext",
                                                 "first.OnSelect", "second.OnSelect"}));
    EXPECT_EQ(Player().Current(), chosen);
    EXPECT_DOUBLE_EQ(Player().PositionSeconds(), 4.0);
    // The first extension saw the queue item the second one filled.
    EXPECT_TRUE(
        PropertyAsObject<IVEMOUnknown>(declining->lastItem.Get(), VEMO_QUEUEITEM_PROPID_OWNER) ==
        IdentityOf(static_cast<IVEMOExtensionPlaybackQueue*>(deciding.Get())));
    // Only the declining queue is left.
    EXPECT_EQ(core_->Queue().ExtensionCount(), 1u);

    journal.clear();
    // The track has 10 seconds and started at 4, so 6 remain.
    AdvanceSeconds(6); // the last track ends; only the remaining extension is asked
    EXPECT_EQ(journal, (std::vector<std::string>{"first.GetNext"}));
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_STOPPED);
    // It has already withdrawn, and unregistering twice is an error.
    EXPECT_EQ(core_->UnregisterExtension(static_cast<IVEMOExtensionPlaybackQueue*>(deciding.Get())),
              VEMO_E_INVALIDARG);
    core_->UnregisterExtension(static_cast<IVEMOExtensionPlaybackQueue*>(declining.Get()));
    // The items name their owner, which keeps them: break the cycle.
    declining->lastItem.Reset();
    deciding->lastItem.Reset();
}

TEST_F(PlayerProtocol, AnExtensionAnsweringWithoutATrackStopsPlayback) {
    TVEMOPlaylist* playlist = MakePlaylist({10, 10});
    TComPtr<TFakeQueue> queue = MakeComObject<TFakeQueue>();
    // Returning true with no track is a decision that nothing follows. It differs from returning
    // false, after which the playlist's second track would have played.
    queue->next = [](IVEMOPropertyList* item) {
        item->SetValueAsObject(VEMO_QUEUEITEM_PROPID_TRACK, nullptr);
        return true;
    };
    core_->RegisterExtension(IID_IVEMOServicePlaybackQueue,
                             static_cast<IVEMOExtensionPlaybackQueue*>(queue.Get()));
    Player().Select(playlist->Item(0), -1);
    Take();
    AdvanceSeconds(10);
    EXPECT_EQ(Take(),
              (std::vector<TRecordedMessage>{{kEnd, 0}, {kState, VEMO_PLAYER_STATE_STOPPED}}));
    // The one selection is the test's own; stopping is not announced as a selection.
    EXPECT_EQ(queue->selections, 1);
    core_->UnregisterExtension(static_cast<IVEMOExtensionPlaybackQueue*>(queue.Get()));
}

TEST_F(PlayerProtocol, StopAfterTheCurrentTrackLetsItEndThenStops) {
    TVEMOPlaylist* playlist = MakePlaylist({10, 10});
    Player().Select(playlist->Item(0), -1);
    TComPtr<IVEMOPropertyList> properties;
    // The player's settings are reached through the property list interface of the same object.
    ASSERT_EQ(properties.QueryFrom(static_cast<IVEMOServicePlayer*>(&Player())), VEMO_S_OK);
    ASSERT_EQ(properties->SetValueAsInt32(VEMO_PLAYER_PROPID_STOP_AFTER_TRACK, 1), VEMO_S_OK);
    Take();
    AdvanceSeconds(10);
    // The track ends in the normal way, with its end message, and only then does playback stop,
    // although P has a second track.
    EXPECT_EQ(Take(),
              (std::vector<TRecordedMessage>{{kEnd, 0}, {kState, VEMO_PLAYER_STATE_STOPPED}}));
    // Starts at a value the property cannot be expected to hold, so the 0 below must come from the
    // call.
    int32_t flag = -1;
    EXPECT_EQ(properties->GetValueAsInt32(VEMO_PLAYER_PROPID_STOP_AFTER_TRACK, &flag), VEMO_S_OK);
    // The request holds for one track and clears itself, so it has to be made again for the next.
    EXPECT_EQ(flag, 0);
    properties.Reset();

    Player().Select(playlist->Item(0), -1);
    // The method asks for the same thing as the property.
    EXPECT_EQ(Player().StopAfterTrack(), VEMO_S_OK);
    AdvanceSeconds(10);
    EXPECT_EQ(Player().GetState(), VEMO_PLAYER_STATE_STOPPED);
}

TEST_F(PlayerProtocol, ARequestMadeWhileTheEndIsAnnouncedDecidesWhatFollows) {
    TVEMOPlaylist* playlist = MakePlaylist({10, 10, 10});
    // Runs inside the end message, before the player has chosen what comes next.
    hook_->onMessage = [&](uint32_t message, int32_t) {
        if (message == kEnd)
            Player().Select(playlist->Item(2), -1);
    };
    Player().Select(playlist->Item(0), -1);
    AdvanceSeconds(10);
    // The playlist alone would have gone on to Item(1).
    EXPECT_EQ(Player().Current(), playlist->Item(2));
    // Replaces the first callback, which would otherwise select the third track again at each end.
    hook_->onMessage = [&](uint32_t message, int32_t) {
        if (message == kEnd)
            Player().Stop();
    };
    Take();
    AdvanceSeconds(10);
    // The stop made in the callback and the end of the playlist give one stopped message between
    // them, not two.
    EXPECT_EQ(Take(), (std::vector<TRecordedMessage>{
                          {kEnd, VEMO_MES_END_OF_QUEUE | VEMO_MES_END_OF_PLAYLIST},
                          {kState, VEMO_PLAYER_STATE_STOPPED}}));
}

TEST_F(PlayerProtocol, StateAndVolumeChangesAreAnnounced) {
    TVEMOPlaylist* playlist = MakePlaylist({100});
    Player().Select(playlist->Item(0), -1);
    AdvanceSeconds(30);
    Player().DoPause();
    // The second pause changes nothing and sends nothing.
    Player().DoPause();
    AdvanceSeconds(30);
    double position = 0;
    EXPECT_EQ(Player().GetPosition(&position), VEMO_S_OK);
    // The clock has moved 60 seconds, but the 30 spent paused do not count.
    EXPECT_DOUBLE_EQ(position, 30.0);
    Player().DoResume();
    Player().DoStop();
    // A stopped player has no position, and asking for one is an error.
    EXPECT_EQ(Player().GetPosition(&position), VEMO_E_UNEXPECTED);
    // The states are 2 playing, 1 paused and 0 stopped. Resuming brings back state 2 without a
    // second start message.
    EXPECT_EQ(Take(), (std::vector<TRecordedMessage>{
                          {kState, 2}, {kStart, 0}, {kState, 1}, {kState, 2}, {kState, 0}}));

    // The message says which property changed, not its new value.
    const TRecordedMessage volume{VEMO_MSG_EVENT_PROPERTY_VALUE,
                                  static_cast<int32_t>(VEMO_MSG_PROPERTY_VOLUME)};
    EXPECT_EQ(Player().SetVolume(0.5f), VEMO_S_OK);
    EXPECT_EQ(Player().SetVolume(0.5f), VEMO_S_OK); // no change, no message
    // A value that is not a number is refused and leaves the volume alone.
    EXPECT_EQ(Player().SetVolume(std::nanf("")), VEMO_E_INVALIDARG);
    // Too large a value is accepted and limited to 1, which still is a change from 0.5.
    EXPECT_EQ(Player().SetVolume(2.0f), VEMO_S_OK);
    // Four calls give two messages, for the changes to 0.5 and to 1.
    EXPECT_EQ(Take(), (std::vector<TRecordedMessage>{volume, volume}));
    EXPECT_EQ(Player().Volume(), 1.0f);
}

TEST_F(PlayerProtocol, ATrackRemovedFromItsPlaylistStopsAnsweringItsFileAndPlaylist) {
    TVEMOPlaylist* playlist = MakePlaylist({10, 10});
    TComPtr<IVEMOPlaylistItem> track;
    // The test holds its own reference, so the track outlives its removal from the playlist.
    ASSERT_EQ(playlist->GetItem(0, IID_IVEMOPlaylistItem, track.PutVoid()), VEMO_S_OK);
    EXPECT_TRUE(PropertyAsObject<IVEMOString>(track.Get(), VEMO_PLAYLISTITEM_PROPID_FILENAME));
    TComPtr<IVEMOPlaylist> owner =
        PropertyAsObject<IVEMOPlaylist>(track.Get(), VEMO_PLAYLISTITEM_PROPID_PLAYLIST);
    EXPECT_EQ(owner.Get(), static_cast<IVEMOPlaylist*>(playlist));
    playlist->Remove(0);
    // The file name and the playlist go with the removal, while the title stays with the track.
    EXPECT_FALSE(PropertyAsObject<IVEMOString>(track.Get(), VEMO_PLAYLISTITEM_PROPID_FILENAME));
    EXPECT_FALSE(PropertyAsObject<IVEMOPlaylist>(track.Get(), VEMO_PLAYLISTITEM_PROPID_PLAYLIST));
    EXPECT_TRUE(PropertyAsObject<IVEMOString>(track.Get(), VEMO_PLAYLISTITEM_PROPID_TITLE));
    // Without a playlist the track can no longer be played as an item.
    EXPECT_EQ(Player().PlayItem(track.Get()), VEMO_E_INVALIDARG);
    EXPECT_EQ(playlist->GetItemCount(), 1);
    EXPECT_EQ(playlist->PlayingIndex(), 0);
}

TEST_F(PlayerProtocol, TheQueueServiceAnswersWhatWouldPlayWithoutConsumingIt) {
    TVEMOPlaylist* playlist = MakePlaylist({10, 10});
    TVEMOPlaylist* other = MakePlaylist({10}, "Q");
    TComPtr<IVEMOPropertyList> item;
    // With no current track and nothing queued there is no next item to give.
    EXPECT_EQ(core_->Queue().GetNextItem(item.Put()), VEMO_E_FAIL); // nothing current
    Player().Select(playlist->Item(0), -1);
    core_->Queue().Enqueue(TComPtr<TVEMOPlaylistItem>(other->Item(0)));
    // Asking twice must give the same track, which shows that the question leaves the queue as it
    // was.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(core_->Queue().GetNextItem(item.Put()), VEMO_S_OK);
        EXPECT_EQ(
            PropertyAsObject<IVEMOPlaylistItem>(item.Get(), VEMO_QUEUEITEM_PROPID_TRACK).Get(),
            static_cast<IVEMOPlaylistItem*>(other->Item(0)));
    }
    // Takes the item from the last answer; playing it is what removes the track from the user's
    // queue.
    ASSERT_EQ(Player().Play(item.Get()), VEMO_S_OK); // played: it leaves the user's queue
    EXPECT_TRUE(core_->Queue().UserQueueEmpty());
}

} // namespace
