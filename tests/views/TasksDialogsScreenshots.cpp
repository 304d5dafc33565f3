// Writes the pictures of the two views shown in the README, in English and in Russian, a light
// palette beside a dark one: tasks_dialogs_screenshots OUTPUT_FOLDER (offscreen, on the
// virtual clock). advanced-view-LANG.png holds the cards of a few tasks; simple-view-LANG.png
// the sleep-timer page above the alarm page. Not a test.
#include "DialogsHost.h"
#include "Screenshots.h"

#include "host/VEMOScheduler.h"
#include "runtime/base/VirtualClock.h"
#include "runtime/ui/DialogControls.h"
#include "views/SchedulerView.h"
#include "views/SimpleTasksDialog.h"
#include "views/TasksDialog.h"

#include <QApplication>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The weekDays values are sums of bits: 31 is 1+2+4+8+16, five days, and 96 is 32+64, the other
// two, in line with the weekday alarm and the weekend radio. The names must match the table in
// Named letter for letter, or they stay English in the Russian picture. {PLAYLIST} is a
// placeholder that Named fills in.
constexpr const char* kAdvancedTasks = R"(<scheduler mode="false"><tasks>
  <task id="{A1}" name="Morning alarm" enabled="true">
    <event type="0" value="2026-12-21T07:00:00.000" wakeUp="true"/>
    <recurrence type="1" every="1" weekDays="31" enabled="true"/>
    <actions><action class="TSchedulerChangeVolumeAction" volume="80" time="60" volumeInitial="0"/>
      <action class="TSchedulerStartPlaybackAction" puid="{PLAYLIST}"/></actions></task>
  <task id="{A2}" name="Quiet hours" enabled="true">
    <event type="0" value="2026-12-18T22:30:00.000"/>
    <recurrence type="0" every="1" enabled="true"/>
    <actions><action class="TSchedulerChangeVolumeAction" volume="30" time="300" before="true"/></actions></task>
  <task id="{A3}" name="Weekend radio" enabled="false">
    <event type="0" value="2026-12-19T10:00:00.000"/>
    <recurrence type="1" every="1" weekDays="96" enabled="true"/>
    <actions><action class="TSchedulerStartRadioCaptureAction"/></actions></task>
  <task id="{A4}" name="Stop after three tracks" enabled="true">
    <event type="2" value="3"/><actions><action class="TSchedulerStopPlaybackAction"/></actions></task>
  <task id="{A5}" name="Sleep at the end of the playlist" enabled="true">
    <event type="4"/><actions><action class="TSchedulerSleepAction"/></actions></task>
</tasks></scheduler>)";

// The sleep timer's value is 1/48, which as a fraction of a day makes 30 minutes. These task names
// are not in Named's table, so they are the same in both languages; just the {PLAYLIST}
// placeholder changes.
constexpr const char* kSimpleTasks = R"(<scheduler mode="true"><tasks>
  <task id="{20000000-0000-0000-0000-000000000000}" name="Sleep timer" enabled="true">
    <event type="1" value="0.020833333333333332"/>
    <actions><action class="TSchedulerPausePlaybackAction"/><action class="TSchedulerSleepAction"/>
      <action class="TSchedulerChangeVolumeAction" volume="0" time="30" before="true"/></actions></task>
  <task id="{10000000-0000-0000-0000-000000000000}" name="Alarm clock" enabled="true">
    <event type="0" value="2026-12-19T07:00:00.000" wakeUp="true"/>
    <actions><action class="TSchedulerChangeVolumeAction" volume="80" time="60" volumeInitial="0"/>
      <action class="TSchedulerStartPlaybackAction" puid="{PLAYLIST}"/></actions></task>
</tasks></scheduler>)";

// The tasks' names in the picture's language.
std::string Named(std::string text, bool russian) {
    static const std::pair<const char*, const char*> names[] = {
        {"Morning alarm", "Будильник по будням"},
        {"Quiet hours", "Тихие часы"},
        {"Weekend radio", "Радио по выходным"},
        {"Stop after three tracks", "Стоп после трёх треков"},
        {"Sleep at the end of the playlist", "Сон в конце плейлиста"}};
    // Replaces the first occurrence of each name, which is enough because each stands once in the
    // XML. For English the search runs but nothing is replaced; a name that isn't found is
    // skipped, so the same function serves both task sets.
    for (const auto& [english, other] : names)
        if (const size_t at = text.find(english); russian && at != std::string::npos)
            text.replace(at, std::string_view(english).size(), other);
    // Runs until no placeholder is left; it ends because neither id contains the placeholder. 10
    // is the length of "{PLAYLIST}". The ids have to equal those main gives to the playlist it
    // adds.
    for (size_t at; (at = text.find("{PLAYLIST}")) != std::string::npos;)
        text.replace(at, 10, russian ? "{утро}" : "{morning}");
    return text;
}

// Processes the pending events between showing and grabbing, so that layout and polishing are done
// before the pixels are taken. Calling it for a dialog already on show is harmless, as the simple
// view does.
QImage Picture(QDialog& dialog) {
    dialog.show();
    QApplication::processEvents();
    return dialog.grab().toImage();
}

} // namespace

int main(int argc, char** argv) {
    // Both variables are set before QApplication exists, because it picks its platform plugin
    // while being constructed. The fixed time zone makes local times come out alike on any
    // machine.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    QApplication application(argc, argv);
    // Counted after QApplication has been constructed, since it removes the options it recognises
    // from argc and argv; what remains should be the program name and the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tasks_dialogs_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // A named style gives the same widgets on any desktop, and its standard palette serves as the
    // light one below.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Installed before the host and the schedulers are made, so that they start on this time. All
    // dated tasks above then lie ahead, the nearest being the quiet hours at 22:30 the same
    // evening.
    TBRXVirtualClock& clock = InstallVirtualClock(1797630355000); // 2026-12-18 21:45:55
    const QString folder = QString::fromLocal8Bit(argv[1]) + '/';
    int status = 0;
    // The process id in the folder name keeps two runs at the same time apart.
    dialogstest::TDialogsHost host(std::filesystem::temp_directory_path() /
                                       ("vemo-screenshots-" + std::to_string(getpid())),
                                   VEMO_LANG_DIR);
    const struct {
        const char* language;
        QLocale locale;
    } languages[] = {{"en", QLocale(QLocale::English, QLocale::UnitedKingdom)},
                     {"ru", QLocale(QLocale::Russian, QLocale::Russia)}};
    for (const auto& [language, locale] : languages) {
        // Language and default locale are both set before this pass builds its dialogs: the first
        // gives the texts, the second the form of dates and numbers.
        host.Core().SetLanguage(language);
        QLocale::setDefault(locale);
        const bool russian = std::string_view(language) == "ru";
        // The second pass takes away the playlist of the first, leaving the one in the picture's
        // language. This relies on English coming first, since the search is for the English name.
        if (TVEMOPlaylist* old = host.Core().Playlists().FindByName("Morning"))
            host.Core().Playlists().Remove(old);
        host.Core().Playlists().Add(russian ? "Утро" : "Morning", russian ? "{утро}" : "{morning}");
        std::vector<QImage> advanced, sleep, alarm;
        // Light goes first into each vector and dark second, which gives the order of the pictures
        // within a row.
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? dialogstest::DarkPalette()
                                          : QApplication::style()->standardPalette());
            {
                // The inner block ends the advanced dialog and its scheduler before the simple
                // view is built. Within it the dialog is declared last and so destroyed first,
                // while its scheduler is still there.
                TVEMOScheduler scheduler;
                scheduler.LoadFromString(Named(kAdvancedTasks, russian));
                TVEMOSchedulerTasksDialog dialog(nullptr, scheduler);
                dialog.resize(720, 620); // every card in sight
                dialog.Tasks().FocusTask(scheduler.Tasks()[0]);
                // Focus and selection are separate, and the selection is taken from the focused
                // node, so FocusTask has to come first.
                dialog.Tasks().SubClass().SelectOnly(dialog.Tasks().SubClass().FocusedNode());
                // The clock is shared and isn't set back, so this line moves it by four seconds
                // over two languages and two palettes. In the first picture the quiet hours are 44
                // minutes and 4 seconds away (22:30:00 less 21:45:56).
                clock.AdvanceBy(1000); // the cards' countdowns start at the first tick
                advanced.push_back(Picture(dialog));
            }
            TVEMOScheduler scheduler;
            scheduler.LoadFromString(Named(kSimpleTasks, russian));
            TVEMOSchedulerSimpleTasksDialog dialog(nullptr, scheduler);
            dialog.show();
            // One dialog serves both pages: page 0 is the sleep timer, and page 1, chosen after
            // the first grab, the alarm.
            TBRXDialogControls::SetValue(dialog, "tcMain", "0");
            sleep.push_back(Picture(dialog));
            TBRXDialogControls::SetValue(dialog, "tcMain", "1");
            alarm.push_back(Picture(dialog));
        }
        const QString suffix = QStringLiteral("-%1.png").arg(QLatin1String(language));
        // Each inner list is a row: one for the advanced view, two for the simple one. If the
        // first file fails, the second is not tried for this language, but the loop goes on with
        // the next one and the program ends with 1.
        if (!dialogstest::SaveGrid({advanced}, folder + "advanced-view" + suffix) ||
            !dialogstest::SaveGrid({sleep, alarm}, folder + "simple-view" + suffix)) {
            std::fprintf(stderr, "cannot write into %s\n", argv[1]);
            status = 1;
        }
    }
    return status;
}
