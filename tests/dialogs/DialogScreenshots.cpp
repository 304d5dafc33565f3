// Writes the pictures of the task editor and the two settings dialogs shown in the README, each
// in a light palette beside a dark one: dialog_screenshots OUTPUT_FOLDER (offscreen, English).
#include "DialogsHost.h"
#include "Screenshots.h"

#include "core/Scheduler.h"
#include "dialogs/TaskEditorDialog.h"
#include "runtime/base/VirtualClock.h"
#include "runtime/ui/DialogControls.h"
#include "runtime/ui/ModalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Takes a picture of each dialog shown, after `prepare` has set it up, and closes it.
class TCamera : public IBRXModalHandler {
public:
    // Registered for the camera's lifetime only; the destructor clears the handler rather than
    // restoring an earlier one.
    TCamera() { BRXSetModalHandler(this); }
    ~TCamera() { BRXSetModalHandler(nullptr); }

    // The function stays in force for every later dialog until the next call replaces it.
    void Shoot(std::function<void(QDialog&)> prepare) { prepare_ = std::move(prepare); }
    void ExecDialog(QDialog& dialog) override {
        if (prepare_)
            prepare_(dialog);
        // Handles the events that the preparation queued, so the picture shows its result.
        QApplication::processEvents();
        pictures.push_back(dialog.grab().toImage());
    }
    QMessageBox::StandardButton MessageBox(const TBRXMessageBoxRequest&) override {
        return QMessageBox::NoButton;
    }
    std::optional<QString> OpenFile(const TBRXOpenFileRequest&) override { return std::nullopt; }

    std::vector<QImage> pictures;

private:
    std::function<void(QDialog&)> prepare_;
};

} // namespace

int main(int argc, char** argv) {
    // Both variables must be set before QApplication is constructed, because Qt picks its platform
    // plugin there. The fixed zone keeps local times the same on every machine.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "UTC", 1);
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Milliseconds since 1970 in UTC, set before the host and the scheduler exist. The task's
    // start on 21 December is then still ahead.
    InstallVirtualClock(1797630355000); // 2026-12-18 21:45:55
    int status = 0;
    {
        // The process id in the folder name keeps runs at the same time apart.
        dialogstest::TDialogsHost host(std::filesystem::temp_directory_path() /
                                           ("vemo-screenshots-" + std::to_string(getpid())),
                                       VEMO_LANG_DIR);
        // The playback action below refers to this playlist by the same id, "{morning}".
        host.Core().Playlists().Add("Morning", "{morning}");
        host.Core().Playlists().Add("Evening", "{evening}");
        TScheduler scheduler;
        // The start and finish times are fractions of a day: 0.2916666666666667 is 7:00, matching
        // the event's time, and 0.3125 is 7:30.
        scheduler.LoadFromString(R"(<scheduler><tasks><task id="{A}" name="Wake up gently">
            <event type="0" value="2026-12-21T07:00:00.000" wakeUp="true"/>
            <recurrenceThroughoutDay enabled="true" mode="1" startTime="0.2916666666666667" finishTime="0.3125" value="5"/>
            <recurrence type="1" every="1" weekDays="31" enabled="true"/>
            <actions>
              <action class="TSchedulerChangeVolumeAction" volume="80" time="60" volumeInitial="0"/>
              <action class="TSchedulerStartPlaybackAction" puid="{morning}" returnToPrevious="5"/>
            </actions></task></tasks></scheduler>)");
        TSchedulerTask& task = *scheduler.Tasks()[0];
        TCamera camera;
        QWidget owner;
        // Each pass adds three pictures in a fixed order, so the light ones get indexes 0 to 2 and
        // the dark ones 3 to 5.
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? dialogstest::DarkPalette()
                                          : QApplication::style()->standardPalette());
            // Shoot comes before Execute because the handler runs the preparation while the dialog
            // is being executed.
            camera.Shoot([](QDialog& d) { TBRXDialogControls::SetValue(d, "tlActions", "0"); });
            TVEMOSchedulerTaskEditorDialog::Execute(&owner, task);
            // An empty preparation replaces the previous one, which is meant for the task editor
            // alone.
            camera.Shoot([](QDialog&) {});
            // Action 1, playback, is shown before action 0, volume; the file names below follow
            // this order.
            task.Actions()[1]->SettingsDialog()->Execute(&owner);
            camera.Shoot(
                [](QDialog& d) { TBRXDialogControls::SetChecked(d, "cbBeforeTheAction", true); });
            task.Actions()[0]->SettingsDialog()->Execute(&owner);
        }
        const char* names[] = {"task-editor", "playback-settings", "volume-settings"};
        // Three dialogs in two palettes make six pictures; with any other number the indexes below
        // could run past the end or pair the wrong dialogs.
        if (camera.pictures.size() != 6)
            status = 1;
        for (size_t i = 0; i < 3 && status == 0; ++i) {
            const QString file = QString::fromLocal8Bit(argv[1]) + '/' + names[i] + ".png";
            // Puts the light and dark pictures of one dialog in one row: for i = 1, pictures 1 and
            // 4 go to playback-settings.png. The first failed write ends the loop through status.
            if (!dialogstest::SaveGrid({{camera.pictures[i], camera.pictures[i + 3]}}, file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                status = 1;
            }
        }
    }
    return status;
}
