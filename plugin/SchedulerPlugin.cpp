// The plug-in object: start-up and shut-down in their fixed order, the host's messages, and
// the one tasks dialog it keeps open.
#include "plugin/SchedulerPlugin.h"

#include "actions/PlaybackService.h"
#include "actions/RadioCaptureActions.h"
#include "actions/VolumeAction.h"
#include "host/ApiWrappers.h"
#include "host/ModulePath.h"
#include "host/PluginLocalization.h"
#include "host/api/apiPlaylists.h"
#include "runtime/base/Exceptions.h"
#include "runtime/base/Files.h"
#include "runtime/base/Notices.h"
#include "views/SimpleTasksDialog.h"
#include "views/TasksDialog.h"

#include <QApplication>

#include <cstdio>
#include <utility>

#include <limits>

namespace {

constexpr const char16_t* kPluginName = u"Scheduler";
constexpr const char16_t* kPluginAuthor = u"The VEMO Scheduler developers";
constexpr const char16_t* kPluginDescription =
    u"Schedule the tasks to control the app automatically";

} // namespace

TVEMOSchedulerPlugin::~TVEMOSchedulerPlugin() {
    // A host that released the plug-in without finalizing it: leave nothing behind. Every step
    // of ShutDown is guarded, so nothing leaves the destructor.
    if (scheduler_)
        ShutDown(false);
}

HRESULT TVEMOSchedulerPlugin::QueryInterface(const GUID& iid, void** object) {
    if (!object)
        return VEMO_E_INVALIDARG;
    *object = nullptr;
    return QueryObjectInterface(iid, object);
}

HRESULT TVEMOSchedulerPlugin::QueryObjectInterface(const GUID& iid, void** object) {
    if (iid == IID_IVEMOMessageHook)
        return AnswerInterface<IVEMOMessageHook>(this, object);
    if (iid == IID_IVEMOExternalSettingsDialog)
        return AnswerInterface<IVEMOExternalSettingsDialog>(this, object);
    return TVEMOCustomPlugin::QueryObjectInterface(iid, object);
}

const char16_t* TVEMOSchedulerPlugin::GetInfo(int32_t index) {
    switch (index) {
    case VEMO_PLUGIN_INFO_NAME:
        return kPluginName;
    case VEMO_PLUGIN_INFO_AUTHOR:
        return kPluginAuthor;
    case VEMO_PLUGIN_INFO_SHORT_DESCRIPTION:
        return kPluginDescription;
    default:
        return nullptr;
    }
}

uint32_t TVEMOSchedulerPlugin::GetCategories() {
    return VEMO_PLUGIN_CATEGORY_ADDONS;
}

HRESULT TVEMOSchedulerPlugin::Initialize(IVEMOCore* core) {
    try {
        // 1. A host without a playlist manager is not served.
        TComPtr<IVEMOServicePlaylistManager> playlists;
        if (!core || VEMOFailed(playlists.QueryFrom(core)))
            return VEMO_E_NOTIMPL;
        // 2. Hold the core.
        const HRESULT held = TVEMOCustomPlugin::Initialize(core);
        if (VEMOFailed(held))
            return held;
        StartUp();
        return VEMO_S_OK;
    } catch (...) {
        ReportUnhandledException("scheduler start-up");
        ShutDown(false);
        return VEMO_E_UNEXPECTED;
    }
}

// Steps 3 to 9 of start-up; an error stops it where it is raised.
void TVEMOSchedulerPlugin::StartUp() {
    // 3. The scheduler, whose once-a-second tick starts with it.
    scheduler_ = std::make_unique<TVEMOScheduler>();
    // 4. Listen to it.
    scheduler_->Listeners().Add(this);
    // 5. The editing dialogs' shared images.
    dialogsData_ = std::make_unique<TdmSchedulerDialogsData>();
    // 6. The message hook and the nearest-task message.
    if (QueryService(dispatcher_)) {
        dispatcher_->AddHook(this);
        hooked_ = true;
        nearestTaskMessage_ =
            dispatcher_->RegisterMessage(MakeString(Utf16ToUtf8(VEMO_MSG_NAME_NEAREST_TASK)).Get());
    }
    // 7. Texts from the host's localization, unless the host has installed a text source in
    //    the shared runtime itself. The Qt application is the host's: the dialogs take its
    //    main window as their owner, and its icon with it, when they open (ShowDialog).
    if (!LangFileClass()) {
        LangSetFileClass(&TVEMOPluginBasedLocalization::Create);
        installedLocalization_ = true;
    }
    // 8. The task file; a missing profile folder stops start-up here.
    LoadTasks();
    // 9. The handling of host command 11 has changed.
    SendHostMessage(VEMO_MSG_EVENT_CMD_STATE, VEMO_MSG_CMD_SCHEDULER, nullptr);
}

void TVEMOSchedulerPlugin::LoadTasks() {
    taskFile_ = GetProfilePath() + FileNameWithoutExtension(GetOwnModulePath()) + ".xml";
    // What saves killed half-way left behind; the host holds the profile, so no save of
    // these files is under way.
    RemoveStaleTemporaryFiles(taskFile_);
    RemoveStaleTemporaryFiles(taskFile_ + ".bad");
    try {
        scheduler_->LoadFromFile(taskFile_);
    } catch (const std::exception&) {
        // What did load stays loaded; the file was kept aside, with its notice, before any
        // write.
    }
}

void TVEMOSchedulerPlugin::SaveTasks() {
    // A file that was not read (a FIFO, a device, too large) or could not be kept stays as
    // it is; the load said so once.
    if (!scheduler_ || taskFile_.empty() || !scheduler_->LastLoad().MayBeWrittenOver())
        return;
    try {
        scheduler_->SaveToFile(taskFile_);
    } catch (const std::exception& e) {
        BRXNotify({BRXNoticeKeys::TaskFileNotSaved,
                   {taskFile_, e.what()},
                   std::string("cannot save the tasks: ") + e.what(),
                   true});
    }
}

HRESULT TVEMOSchedulerPlugin::Finalize() {
    ShutDown(true);
    return VEMO_S_OK;
}

// The shut-down sequence. Each step runs even when an earlier one failed, so that no host
// reference, hook or listener is left behind; none raises.
void TVEMOSchedulerPlugin::ShutDown(bool save) {
    if (scheduler_ && save) {
        // 1. In the simple view every task is disabled.
        if (scheduler_->Mode())
            RunGuarded("disabling the tasks", [&] {
                TBRXUpdateScope update(*scheduler_);
                for (const auto& task : scheduler_->Tasks())
                    task->SetEnabled(false);
            });
        // 2. Save the task file.
        RunGuarded("saving the tasks", [&] { SaveTasks(); });
    }
    // 3. End any scheduled playback and withdraw the playback-queue extension.
    RunGuarded("releasing the scheduled playback",
               [] { TSchedulerPlaybackService::ReleasePlayback(); });
    // A radio-capture helper still waiting for a track would outlive the plug-in's hooks.
    RunGuarded("ending the radio-capture helpers",
               [] { TSchedulerStartRadioCaptureHelper::EndAll(); });
    // 4. Remove the text source installed at start-up.
    if (installedLocalization_) {
        RunGuarded("removing the localization", [] { LangSetFileClass(nullptr); });
        installedLocalization_ = false;
    }
    // 5. Unhook.
    if (dispatcher_ && hooked_) {
        RunGuarded("removing the message hook", [&] { dispatcher_->RemoveHook(this); });
        hooked_ = false;
    }
    if (scheduler_) {
        // 6. Stop listening.
        RunGuarded("leaving the scheduler's listeners",
                   [&] { scheduler_->Listeners().Remove(this); });
        // 7. Free the open dialog (and any closed one not freed yet).
        RunGuarded("freeing the dialogs", [&] { FreeDialogs(); });
        // 8. Free the dialogs' images.
        RunGuarded("freeing the dialogs' images", [&] { dialogsData_.reset(); });
        // 9. Free the scheduler.
        RunGuarded("freeing the scheduler", [&] { scheduler_.reset(); });
        // 10. Clear the host's nearest-task display.
        RunGuarded("clearing the nearest task", [&] { SendNearestTask({}); });
        // 11. The handling of host command 11 has changed again.
        RunGuarded("reporting command 11", [] {
            SendHostMessage(VEMO_MSG_EVENT_CMD_STATE, VEMO_MSG_CMD_SCHEDULER, nullptr);
        });
    }
    // 12. Drop the dispatcher, 13. and the core.
    nearestTaskMessage_ = 0;
    RunGuarded("releasing the dispatcher", [&] { dispatcher_ = nullptr; });
    RunGuarded("releasing the host", [&] { TVEMOCustomPlugin::Finalize(); });
}

void TVEMOSchedulerPlugin::HandleMessage(uint32_t message, int32_t param1, void*, HRESULT* result) {
    try {
        if (!scheduler_)
            return;
        switch (message) {
        case VEMO_MSG_CMD_STATE_GET:
            if (param1 == static_cast<int32_t>(VEMO_MSG_CMD_SCHEDULER) && result)
                *result = VEMO_S_OK;
            break;
        case VEMO_MSG_CMD_SCHEDULER:
            ShowDialog();
            if (result)
                *result = VEMO_S_OK;
            break;
        case VEMO_MSG_CMD_STOP:
            TSchedulerPlaybackService::ReleasePlayback();
            break;
        case VEMO_MSG_EVENT_PLAYER_STATE:
            TSchedulerPlaybackService::CheckStopped(param1);
            break;
        case VEMO_MSG_EVENT_PROPERTY_VALUE:
            if (param1 == static_cast<int32_t>(VEMO_MSG_PROPERTY_VOLUME))
                TSchedulerVolumeController::HostVolumeChanged();
            break;
        case VEMO_MSG_EVENT_STREAM_START:
            scheduler_->OnTrackStarted();
            break;
        case VEMO_MSG_EVENT_STREAM_END:
            scheduler_->OnTrackFinished(param1);
            break;
        default:
            break;
        }
    } catch (...) {
        ReportUnhandledException("host message");
    }
}

void TVEMOSchedulerPlugin::Show(VEMOHWND) {
    try {
        ShowDialog();
    } catch (...) {
        ReportUnhandledException("showing the scheduler");
    }
}

void TVEMOSchedulerPlugin::ShowDialog() {
    if (!scheduler_)
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "vemo: the host runs no Qt application to show the scheduler in\n");
        return;
    }
    if (!dialog_) {
        // Owned by the host's main window, whose icon it carries; a host without one (the
        // headless player) gets a window of its own.
        auto* owner = static_cast<QWidget*>(GetMainWindow());
        std::unique_ptr<TVEMOSchedulerTasksForm> form;
        if (scheduler_->Mode())
            form = std::make_unique<TVEMOSchedulerSimpleTasksDialog>(owner, *scheduler_);
        else
            form = std::make_unique<TVEMOSchedulerTasksDialog>(owner, *scheduler_);
        form->OnSwitchView = [this](TVEMOSchedulerTasksForm&) {
            SwitchView();
        };
        form->OnClosed = [this](TVEMOSchedulerTasksForm& closed) {
            DialogClosed(closed);
        };
        std::erase_if(dialogs_, [](const auto& dialog) { return dialog.isNull(); });
        dialog_ = form.release();
        dialogs_.emplace_back(dialog_);
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void TVEMOSchedulerPlugin::SwitchView() {
    if (dialog_) {
        dialog_->Release();
        dialog_ = nullptr;
    }
    scheduler_->SetMode(!scheduler_->Mode());
    // The mode change signals nothing by itself; the task file must not keep the tasks just
    // deleted (a crash would bring them back), so it is written now.
    scheduler_->Changed();
    ShowDialog();
}

void TVEMOSchedulerPlugin::DialogClosed(TVEMOSchedulerTasksForm& form) {
    if (&form == dialog_)
        dialog_ = nullptr;
}

void TVEMOSchedulerPlugin::FreeDialogs() {
    dialog_ = nullptr;
    for (const QPointer<TVEMOSchedulerTasksForm>& dialog : std::exchange(dialogs_, {}))
        if (dialog) {
            dialog->hide();
            delete dialog.data();
        }
}

void TVEMOSchedulerPlugin::NotifyChanged() {
    reportedName_ = {}; // a task's name may have changed, or the task gone
    SaveTasks();
}

void TVEMOSchedulerPlugin::NotifyTime(TDateTime now) {
    if (scheduler_)
        SendNearestTask(scheduler_->FindNearestTask(now));
}

TDateTime TVEMOSchedulerPlugin::QuietUntil(TDateTime now) {
    if (!scheduler_ || !dispatcher_ || nearestTaskMessage_ == 0)
        return std::numeric_limits<TDateTime>::infinity();
    // The host logs the reported task when it changes and holds the seconds of the last
    // report; the first report after a change of the tasks may name another task.
    if (!reportedName_.sent)
        return now;
    return scheduler_->NearestTaskSteadyUntil(now, reportedName_.task, reportedName_.counting);
}

void TVEMOSchedulerPlugin::SendNearestTask(const TVEMONearestTask& nearest) {
    if (!dispatcher_ || nearestTaskMessage_ == 0)
        return;
    if (nearest.task != reportedName_.task || nearest.counting != reportedName_.counting)
        reportedName_ = {nearest.task, nearest.counting, Utf8ToUtf16(nearest.Name())};
    reportedName_.sent = true;
    NearestTaskInfo info{};
    info.size = sizeof(NearestTaskInfo);
    info.name = nearest.task ? reportedName_.text.c_str() : nullptr;
    info.seconds = nearest.task ? nearest.seconds : 0;
    dispatcher_->SendMessage(nearestTaskMessage_, 0, &info);
}
