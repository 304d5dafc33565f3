// The change-volume action's settings and description, and fades on the virtual clock.
#include "ActionsFixture.h"

#include "actions/VolumeAction.h"
#include "host/PluginLocalization.h"
#include "runtime/base/Localization.h"

#include <gmock/gmock.h>

using namespace actionstest;

namespace {

// Drives the change-volume action and the fade controller behind it, and reads the result back
// from the player as a percentage. A test starts a fade directly through StartFade or by executing
// an action from the list of task_, then moves the virtual clock on and checks the volume at
// chosen moments. The controller is reached through static calls, so the running fade is shared
// state: a later change replaces it and a foreign volume change ends it.
class VolumeTest : public TActionsTest {
protected:
    // The player holds its volume as a fraction with 1.0 for full, while the action and the fade
    // count in percent: 0.6 reads as 60. The product is a rounded float, hence the tolerant
    // comparisons in the tests.
    float HostPercent() { return core_->Player().Volume() * 100; }
    // The action joins the list of task_, so executing the list runs it together with those added
    // before. The default start of -1 stands for the volume the player has when the change begins.
    TSchedulerChangeVolumeAction* Volume(float volume, int32_t seconds, float initial = -1,
                                         bool before = false) {
        auto* action = AddAction<TSchedulerChangeVolumeAction>();
        action->SetVolume(volume);
        action->SetTime(seconds);
        action->SetVolumeInitial(initial);
        action->SetBefore(before);
        return action;
    }
};

// Volume ends up between 0 and 100 and time at 0 or more, with 0 for NaN or text. A negative start
// volume counts as unset and is left out on saving: -0.5 writes no attribute, but 0 does. The
// third case gives its attributes in another order than they are saved in.
TEST_F(VolumeTest, SettingsAreClampedOnReadingAndWrittenInTheirOrder) {
    struct Case {
        const char* xml;
        const char* saved;
    } cases[] = {
        {"<action/>", "volume=0 time=0 before=false"},
        {R"(<action volume="-5" time="-3" volumeInitial="-7"/>)", "volume=0 time=0 before=false"},
        {R"(<action volumeInitial="0" before="true" time="60" volume="80"/>)",
         "volume=80 time=60 before=true volumeInitial=0"},
        {R"(<action volume="NaN" volumeInitial="NaN" time="x"/>)", "volume=0 time=0 before=false"},
        {R"(<action volume="150" volumeInitial="-0.5"/>)", "volume=100 time=0 before=false"},
        {R"(<action volume="33.3" volumeInitial="0.1"/>)",
         "volume=33.3 time=0 before=false volumeInitial=0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        pugi::xml_document document;
        document.load_string(c.xml);
        auto* action = AddAction<TSchedulerChangeVolumeAction>();
        action->DataLoad(TBRXXMLNode(document.first_child()));
        // An unset start volume leaves no trace in the saved text, so its lower bound of -1 has to
        // be checked on the getter.
        EXPECT_GE(action->VolumeInitial(), -1);
        EXPECT_EQ(SavedAttributes(*action), c.saved);
        task_->Actions().Clear();
    }
    EXPECT_EQ(AddAction<TSchedulerChangeVolumeAction>()->VolumeInitial(), -1);
}

// 12.5 becomes 12 and 13.5 becomes 14; rounding halves up would turn the first into 13. A time of
// zero drops the part after the slash.
TEST_F(VolumeTest, DescriptionRoundsHalvesToEvenAndNamesTheFade) {
    LangSetFileClass(&TVEMOPluginBasedLocalization::Create);
    struct Case {
        float volume;
        int32_t seconds;
        const char* text;
    } cases[] = {
        {50, 0, "Change volume - 50%"},
        {12.5f, 0, "Change volume - 12%"},
        {13.5f, 60, "Change volume - 14% / 60 sec"},
        {0.4f, 1, "Change volume - 0% / 1 sec"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Volume(c.volume, c.seconds)->ToString(), c.text);
        task_->Actions().Clear();
    }
    // The localization class is set globally and has to be taken out again, or later tests would
    // get these texts.
    LangSetFileClass(nullptr);
}

TEST_F(VolumeTest, AFadeIsLinearAndEndsExactlyOnTime) {
    core_->Player().DoSetVolume(1.0f);
    // The arguments are the seconds, the start and the target. The given start of 0 replaces the
    // 100 the player has.
    TSchedulerVolumeController::StartFade(10, 0, 80);
    EXPECT_FLOAT_EQ(HostPercent(), 0) << "at its start volume at once";
    EXPECT_TRUE(TSchedulerVolumeController::IsFading());
    // 80 percent over 10 seconds is 8 a second, so 2.5 seconds make 20.
    AdvanceSeconds(2.5);
    EXPECT_FLOAT_EQ(HostPercent(), 20);
    // This makes 9.9 seconds, just short of the end, so the fade must still be alive.
    AdvanceSeconds(7.4);
    EXPECT_TRUE(TSchedulerVolumeController::IsFading());
    AdvanceSeconds(0.1);
    EXPECT_FLOAT_EQ(HostPercent(), 80);
    EXPECT_FALSE(TSchedulerVolumeController::IsFading()) << "the timer goes with the fade";
}

TEST_F(VolumeTest, ZeroSecondsSetTheVolumeAtOnceAndANegativeStartIsThePlayersVolume) {
    core_->Player().DoSetVolume(0.6f);
    Volume(30, 0)->Execute();
    EXPECT_FLOAT_EQ(HostPercent(), 30);
    EXPECT_FALSE(TSchedulerVolumeController::IsFading());

    task_->Actions().Clear();
    Volume(0, 10)->Execute(); // from the 30 it has now
    // Half of the way from 30 down to 0.
    AdvanceSeconds(5);
    EXPECT_FLOAT_EQ(HostPercent(), 15);
}

// Having changed the volume once, the action ignores a further Execute, and the 90 set in between
// stays. Scheduled arms it again for the next run.
TEST_F(VolumeTest, AnActionChangesOncePerRun) {
    auto* action = Volume(40, 0);
    action->Execute();
    core_->Player().DoSetVolume(0.9f);
    action->Execute();
    EXPECT_FLOAT_EQ(HostPercent(), 90);
    action->Scheduled();
    action->Execute();
    EXPECT_FLOAT_EQ(HostPercent(), 40);
}

// The 60-second fade has to start 60 seconds before the moment, at second 40 of 100. It rises one
// percent a second, so at second s the volume is s - 40: 30 at 70 and 59 at 99.
TEST_F(VolumeTest, AFadeBeforeTheMomentStartsOnTheFirstTickInReachAndEndsAtTheMoment) {
    core_->Player().DoSetVolume(0.0f);
    Volume(60, 60, 0, true);
    const TDateTime due = Now() + 100 * kOneSecond;
    task_->Event().SetDateTime(due);
    task_->SetEnabled(true);
    // The scheduler ticks once a second while the moment has not come.
    for (int second = 1; second < 100; ++second) {
        AdvanceSeconds(1);
        if (second == 39) {
            EXPECT_FALSE(TSchedulerVolumeController::IsFading()) << "61 seconds before";
        }
        if (second == 40) {
            EXPECT_TRUE(TSchedulerVolumeController::IsFading()) << "60 seconds before";
        }
        if (second == 70) {
            EXPECT_FLOAT_EQ(HostPercent(), 30);
        }
    }
    EXPECT_FLOAT_EQ(HostPercent(), 59);
    core_->Player().DoSetVolume(0.5f); // a foreign change stops the fade a second early
    AdvanceSeconds(1);
    ASSERT_DOUBLE_EQ(Now(), due);
    EXPECT_FALSE(task_->Enabled()) << "it has run";
    // A run that applied the action again would bring 60 here; the action has already done its
    // change ahead of the moment.
    EXPECT_FLOAT_EQ(HostPercent(), 50) << "the run itself changes nothing more";
}

TEST_F(VolumeTest, AForeignVolumeChangeStopsTheFadeWhereItIs) {
    core_->Player().DoSetVolume(1.0f);
    TSchedulerVolumeController::StartFade(60, -1, 0);
    AdvanceSeconds(30);
    EXPECT_FLOAT_EQ(HostPercent(), 50);
    // Another property's change reaches the plug-in's hook and leaves the fade alone.
    core_->Dispatcher().Send(VEMO_MSG_EVENT_PROPERTY_VALUE, VEMO_MSG_PROPERTY_RADIOCAP);
    EXPECT_TRUE(TSchedulerVolumeController::IsFading());
    core_->Player().DoSetVolume(0.7f); // the user turns the knob
    EXPECT_FALSE(TSchedulerVolumeController::IsFading());
    // Twice the 30 seconds the fade had left, so one that was still alive would have reached 0 by
    // now.
    AdvanceSeconds(60);
    EXPECT_FLOAT_EQ(HostPercent(), 70);
}

// A second change takes over a running fade: a fade with its own values, an instant change
// at once and for good.
TEST_F(VolumeTest, ASecondChangeTakesOverTheRunningFade) {
    // With 4 the second change is a shorter fade, with 0 an instant one; both have to displace the
    // first.
    for (const int32_t seconds : {4, 0}) {
        SCOPED_TRACE(seconds);
        core_->Player().DoSetVolume(0.0f);
        Volume(100, 10, 0);
        Volume(20, seconds, 0);
        task_->Actions().Execute();
        EXPECT_EQ(TSchedulerVolumeController::IsFading(), seconds > 0);
        // The second fade ends here at 20, where the first one alone would stand at 40.
        AdvanceSeconds(4);
        EXPECT_FLOAT_EQ(HostPercent(), 20);
        EXPECT_FALSE(TSchedulerVolumeController::IsFading());
        // Goes past the ten seconds of the first fade, which would show as 100 if it had survived.
        AdvanceSeconds(10);
        EXPECT_FLOAT_EQ(HostPercent(), 20);
        task_->Actions().Clear();
    }
}

TEST_F(VolumeTest, WithoutAPlayerFadesRunWithoutEffect) {
    TVEMOAPIWrappers::Finalize();
    // With no player to ask, the answer is full volume.
    EXPECT_EQ(TSchedulerVolumeController::GetVolume(), 100);
    TSchedulerVolumeController::StartFade(1, -1, 0);
    AdvanceSeconds(1);
    EXPECT_FALSE(TSchedulerVolumeController::IsFading());
    // The fade to 0 has run out by now, so the 100 read below shows that it did not reach the
    // player.
    TVEMOAPIWrappers::Initialize(core_.get());
    EXPECT_FLOAT_EQ(HostPercent(), 100);
}

} // namespace
