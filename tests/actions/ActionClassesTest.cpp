// The registry of the twelve action classes, their compatibility, categories and stored
// attributes, and the simple playback actions.
#include "ActionsFixture.h"

#include "actions/PlaybackActions.h"
#include "actions/RadioCaptureActions.h"
#include "actions/ShutdownActions.h"
#include "actions/VolumeAction.h"
#include "runtime/base/Xml.h"

#include <gmock/gmock.h>

#include <set>

using namespace actionstest;
using ::testing::ElementsAre;

namespace {

// Walks the class registry by index to check order, categories and pairwise compatibility, then
// drives single actions through their XML attributes, settings dialogs and host requests. Tests
// over the whole registry build local tasks, the others add actions to the fixture's task. What an
// action asked of the player is read from the fixture's log, so a test clears the log before the
// step it wants to see alone. The dialog registration and the API wrappers are shared static
// state, and a test that changes them puts them back before it ends.
class ActionClassesTest : public TActionsTest {};

// Name and category are joined into one string per class, so a single ordered comparison catches a
// moved, renamed or recategorised class. Close app has an empty category, which leaves its entry
// ending in the colon.
TEST_F(ActionClassesTest, RegistryHoldsTheTwelveClassesInMenuOrderWithTheirCategories) {
    std::vector<std::string> entries;
    for (size_t i = 0; i < TSchedulerActionRepository::Count(); ++i) {
        const TSchedulerActionClass& c = TSchedulerActionRepository::Get(i);
        entries.push_back(std::string(c.name) + ":" + c.GetCategory());
    }
    EXPECT_THAT(
        entries,
        ElementsAre(
            "TSchedulerPausePlaybackAction:Playback", "TSchedulerResumePlaybackAction:Playback",
            "TSchedulerStartPlaybackAction:Playback", "TSchedulerStopPlaybackAction:Playback",
            "TSchedulerNextTrackAction:Playback", "TSchedulerStartRadioCaptureAction:RadioCapture",
            "TSchedulerStopRadioCaptureAction:RadioCapture", "TSchedulerHibernateAction:Shutdown",
            "TSchedulerShutdownAction:Shutdown", "TSchedulerSleepAction:Shutdown",
            "TSchedulerCloseAppAction:", "TSchedulerChangeVolumeAction:Volume"));
}

// Which classes may share a task: the groups exclude their own members, next track and close
// refuse only themselves, the volume action goes with anything.
TEST_F(ActionClassesTest, CompatibilityFollowsTheGroups) {
    // Next track is absent here although its category is Playback: the groups are narrower than
    // the categories, so compatibility cannot be derived from GetCategory().
    const std::set<std::string> playback = {
        "TSchedulerPausePlaybackAction", "TSchedulerResumePlaybackAction",
        "TSchedulerStartPlaybackAction", "TSchedulerStopPlaybackAction"};
    const std::set<std::string> radio = {"TSchedulerStartRadioCaptureAction",
                                         "TSchedulerStopRadioCaptureAction"};
    const std::set<std::string> power = {"TSchedulerHibernateAction", "TSchedulerShutdownAction",
                                         "TSchedulerSleepAction"};
    // Tells whether `added` should be accepted by a task that already holds `present`. Pause then
    // stop: both are in the playback set, so false. Pause then next track: next track is not in
    // that set, so true. Volume then volume: true, because the first test answers before any
    // comparison of names.
    const auto expected = [&](const std::string& present, const std::string& added) {
        if (present == "TSchedulerChangeVolumeAction")
            return true;
        for (const auto* group : {&playback, &radio, &power})
            if (group->count(present))
                return group->count(added) == 0;
        // Only next track and close app get this far, and they refuse nothing but a second copy of
        // themselves.
        return present != added;
    };
    // Runs over ordered pairs, the diagonal included, because Add() judges the newcomer against
    // what is already there; A then B and B then A are separate cases.
    for (size_t i = 0; i < TSchedulerActionRepository::Count(); ++i)
        for (size_t j = 0; j < TSchedulerActionRepository::Count(); ++j) {
            const TSchedulerActionClass& present = TSchedulerActionRepository::Get(i);
            const TSchedulerActionClass& added = TSchedulerActionRepository::Get(j);
            SCOPED_TRACE(std::string(present.name) + " then " + added.name);
            // A fresh task for each pair, so that an action accepted in one round cannot cause a
            // refusal in the next.
            TSchedulerTask task(nullptr);
            task.Actions().Add(present);
            if (expected(present.name, added.name))
                EXPECT_NO_THROW(task.Actions().Add(added));
            else
                EXPECT_THROW(task.Actions().Add(added), ESchedulerActionIsUncompatible);
        }
}

TEST_F(ActionClassesTest, AbstractFamiliesAreNotRegistrable) {
    for (const TSchedulerActionClass* c :
         {&TSchedulerAbstractPlaybackAction::Class, &TSchedulerCustomPlaybackAction::Class,
          &TSchedulerCustomShutdownAction::Class, &TSchedulerCustomRadioCaptureAction::Class})
        EXPECT_TRUE(c->IsAbstract()) << c->name;
    // Contains() also matches by ancestor: the task holds only the concrete stop action, yet the
    // query for its abstract family succeeds.
    task_->Actions().Add(TSchedulerStopPlaybackAction::Class);
    EXPECT_TRUE(task_->Actions().Contains(TSchedulerCustomPlaybackAction::Class));
}

// --- stored attributes of the start-playback action -----------------------------------------

TBRXXMLNode Parse(pugi::xml_document& document, const char* xml) {
    // The returned node is only a handle into `document`, so the caller has to keep the document
    // alive for as long as it uses the node.
    document.load_string(xml);
    return TBRXXMLNode(document.first_child());
}

TEST_F(ActionClassesTest, StartPlaybackStoresTheFieldsOfItsKindOnly) {
    // Each row loads one element and gives the values read and the attributes written back.
    // Without puid or filename nothing is saved. With a filename the file's own fields are saved,
    // always both of them, and returnToPrevious is read but not written. An offset that is
    // negative or no number becomes 0.
    struct Case {
        const char* xml;
        // True as soon as returnToPrevious is present, even with the value 0; its absence, not a
        // zero, means no return.
        bool returnOption;
        int32_t n;
        // The exact text in writing order, so an extra attribute fails the row as much as a
        // missing one. A false startFromBeginning is left out, as the fourth row shows.
        const char* saved;
    } cases[] = {
        {"<action/>", false, 0, ""},
        {R"(<action puid="P" returnToPrevious="0"/>)", true, 0, "puid=P returnToPrevious=0"},
        {R"(<action puid="P" returnToPrevious="4" startFromBeginning="true"/>)", true, 4,
         "puid=P returnToPrevious=4 startFromBeginning=true"},
        {R"(<action puid="P" startFromBeginning="false" continuePlayback="false"/>)", false, 0,
         "puid=P"},
        {R"(<action filename="a.mp3" returnToPrevious="2"/>)", true, 2,
         "filename=a.mp3 continuePlayback=true offset=0"},
        {R"(<action filename="a.mp3" continuePlayback="no" offset="12.5"/>)", false, 0,
         "filename=a.mp3 continuePlayback=false offset=12.5"},
        // Single precision, written in its own shortest form.
        {R"(<action filename="a.mp3" offset="1.1"/>)", false, 0,
         "filename=a.mp3 continuePlayback=true offset=1.1"},
        {R"(<action puid="P" filename="a.mp3" offset="x"/>)", false, 0,
         "puid=P filename=a.mp3 continuePlayback=true offset=0"},
        {R"(<action filename="a.mp3" offset="-5"/>)", false, 0,
         "filename=a.mp3 continuePlayback=true offset=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        pugi::xml_document document;
        auto* action = AddAction<TSchedulerStartPlaybackAction>();
        action->DataLoad(Parse(document, c.xml));
        EXPECT_EQ(action->ReturnToPrevious(), c.returnOption);
        EXPECT_EQ(action->ReturnAfter(), c.n);
        EXPECT_EQ(SavedAttributes(*action), c.saved);
        // The clone must carry every stored field, so it is held to the same text as the action it
        // came from.
        EXPECT_EQ(SavedAttributes(*action->Clone()), c.saved);
        // Needed before the next row: a task refuses a second start-playback action, so AddAction
        // would throw.
        task_->Actions().Clear();
    }
    // A new action continues playback by default, which is why rows with a filename and no
    // continuePlayback attribute still save it as true.
    EXPECT_TRUE(AddAction<TSchedulerStartPlaybackAction>()->ContinuePlayback());
}

TEST_F(ActionClassesTest, OnlyActionsWithARegisteredDialogOfferTheirSettings) {
    auto* start = AddAction<TSchedulerStartPlaybackAction>();
    auto* volume = AddAction<TSchedulerChangeVolumeAction>();
    auto* next = AddAction<TSchedulerNextTrackAction>();
    EXPECT_EQ(start->SettingsDialog(), nullptr);
    // Static, because the lambda below captures nothing and still has to pass out what it was
    // called with.
    static TSchedulerStartPlaybackAction* shownOn;
    static void* shownOver;
    TSchedulerStartPlaybackAction::TSettings::SetDialog(
        [](void* parent, TSchedulerStartPlaybackAction& action) {
            shownOn = &action;
            shownOver = parent;
            return true;
        });
    // The action was created before the dialog was registered and offers it all the same, so the
    // registration is looked up at the call and not stored at construction.
    ASSERT_NE(start->SettingsDialog(), nullptr);
    int window = 0;
    EXPECT_TRUE(start->SettingsDialog()->Execute(&window));
    EXPECT_EQ(shownOn, start);
    EXPECT_EQ(shownOver, &window);
    EXPECT_EQ(volume->SettingsDialog(), nullptr); // each class registers its own
    EXPECT_EQ(next->SettingsDialog(), nullptr);
    // The registration belongs to the class and would outlive this test, so it is withdrawn here.
    TSchedulerStartPlaybackAction::TSettings::SetDialog(nullptr);
    EXPECT_EQ(start->SettingsDialog(), nullptr);
}

// --- the simple playback actions ------------------------------------------------------------

TEST_F(ActionClassesTest, SimpleActionsIssueTheirRequests) {
    TVEMOPlaylist* playlist = MakePlaylist("P", 3);
    // Starts P1, so there is something to pause and the later skip has P2 to land on.
    core_->Player().Select(playlist->Item(0), -1);

    AddAction<TSchedulerPausePlaybackAction>()->Execute();
    task_->Actions()[0]->Execute(); // already paused: left alone
    EXPECT_THAT(LogLines("request"), ElementsAre("request Player.Pause"));
    // Resume excludes pause within a task, so the pause action has to go before resume can be
    // added.
    task_->Actions().Clear();

    log_.clear();
    AddAction<TSchedulerResumePlaybackAction>()->Execute();
    AddAction<TSchedulerNextTrackAction>()->Execute();
    EXPECT_THAT(LogLines("request"),
                ElementsAre("request Player.Resume", "request Player.GoToNext"));
    EXPECT_EQ(Playing(), "P2");
    task_->Actions().Clear();

    log_.clear();
    auto* stop = AddAction<TSchedulerStopPlaybackAction>();
    // Tells the action that the last track before its moment has begun; it answers by having the
    // player stop after that track.
    stop->LastTrackStarted();
    EXPECT_TRUE(core_->Player().StopAfterTrackSet());
    // Being scheduled again takes the earlier stop-after-track back, which shows in the log as the
    // property set to 0.
    stop->Scheduled();
    EXPECT_FALSE(core_->Player().StopAfterTrackSet());
    stop->Execute();
    EXPECT_EQ(Playing(), "");
    EXPECT_THAT(LogLines("request"), ElementsAre("request Player.StopAfterTrack",
                                                 "request Player.SetProperty stop-after-track 0",
                                                 "request Player.Stop"));
}

TEST_F(ActionClassesTest, WithoutAHostTheActionsDoNothing) {
    // Cuts the actions off from the host while core_ itself lives on and keeps logging, so an
    // empty request log proves that nothing reached it.
    TVEMOAPIWrappers::Finalize();
    for (size_t i = 0; i < TSchedulerActionRepository::Count(); ++i) {
        SCOPED_TRACE(TSchedulerActionRepository::Get(i).name);
        TSchedulerTask task(nullptr);
        auto* action = task.Actions().Add(TSchedulerActionRepository::Get(i));
        // Gives the start action a playlist to ask for, so that it does not stay idle merely for
        // want of a target.
        if (auto* start = dynamic_cast<TSchedulerStartPlaybackAction*>(action))
            start->SetPuid("P");
        EXPECT_NO_THROW(task.Actions().Execute());
        EXPECT_NO_THROW(action->Scheduled());
        EXPECT_NO_THROW(action->LastTrackStarted());
    }
    EXPECT_TRUE(LogLines("request").empty());
    // The ignore count must be balanced even when no play request could be made; a leftover count
    // would keep track events ignored.
    EXPECT_EQ(TSchedulerPlaybackService::TrackEventIgnoreCount(), 0);
    // Binds the wrappers to the host again before TearDown finalizes the plug-in.
    TVEMOAPIWrappers::Initialize(core_.get());
}

} // namespace
