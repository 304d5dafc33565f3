// The task editor on real widgets: defaults, the rules between its controls, the action list
// and its menus, saving in one update and Cancel leaving the task as it was.
#include "DialogsFixture.h"

#include "actions/PlaybackActions.h"
#include "actions/VolumeAction.h"
#include "core/Scheduler.h"
#include "dialogs/TaskEditorDialog.h"
#include "runtime/base/Timer.h"
#include "runtime/ui/LocaleFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <gmock/gmock.h>

namespace {

using namespace dialogstest;
using ::testing::ElementsAre;

// Counts change notifications so that a test can tell one combined update (1) from several, or
// from none after Cancel (0). Time notifications are ignored and cannot disturb the count.
struct TChangeCounter : ISchedulerListener {
    int changes = 0;
    void NotifyChanged() override { ++changes; }
    void NotifyTime(TDateTime) override {}
};

// Gives each test an empty scheduler with the counter attached. The scheduler lives strictly
// inside the base fixture's set-up: it is created after the base SetUp and destroyed before the
// base TearDown.
class TaskEditorTest : public TDialogsTest {
protected:
    void SetUp() override {
        TDialogsTest::SetUp();
        scheduler_ = std::make_unique<TScheduler>();
        scheduler_->Listeners().Add(&counter_);
    }
    // Undoes SetUp in reverse order. The listener is registered by raw pointer, so it has to be
    // taken off while the scheduler still exists.
    void TearDown() override {
        scheduler_->Listeners().Remove(&counter_);
        scheduler_.reset();
        TDialogsTest::TearDown();
    }

    // Loads one task from the body of a "task" element and answers it.
    TSchedulerTask& Task(const std::string& body, const std::string& attributes = {}) {
        // The attributes land inside the opening tag, after the name, while the body becomes the
        // child elements. So enabled="true" belongs in the second argument and an event or actions
        // element in the first.
        scheduler_->LoadFromString(R"(<scheduler><tasks><task id="{T}" name="Alarm" )" +
                                   attributes + ">" + body + "</task></tasks></scheduler>");
        // Loading may itself notify, so the count restarts here and a test sees only what the
        // dialog causes.
        counter_.changes = 0;
        return *scheduler_->Tasks()[0];
    }
    // Queues the step before Execute, because Execute returns only once the dialog is closed and
    // the step has to run inside that call. The answer is true after btnOk; a step that clicks
    // btnCancel or no closing button at all is expected to give false.
    bool Edit(TSchedulerTask& task, TModalScript::TDialogStep step) {
        script_->OnDialog(std::move(step));
        return TVEMOSchedulerTaskEditorDialog::Execute(&parent_, task);
    }
    // Reads the display text of each row from the model, so the answer follows the current row
    // order, including moves not yet saved.
    static QStringList Nodes(QWidget& d) {
        QStringList texts;
        QAbstractItemModel* model = Control<QListView>(d, "tlActions").model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->index(row, 0).data().toString();
        return texts;
    }
    static QStringList Items(QComboBox& list) {
        QStringList items;
        for (int i = 0; i < list.count(); ++i)
            items << list.itemText(i);
        return items;
    }
    // The menu as "-" for separators and "+Name"/"-Name" for enabled/disabled items.
    static QStringList MenuShown(QMenu& menu) {
        // popup() shows the menu without blocking and emits aboutToShow, so handlers that refresh
        // the items on opening have run before the items are read below.
        menu.popup(QPoint());
        QStringList items;
        // A separator comes out as "|", an enabled item as "+Next track" and a disabled one as
        // "-Next track". A caption on a separator is not included.
        for (QAction* item : menu.actions())
            items << (item->isSeparator() ? QString("|")
                                          : (item->isEnabled() ? "+" : "-") + item->text());
        menu.hide();
        return items;
    }
    // The text covers the whole scheduler, so comparing two of these strings detects a change in
    // anything that is saved.
    std::string SavedTask() { return scheduler_->SaveToString(); }

    // Declared first, so the locale is in force before the parent widget is built and is restored
    // only after that widget is gone.
    TLocaleScope locale_{"en_GB"};
    QWidget parent_;
    // Declared before scheduler_ and therefore destroyed after it, so the registered pointer
    // cannot outlive its target.
    TChangeCounter counter_;
    std::unique_ptr<TScheduler> scheduler_;
};

// Holds three actions, which the tests address by row: 0 is the volume change with its settings, 1
// is the stop action and 2 is the start of radio capture.
const char* const kTwoActions = R"(<event type="0" value="2026-12-24T07:00:00.000"/>
    <actions><action class="TSchedulerChangeVolumeAction" volume="20" time="60"/>
    <action class="TSchedulerStopPlaybackAction"/>
    <action class="TSchedulerStartRadioCaptureAction"/></actions>)";

} // namespace

// The step never clicks OK, so Edit is expected to answer false even though fields were changed
// along the way.
TEST_F(TaskEditorTest, ANewTaskOpensWithTheDefaults) {
    TSchedulerTask* task = scheduler_->Tasks().Add();
    EXPECT_FALSE(Edit(*task, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Task");
        // The comparison has no tolerance, so Now() has to give the same moment when the dialog
        // opens and when it is checked here.
        EXPECT_EQ(Control<QDateTimeEdit>(d, "dteDateTime").dateTime(),
                  TBRXLocaleFormat::ToQDateTime(Now()));
        EXPECT_EQ(Control<QTimeEdit>(d, "dteInterval").time(), QTime(0, 5));
        EXPECT_EQ(Control<QSpinBox>(d, "seTracksNumber").value(), 1);
        EXPECT_EQ(Control<QComboBox>(d, "cbEventKind").currentText(), "At the given time");
        EXPECT_EQ(Control<QComboBox>(d, "cbEveryKind").currentIndex(), 0);
        EXPECT_EQ(Control<QLineEdit>(d, "edEvery").text(), "1");
        for (const char* group : {"gbRecurrence", "gbRepeatThroughoutDay"}) {
            EXPECT_FALSE(Control<QGroupBox>(d, group).isChecked()) << group;
        }
        EXPECT_FALSE(Shown(d, "pnlRecurrence")); // collapsed to the caption
        EXPECT_FALSE(Shown(d, "pnlRepeatThroughoutDay"));
        // Checking the group box expands its panel. The week days stay hidden because the kind is
        // still 0, the daily rule.
        Check(d, "gbRecurrence", true);
        EXPECT_TRUE(Shown(d, "edEvery"));
        EXPECT_FALSE(Shown(d, "pnlWeekDays"));
        QStringList days;
        // The boxes are numbered from 1 for Monday to 7 for Sunday, the same order as the bits of
        // the saved week day mask.
        for (int day = 1; day <= 7; ++day)
            days << Control<QCheckBox>(d, ("cbDay" + std::to_string(day)).c_str()).text();
        EXPECT_EQ(days.join(','), "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday");
        EXPECT_TRUE(Nodes(d).isEmpty());
        EXPECT_FALSE(Enabled(d, "btnEdit"));
        EXPECT_FALSE(Enabled(d, "btnDelete"));

        // The clock, plus and minus buttons of the date-time field.
        auto& moment = Control<QDateTimeEdit>(d, "dteDateTime");
        EXPECT_EQ(Control<QToolButton>(d, "dteDateTimeButton0").toolTip(), "Set to now");
        EXPECT_EQ(Control<QToolButton>(d, "dteDateTimeButton1").toolTip(), "Add 10 minutes");
        EXPECT_EQ(Control<QToolButton>(d, "dteDateTimeButton2").toolTip(), "Take away 10 minutes");
        Click(d, "dteDateTimeButton1");
        Click(d, "dteDateTimeButton1");
        Click(d, "dteDateTimeButton2");
        // Two additions and one removal leave +10 +10 -10 = 10 minutes, which is 600 seconds.
        EXPECT_EQ(moment.dateTime(), TBRXLocaleFormat::ToQDateTime(Now()).addSecs(600));
        Set(d, "dteDateTime", "2027-01-01 00:00");
        Click(d, "dteDateTimeButton0");
        EXPECT_EQ(moment.dateTime(), TBRXLocaleFormat::ToQDateTime(Now()));
    }));
}

// Changing the kind may only hide fields, not clear them. Both flags are set while visible, hidden
// by the later kinds and still expected in the saved task.
TEST_F(TaskEditorTest, TheEventKindShowsItsOwnFieldsAndTheHiddenFlagsAreStillSaved) {
    // One row for each index of cbEventKind, saying which fields are visible for it. The flags
    // belong to kinds 0 and 1 only, and kinds 3 and 4 show no field of their own.
    struct Case {
        int kind;
        bool dateTime, interval, tracks, flags;
    } cases[] = {{0, true, false, false, true},
                 {1, false, true, false, true},
                 {2, false, false, true, false},
                 {3, false, false, false, false},
                 {4, false, false, false, false}};
    TSchedulerTask& task = Task(R"(<event type="2" value="7"/>)");
    EXPECT_TRUE(Edit(task, [&](QDialog& d) {
        EXPECT_EQ(Control<QSpinBox>(d, "seTracksNumber").value(), 7);
        EXPECT_TRUE(Shown(d, "seTracksNumber"));
        // The loaded kind 2 hides the two flags, so the test moves to kind 0 before checking them.
        Set(d, "cbEventKind", "0");
        Check(d, "cbAllowWakeUp", true);
        Check(d, "cbWaitForTrackToFinish", true);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            Set(d, "cbEventKind", QString::number(c.kind));
            EXPECT_EQ(Shown(d, "dteDateTime"), c.dateTime);
            // The button next to the date-time field has to appear and disappear together with the
            // field.
            EXPECT_EQ(Shown(d, "dteDateTimeButton0"), c.dateTime);
            EXPECT_EQ(Shown(d, "dteInterval"), c.interval);
            EXPECT_EQ(Shown(d, "seTracksNumber"), c.tracks);
            EXPECT_EQ(Shown(d, "cbAllowWakeUp"), c.flags);
            EXPECT_EQ(Shown(d, "cbWaitForTrackToFinish"), c.flags);
        }
        Click(d, "btnOk");
    }));
    // The loop ended on kind 4, so that is the kind OK stores. The flags below were hidden at that
    // moment, which is what makes their survival worth checking.
    EXPECT_EQ(task.Event().Kind(), TSchedulerEventKind::OnEndOfPlaylist);
    EXPECT_TRUE(task.Event().WakeUp());
    EXPECT_TRUE(task.Event().WaitForTrackToFinish());
}

TEST_F(TaskEditorTest, TheEveryRowsFollowTheCountInBothLanguages) {
    // The typed count goes into both count fields, and the unit columns are the items of the two
    // lists joined with commas. In English only 1 takes the singular. In Russian 21 takes the same
    // forms as 1, 2 has forms of its own, and an empty count shows the forms used for many.
    struct Case {
        const char* language;
        const char* typed;
        const char* every;
        const char* units;
        const char* everyWithinDay;
        const char* unitsWithinDay;
    } cases[] = {
        {"en", "21", "Every", "days,weeks,months,years", "Every", "tracks,minutes"},
        {"en", "1", "Every", "day,week,month,year", "Every", "track,minute"},
        {"ru", "21", "Каждую", "день,неделю,месяц,год", "Каждую", "трек,минуту"},
        {"ru", "", "Каждые", "дней,недель,месяцев,лет", "Каждые", "треков,минут"},
        {"ru", "2", "Каждые", "дня,недели,месяца,года", "Каждые", "трека,минуты"},
    };
    TSchedulerTask& task = Task("");
    EXPECT_TRUE(Edit(task, [&](QDialog& d) {
        Check(d, "gbRecurrence", true);
        Check(d, "gbRepeatThroughoutDay", true);
        Set(d, "cbEveryKind", "1"); // weekly: the every word of form 1
        // Kind 1 within the day means minutes. Together with weeks in the other list it calls for
        // the feminine Russian word, so both labels can be compared with the same form.
        Set(d, "cbEveryKindThroughoutDay", "1");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.language) + " " + c.typed);
            // The language changes while the dialog is open and before the count is typed, so
            // labels and list items must be rebuilt in place. The selected kinds have to survive
            // that, as they are set only once before the loop.
            core_->SetLanguage(c.language);
            Set(d, "edEvery", c.typed);
            Set(d, "edEveryThroughoutDay", c.typed);
            EXPECT_EQ(Control<QLabel>(d, "lbEvery").text().toStdString(), c.every);
            EXPECT_EQ(Items(Control<QComboBox>(d, "cbEveryKind")).join(',').toStdString(), c.units);
            EXPECT_EQ(Control<QLabel>(d, "lbEveryThroughoutDay").text().toStdString(),
                      c.everyWithinDay);
            EXPECT_EQ(
                Items(Control<QComboBox>(d, "cbEveryKindThroughoutDay")).join(',').toStdString(),
                c.unitsWithinDay);
        }
        // Days: the form-0 word; week days only for a weekly rule, and saved in any case.
        Set(d, "edEvery", "21");
        Set(d, "edEveryThroughoutDay", "21");
        // Kind 0 within the day means tracks. The last case left the dialog in Russian, so 21
        // tracks now take the masculine word instead of the feminine one used for minutes.
        Set(d, "cbEveryKindThroughoutDay", "0");
        EXPECT_EQ(Control<QLabel>(d, "lbEveryThroughoutDay").text().toStdString(), "Каждый");
        EXPECT_TRUE(Shown(d, "pnlWeekDays"));
        // The two days are checked while the weekly rule shows them. Switching to the daily rule
        // next hides the panel without clearing them.
        Check(d, "cbDay1", true);
        Check(d, "cbDay7", true);
        Set(d, "cbEveryKind", "0");
        EXPECT_EQ(Control<QLabel>(d, "lbEvery").text().toStdString(), "Каждый");
        EXPECT_FALSE(Shown(d, "pnlWeekDays"));
        Set(d, "edEvery", ""); // an empty count is saved as 1
        Click(d, "btnOk");
    }));
    EXPECT_EQ(task.Recurrence().Every(), 1);
    EXPECT_EQ(task.Recurrence().EveryKind(), TSchedulerRecurrenceKind::Daily);
    // Monday is bit 0 and Sunday is bit 6, so the mask is 0x01 + 0x40 = 0x41.
    EXPECT_EQ(TWeekDaysHelper::ToInteger(task.Recurrence().WeekDays()), 0x41); // Mon and Sun
    // Only the recurrence count was emptied; the count within the day still holds the 21 typed
    // before.
    EXPECT_EQ(task.RecurrenceThroughoutDay().Value(), 21);
    EXPECT_EQ(task.RecurrenceThroughoutDay().Mode(), TSchedulerThroughoutDayMode::Tracks);
}

TEST_F(TaskEditorTest, LoadingShowsEveryValueAndOkSavesThemInOneUpdate) {
    TSchedulerTask& task = Task(
        R"(<event type="0" value="2026-12-24T07:00:00.000" wttf="true" wakeUp="true" lastActionTime="2026-12-24T07:00:00.000"/>
        <recurrenceThroughoutDay enabled="true" mode="1" startTime="0.25" finishTime="0.75" value="30"/>
        <recurrence type="1" every="-4" dayOfmonth="15" weekDays="5" enabled="true"/>
        <actions><action class="TSchedulerChangeVolumeAction" volume="20" time="60"/></actions>)",
        R"(enabled="true")");
    // These two preconditions give the later checks their meaning: if the task were already
    // disabled or had no last action time, finding them reset after OK would prove nothing.
    ASSERT_TRUE(task.Enabled());
    ASSERT_GT(task.Event().LastActionTime(), 0);
    EXPECT_TRUE(Edit(task, [&](QDialog& d) {
        EXPECT_EQ(Control<QLineEdit>(d, "edName").text(), "Alarm");
        EXPECT_EQ(Control<QComboBox>(d, "cbEventKind").currentIndex(), 0);
        EXPECT_EQ(Control<QDateTimeEdit>(d, "dteDateTime").dateTime(),
                  QDateTime(QDate(2026, 12, 24), QTime(7, 0), Qt::UTC));
        EXPECT_TRUE(Control<QCheckBox>(d, "cbAllowWakeUp").isChecked());
        EXPECT_TRUE(Control<QCheckBox>(d, "cbWaitForTrackToFinish").isChecked());
        EXPECT_TRUE(Control<QGroupBox>(d, "gbRecurrence").isChecked());
        // The loaded recurrence has type 1, the weekly rule, so the week day panel is visible as
        // soon as the dialog opens.
        EXPECT_TRUE(Shown(d, "pnlWeekDays"));
        EXPECT_EQ(Control<QLineEdit>(d, "edEvery").text(), "1"); // the setter raised -4
        // The loaded weekDays="5" is binary 101, which sets bits 0 and 2: Monday and Wednesday,
        // but not Tuesday.
        EXPECT_TRUE(Control<QCheckBox>(d, "cbDay1").isChecked());
        EXPECT_FALSE(Control<QCheckBox>(d, "cbDay2").isChecked());
        EXPECT_TRUE(Control<QCheckBox>(d, "cbDay3").isChecked());
        // Times are stored as fractions of a day: 0.25 × 24 = 6 hours and 0.75 × 24 = 18 hours.
        EXPECT_EQ(Control<QTimeEdit>(d, "seTimeRange1").time(), QTime(6, 0));
        EXPECT_EQ(Control<QTimeEdit>(d, "seTimeRange2").time(), QTime(18, 0));
        EXPECT_EQ(Control<QLineEdit>(d, "edEveryThroughoutDay").text(), "30");
        EXPECT_EQ(Control<QLabel>(d, "lbEveryThroughoutDay").text(), "Every");
        EXPECT_THAT(Nodes(d), ElementsAre("Change volume - 20% / 60 sec"));
        Set(d, "edName", "Wake up");
        Click(d, "btnOk");
    }));
    // OK writes the name, event, both recurrences and the actions, yet listeners may hear of it
    // only once. A second notification would mean that they could see a half-written task.
    EXPECT_EQ(counter_.changes, 1);
    EXPECT_FALSE(task.Enabled()); // the caller enables it again
    EXPECT_EQ(task.Name(), "Wake up");
    // The loaded time of the last action is dropped on OK, while the event's own moment, checked
    // below, stays as it was.
    EXPECT_EQ(task.Event().LastActionTime(), 0);
    // The loaded value was 15; saving from the editor resets it to 0.
    EXPECT_EQ(task.Recurrence().DayOfMonth(), 0);
    EXPECT_EQ(TBRXDateUtils::FormatIso(task.Event().DateTime()), "2026-12-24T07:00:00.000");
    EXPECT_TRUE(task.Event().WakeUp());
    EXPECT_TRUE(task.RecurrenceThroughoutDay().Enabled());
    EXPECT_EQ(task.RecurrenceThroughoutDay().Mode(), TSchedulerThroughoutDayMode::Minutes);
    EXPECT_DOUBLE_EQ(task.RecurrenceThroughoutDay().StartTime(), 0.25);
    EXPECT_EQ(Saved(*task.Actions()[0]), "volume=20 time=60 before=false");
    EXPECT_NE(task.Actions()[0], nullptr);

    // A moment past the calendar's end was clamped on loading and shows clamped; an interval
    // longer than the time edit can show shows as its end.
    TSchedulerTask& late = Task(R"(<event type="0" value="5000000"/>)");
    // Five million days is over 13,600 years, well past the last date of year 9999. The step
    // closes without OK, so this only checks what is shown.
    EXPECT_FALSE(Edit(late, [&](QDialog& d) {
        EXPECT_EQ(Control<QDateTimeEdit>(d, "dteDateTime").date(), QDate(9999, 12, 31));
    }));
    TSchedulerTask& longer = Task(R"(<event type="1" value="1.5"/>)");
    // An interval of 1.5 days is 36 hours, while a time edit ends at 23:59:59.
    EXPECT_FALSE(Edit(longer, [&](QDialog& d) {
        EXPECT_EQ(Control<QTimeEdit>(d, "dteInterval").time(), QTime(23, 59, 59));
    }));
}

TEST_F(TaskEditorTest, CancelLeavesTheTaskAsItWasAfterAddsEditsDeletesAndReorders) {
    TSchedulerTask& task = Task(kTwoActions);
    // Taken before the dialog opens, so every add, edit, move and delete below has to leave this
    // text unchanged.
    const std::string before = SavedTask();
    const TSchedulerAction* first = task.Actions()[0];
    EXPECT_FALSE(Edit(task, [&](QDialog& d) {
        auto& list = Control<QListView>(d, "tlActions");
        // Add a volume action through its settings dialog.
        script_->OnDialog([&](QDialog& settings) {
            Set(settings, "seVolume", "90");
            Click(settings, "btnOK");
        });
        // The click opens the settings dialog and returns only after it closes, so its step has to
        // be queued first. The new action goes to the end, as row 3.
        Click(d, "pmNewAction/TSchedulerChangeVolumeAction");
        // Edit the first one with F2: only the copy changes.
        Set(d, "tlActions", "0");
        script_->OnDialog([&](QDialog& settings) {
            Set(settings, "seVolume", "10");
            Click(settings, "btnOK");
        });
        TBRXDialogControls::PressKey(d, "tlActions", QKeyCombination(Qt::Key_F2));
        EXPECT_EQ(Nodes(d)[0], "Change volume - 10% / 60 sec"); // the node shows the change
        // Reorder, then delete the second node with the keyboard.
        list.model()->moveRow({}, 3, {}, 0);
        // After the move the rows are 90%, 10%, stop and capture. Row 1 is thus the edited volume
        // action, and deleting it leaves the three rows expected below.
        Set(d, "tlActions", "1");
        TBRXDialogControls::PressKey(d, "tlActions", QKeyCombination(Qt::Key_Delete));
        EXPECT_THAT(Nodes(d),
                    ElementsAre("Change volume - 90%", "Stop playback", "Start radio capture"));
        Click(d, "btnCancel");
    }));
    EXPECT_EQ(SavedTask(), before);
    // Compares pointers, not contents: after Cancel the task must still hold the very same action
    // object, not an equal replacement.
    EXPECT_EQ(task.Actions()[0], first);
    EXPECT_EQ(counter_.changes, 0);
}

TEST_F(TaskEditorTest, OkStoresADraggedOrder) {
    TSchedulerTask& task = Task(kTwoActions, R"(enabled="true")");
    EXPECT_TRUE(Edit(task, [&](QDialog& d) {
        EXPECT_THAT(Nodes(d), ElementsAre("Change volume - 20% / 60 sec", "Stop playback",
                                          "Start radio capture"));
        // What the list view does when the last node is dropped on top.
        auto& list = Control<QListView>(d, "tlActions");
        // Moving row 2 before row 0 turns volume, stop, capture into capture, volume, stop.
        EXPECT_TRUE(list.model()->moveRow({}, 2, {}, 0));
        Click(d, "btnOk");
    }));
    std::vector<std::string> order;
    for (const auto& action : task.Actions())
        order.push_back(action->ClassName());
    EXPECT_THAT(order, ElementsAre("TSchedulerStartRadioCaptureAction",
                                   "TSchedulerChangeVolumeAction", "TSchedulerStopPlaybackAction"));
    // The settings have to travel with the moved action: the volume change is now at index 1 with
    // its values intact.
    EXPECT_EQ(Saved(*task.Actions()[1]), "volume=20 time=60 before=false");
    // The task was loaded enabled, so a change of order alone is enough for OK to disable it.
    EXPECT_FALSE(task.Enabled());
}

// The list holds a stop action and a volume action. The stop action blocks all four start, stop,
// pause and resume items, itself included, while Change volume stays available although it is
// already in the list.
TEST_F(TaskEditorTest, NewActionMenusGroupByCategoryAndDisableIncompatibleClasses) {
    TSchedulerTask& task = Task(
        R"(<actions><action class="TSchedulerStopPlaybackAction"/>
           <action class="TSchedulerChangeVolumeAction" volume="5"/></actions>)");
    EXPECT_FALSE(Edit(task, [&](QDialog& d) {
        // Each category starts with a separator, the first one too, so index 0 is "|" and index 1
        // is Pause playback. Later lines rely on that index.
        const QStringList expected = {"|",
                                      "-Pause playback",
                                      "-Resume playback",
                                      "-Start playback",
                                      "-Stop playback",
                                      "+Next track",
                                      "|",
                                      "+Start radio capture",
                                      "+Stop radio capture",
                                      "|",
                                      "+Hibernate",
                                      "+Shut down",
                                      "+Sleep",
                                      "|",
                                      "+Close the player",
                                      "|",
                                      "+Change volume"};
        EXPECT_EQ(MenuShown(Control<QMenu>(d, "pmNewAction")), expected);
        // The list's context menu updates its submenu when it opens.
        auto& context = Control<QMenu>(d, "pmActions");
        auto& submenu = Control<QMenu>(d, "miAdd");
        // Enables Pause playback by hand, against what the list allows, so the comparison below
        // can only pass if opening recomputes the states.
        submenu.actions()[1]->setEnabled(true);
        context.popup(QPoint());
        context.hide();
        EXPECT_EQ(MenuShown(submenu), expected);
        EXPECT_EQ(context.defaultAction(), &Control<QAction>(d, "acEdit"));
        EXPECT_EQ(context.actions()[2], &Control<QAction>(d, "miLine1"));

        // A click that reaches a refused item anyway warns and adds nothing.
        script_->OnMessageBox([&](const TBRXMessageBoxRequest& box) {
            // The warning must belong to the editor itself, so that it appears over the dialog and
            // not over the parent window.
            EXPECT_EQ(box.owner, &d);
            EXPECT_EQ(box.title, "Task");
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            EXPECT_EQ(box.text.toStdString(),
                      "This action cannot be combined with the actions already in the list.");
            return QMessageBox::Ok;
        });
        // QAction::trigger does nothing on a disabled action, so the item is enabled by hand to
        // reach the handler's own compatibility check.
        Control<QAction>(d, "miAdd/TSchedulerPausePlaybackAction").setEnabled(true);
        Control<QAction>(d, "miAdd/TSchedulerPausePlaybackAction").trigger();
        EXPECT_EQ(Nodes(d).size(), 2);
        // The item in pmNewAction is a separate one and is still disabled, and the Click helper
        // throws for it instead of pressing it.
        EXPECT_THROW(Click(d, "pmNewAction/TSchedulerPausePlaybackAction"), EInvalidOperation);

        // Deleting the stop action frees the playback items again.
        Set(d, "tlActions", "0");
        Click(d, "acDelete");
        EXPECT_EQ(MenuShown(Control<QMenu>(d, "pmNewAction"))[1], "+Pause playback");
    }));
}

TEST_F(TaskEditorTest, ActionsWithSettingsAskForThemWhenAddedAndAreTheOnlyEditableOnes) {
    TSchedulerTask& task =
        Task(R"(<actions><action class="TSchedulerNextTrackAction"/></actions>)");
    // Gives the Start playback settings a playlist to choose. Its id is what the saved action is
    // expected to carry at the end.
    core_->Playlists().Add("Morning", "{morning}");
    EXPECT_TRUE(Edit(task, [&](QDialog& d) {
        // Cancelling the settings of a new action adds nothing.
        script_->OnDialog([&](QDialog& settings) {
            EXPECT_EQ(settings.parentWidget(), &d);
            Click(settings, "btnCancel");
        });
        Click(d, "pmNewAction/TSchedulerStartPlaybackAction");
        // The count is still that of the loaded task: a new action joins the list only once its
        // settings are accepted.
        EXPECT_EQ(Nodes(d).size(), 1);
        script_->OnDialog([&](QDialog& settings) {
            Set(settings, "pcObjects", "1");
            Click(settings, "btnOK");
        });
        Click(d, "pmNewAction/TSchedulerStartPlaybackAction");
        EXPECT_THAT(Nodes(d), ElementsAre("Next track", "Start playback"));
        // The added action becomes the current row, which is why the edit button is already
        // enabled without selecting anything.
        EXPECT_EQ(Control<QListView>(d, "tlActions").currentIndex().row(), 1);
        EXPECT_TRUE(Enabled(d, "btnEdit"));
        Set(d, "tlActions", "0");
        EXPECT_FALSE(Enabled(d, "btnEdit")); // next track has no settings
        EXPECT_TRUE(Enabled(d, "btnDelete"));
        // A double click edits, which does nothing for an action without settings.
        auto& list = Control<QListView>(d, "tlActions");
        // No dialog step is queued at this point, so the double click must not open a settings
        // dialog.
        emit list.doubleClicked(list.currentIndex());
        // Adding an action without settings needs no dialog.
        Click(d, "pmNewAction/TSchedulerCloseAppAction");
        Click(d, "btnOk");
    }));
    // Stops the test if the count is wrong, because the lines below index actions 1 and 2.
    ASSERT_EQ(task.Actions().Count(), 3u);
    EXPECT_EQ(Saved(*task.Actions()[1]), "puid={morning}");
    // An added action must point back to the edited task once saved, not to anything the dialog
    // used while open.
    EXPECT_EQ(task.Actions()[2]->Task(), &task);
}

// The dialog is opened in English and switched twice without being closed, so each text has to be
// looked up again on a language change and not only at creation.
TEST_F(TaskEditorTest, ALanguageSwitchWhileOpenRetranslatesEverything) {
    TSchedulerTask& task = Task(kTwoActions);
    EXPECT_FALSE(Edit(task, [&](QDialog& d) {
        core_->SetLanguage("ru");
        EXPECT_EQ(d.windowTitle(), "Задача");
        EXPECT_EQ(Control<QGroupBox>(d, "gbActions").title(), "Действи&я");
        EXPECT_EQ(Control<QComboBox>(d, "cbEventKind").currentText(), "В заданное время");
        EXPECT_EQ(Control<QCheckBox>(d, "cbDay1").text(), "понедельник");
        EXPECT_EQ(Control<QLabel>(d, "lbEvery").text(), "Каждый");
        EXPECT_EQ(Control<QToolButton>(d, "dteDateTimeButton1").toolTip(), "Прибавить 10 минут");
        EXPECT_EQ(Control<QAction>(d, "pmNewAction/TSchedulerCloseAppAction").text(),
                  "Закрыть плеер");
        // The node texts are composed from a translated name, the values and a translated unit, so
        // 20% and 60 must stay while "sec" becomes "сек".
        EXPECT_THAT(Nodes(d), ElementsAre("Изменить громкость - 20% / 60 сек",
                                          "Остановить воспроизведение", "Начать запись радио"));
        core_->SetLanguage("en");
        EXPECT_EQ(Control<QCheckBox>(d, "cbDay1").text(), "Monday");
    }));
}
