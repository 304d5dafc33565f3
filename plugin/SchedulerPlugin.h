// TVEMOSchedulerPlugin: the scheduler plug-in object, its start-up, shut-down, messages and
// the tasks dialog it opens.
#pragma once

#include "core/Scheduler.h"
#include "dialogs/DialogsData.h"
#include "host/CustomPlugin.h"
#include "host/VEMOScheduler.h"
#include "host/api/ComPtr.h"
#include "host/api/apiMessages.h"
#include "host/api/apiPlugin.h"
#include "views/TasksForm.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class TVEMOSchedulerPlugin final : public TVEMOCustomPlugin,
                                   public IVEMOMessageHook,
                                   public IVEMOExternalSettingsDialog,
                                   public ISchedulerListener {
public:
    // IVEMOUnknown, answered for every interface through the one reference count.
    HRESULT VEMO_STDCALL QueryInterface(const GUID& iid, void** object) override;
    uint32_t VEMO_STDCALL AddRef() override { return AddRefObject(); }
    uint32_t VEMO_STDCALL Release() override { return ReleaseObject(); }

    // IVEMOPlugin.
    const char16_t* VEMO_STDCALL GetInfo(int32_t index) override;
    uint32_t VEMO_STDCALL GetCategories() override;
    // The start-up sequence; see the .cpp. Answers VEMO_E_NOTIMPL for a host without a
    // playlist manager, and a failure code (with everything undone) when start-up fails.
    HRESULT VEMO_STDCALL Initialize(IVEMOCore* core) override;
    HRESULT VEMO_STDCALL Finalize() override;

    // IVEMOMessageHook: message 1 with 11 claims the host's command 11, message 11 (that
    // command) opens the dialog.
    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void* param2,
                                    HRESULT* result) override;

    // IVEMOExternalSettingsDialog: ShowDialog; the dialog is always owned by the host's main
    // window, whatever the parent given.
    void VEMO_STDCALL Show(VEMOHWND parentWindow) override;

    // The simple view when the scheduler's mode is true, else the advanced one, created when
    // none is open, owned by the host's main window; shown without a modal loop (brought to
    // the front when it is open already). Nothing without a Qt application to show it in.
    void ShowDialog();
    // The open dialog, or null.
    TVEMOSchedulerTasksForm* Dialog() const { return dialog_.data(); }

    // ISchedulerListener: every change rewrites the task file, every tick reports the
    // nearest task; the ticks are quiet while the reported task stays the same.
    void NotifyChanged() override;
    void NotifyTime(TDateTime now) override;
    TDateTime QuietUntil(TDateTime now) override;

    // Present between Initialize and Finalize.
    TVEMOScheduler* Scheduler() const { return scheduler_.get(); }
    // The task file: the profile folder, the module's file name without extension, ".xml".
    const std::string& TaskFileName() const { return taskFile_; }

protected:
    HRESULT QueryObjectInterface(const GUID& iid, void** object) override;

private:
    friend class TInterfacedObjectEx;
    TVEMOSchedulerPlugin() = default;
    ~TVEMOSchedulerPlugin() override;

    void StartUp();
    void ShutDown(bool save);
    void LoadTasks();
    void SaveTasks();
    void SendNearestTask(const TVEMONearestTask& nearest);
    // A dialog asked to switch: it is released, the mode flips (deleting every task) and the
    // task file is written, and the other view opens.
    void SwitchView();
    // The user closed `form` (which frees itself).
    void DialogClosed(TVEMOSchedulerTasksForm& form);
    // Frees every dialog not freed yet, the open one and closed ones waiting for the event
    // loop alike: none may outlive the module's code.
    void FreeDialogs();

    std::unique_ptr<TVEMOScheduler> scheduler_;
    std::unique_ptr<TdmSchedulerDialogsData> dialogsData_;
    QPointer<TVEMOSchedulerTasksForm> dialog_;
    std::vector<QPointer<TVEMOSchedulerTasksForm>> dialogs_; // every one made, until freed
    TComPtr<IVEMOServiceMessageDispatcher> dispatcher_;
    uint32_t nearestTaskMessage_ = 0;
    // The name last reported, as the host takes it; converted again only after a change, so
    // that a tick costs the same however long the name is.
    struct TReportedName {
        const TSchedulerTask* task = nullptr;
        int32_t counting = 0;
        std::u16string text;
        bool sent = false; // reported since the last change
    } reportedName_;
    bool installedLocalization_ = false;
    bool hooked_ = false;
    std::string taskFile_;
};
