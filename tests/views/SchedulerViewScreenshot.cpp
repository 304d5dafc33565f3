// Paints a scheduler view holding a dozen varied tasks in a light and a dark palette, side by
// side, into the PNG named on the command line (docs/scheduler-view.png). Offscreen, on the
// virtual clock, in English; not a test.
#include "CoreTestSupport.h"
#include "LanguageFiles.h"
#include "views/SchedulerView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

namespace {

using coretest::At;
using Kind = TSchedulerEventKind;

// Adds twelve tasks that differ in event, repetition and state. Their order matters: main picks
// the focused and the selected task by index.
void Fill(TScheduler& scheduler) {
    // The event is set up before the task is enabled or disabled. The returned pointer is needed
    // only for the last task, which gets an action.
    const auto add = [&](const char* name, auto setUp, bool enabled = true) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        task->SetName(name);
        setUp(*task);
        task->SetEnabled(enabled);
        return task;
    };
    // One bit stands for each day. The two masks used below, 0b0011111 and 0b1100000, share no bit
    // and together cover the whole week.
    const auto weekly = [](TSchedulerTask& t, int days) {
        t.Recurrence().SetEnabled(true);
        t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Weekly);
        t.Recurrence().SetWeekDays(TWeekDaysHelper::FromInteger(days));
    };
    // Paired with EndUpdate on the last line; all additions lie between the two.
    scheduler.BeginUpdate();
    add("Morning alarm", [&](TSchedulerTask& t) {
        t.Event().SetDateTime(At(2026, 3, 3, 7, 0));
        t.Event().SetWakeUp(true);
        weekly(t, 0b0011111);
    });
    add("Weekend alarm", [&](TSchedulerTask& t) {
        t.Event().SetDateTime(At(2026, 3, 7, 9, 30));
        weekly(t, 0b1100000);
    });
    add("News every half hour", [](TSchedulerTask& t) {
        t.Event().SetDateTime(At(2026, 3, 2, 8, 0));
        t.Recurrence().SetEnabled(true);
        t.RecurrenceThroughoutDay().SetEnabled(true);
        t.RecurrenceThroughoutDay().SetMode(TSchedulerThroughoutDayMode::Minutes);
        // Steps of 30 minutes from 8:00 to 20:00 put 10:00 next after the 9:41 of the virtual
        // clock.
        t.RecurrenceThroughoutDay().SetValue(30);
        t.RecurrenceThroughoutDay().SetStartTime(8 * kOneHour);
        t.RecurrenceThroughoutDay().SetFinishTime(20 * kOneHour);
    });
    add("Monthly backup reminder", [](TSchedulerTask& t) {
        t.Event().SetDateTime(At(2026, 3, 31, 18, 0));
        t.Recurrence().SetEnabled(true);
        t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Monthly);
    });
    add("Birthday song", [](TSchedulerTask& t) {
        t.Event().SetDateTime(At(2026, 6, 14, 8, 0));
        t.Recurrence().SetEnabled(true);
        t.Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Yearly);
    });
    // Dated the day before the virtual clock and disabled, so it stands for a task that is over.
    add(
        "Old one-off", [](TSchedulerTask& t) { t.Event().SetDateTime(At(2026, 3, 1, 12, 0)); },
        false);
    add("Sleep timer", [](TSchedulerTask& t) { t.Event().SetInterval(45 * kOneMinute); });
    add("Pause after three tracks", [](TSchedulerTask& t) { t.Event().SetCount(3); });
    add("Jingle every fifth track", [](TSchedulerTask& t) {
        t.Event().SetCount(5);
        t.Recurrence().SetEnabled(true);
        t.RecurrenceThroughoutDay().SetEnabled(true);
        t.RecurrenceThroughoutDay().SetValue(5);
        t.RecurrenceThroughoutDay().SetStartTime(0);
        t.RecurrenceThroughoutDay().SetFinishTime(0);
    });
    add("Close at the end of the queue",
        [](TSchedulerTask& t) { t.Event().SetKind(Kind::OnEndOfQueue); });
    add(
        "Shut down after the playlist",
        [](TSchedulerTask& t) { t.Event().SetKind(Kind::OnEndOfPlaylist); }, false);
    TSchedulerTask* running = add("Radio until the queue ends",
                                  [](TSchedulerTask& t) { t.Event().SetKind(Kind::OnEndOfQueue); });
    // The cast relies on Add creating an object of the class it is given.
    auto* action = static_cast<coretest::TRecordingAction*>(
        running->Actions().Add(coretest::TRecordingAction::Class));
    // Set by hand, so the task looks busy without any action being started.
    action->running = true;
    scheduler.EndUpdate();
}

// Qt derives the remaining colours from the one button colour; only those that should differ are
// set.
QPalette Light() {
    QPalette palette(QColor(239, 239, 239));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    return palette;
}

QPalette Dark() {
    QPalette palette(QColor(53, 53, 53), QColor(40, 40, 40));
    palette.setColor(QPalette::WindowText, QColor(225, 225, 225));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(235, 235, 235));
    // Must follow the line above, because setColor without a group writes the colour to all
    // groups, Disabled included.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::Mid, QColor(75, 75, 75));
    return palette;
}

} // namespace

// Fixes the surroundings, fills one scheduler, grabs a view of it per palette and joins the
// pictures. Returns 2 for wrong arguments, 1 when the file cannot be written and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    // Has to precede QApplication, which picks its platform when constructed. The final 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    coretest::SetTimeZone("UTC");
    QApplication application(argc, argv);
    // A fixed moment keeps the times in the picture from changing with the day it is made.
    InstallVirtualClock().SetLocalTime(At(2026, 3, 2, 9, 41, 17));
    coretest::RegisterTestActions();
    dialogstest::UseLanguage("en");
    dialogstest::TLocaleScope locale("en_GB");

    // Declared outside the loop, so it outlives the views that point to it.
    TScheduler scheduler;
    Fill(scheduler);
    std::vector<QImage> shots;
    // The order of the palettes is the order in the sheet: light on the left, dark on the right.
    for (const QPalette& palette : {Light(), Dark()}) {
        TVEMOSchedulerView view;
        view.setPalette(palette);
        view.resize(420, 1280);
        view.SetScheduler(&scheduler);
        // Index 1 is the weekend alarm; index 6 on the next line is the sleep timer.
        view.FocusTask(scheduler.Tasks()[1]);
        view.SubClass().SetSelected(view.SubClass().FindNodeByData(scheduler.Tasks()[6]), true);
        // No event loop runs here, so the view is told the time directly.
        view.NotifyTime(Now());
        view.setFocus();
        // grab paints the view without showing it, and the image stays valid after the view is
        // destroyed.
        shots.push_back(view.grab().toImage());
    }
    // A new QImage has undefined contents, but the two equally sized shots cover it completely.
    QImage sheet(shots[0].width() * 2, shots[0].height(), QImage::Format_RGB32);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, shots[0]);
    painter.drawImage(shots[0].width(), 0, shots[1]);
    // Painting must be finished before the image is saved.
    painter.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
