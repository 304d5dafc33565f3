// TVEMOSchedulerTasksForm: what the simple and the advanced view share as windows of the
// plug-in: the scheduler they show, the switch to the other view, and a close that frees them.
#pragma once

#include "host/VEMOScheduler.h"
#include "runtime/ui/LocalizableForm.h"

#include <functional>

// Shown without a modal loop. Closing it (its Close button, its close box, Escape) detaches it
// from the scheduler at once, tells OnClosed and frees it once the current event is handled;
// Release does the same for the plug-in without telling. A detached form no longer refers to
// any task, so the tasks may go (the view switch deletes them all) before it is freed.
class TVEMOSchedulerTasksForm : public TBRXLocalizableForm {
    Q_OBJECT

public:
    using TNotify = std::function<void(TVEMOSchedulerTasksForm& sender)>;

    TVEMOSchedulerTasksForm(QString section, QWidget* owner, TVEMOScheduler& scheduler);
    ~TVEMOSchedulerTasksForm() override;

    TVEMOScheduler& Scheduler() const { return scheduler_; }
    bool Detached() const { return detached_; }

    // Detaches, hides and frees the form once the current event is handled.
    void Release();

    // Set by the plug-in; each may be empty. OnSwitchView: the user confirmed the switch to
    // the other view. OnClosed: the user closed the form.
    TNotify OnSwitchView;
    TNotify OnClosed;

protected:
    // Stops following the scheduler, once; a derived form's destructor calls it too.
    void DetachFromScheduler();
    // What the form stops; called by DetachFromScheduler.
    virtual void DoDetach() = 0;
    // Calls OnSwitchView when it is set.
    void SwitchView();
    // The window closed with `result` (FormClose): the form frees itself.
    void done(int result) override;

private:
    TVEMOScheduler& scheduler_;
    bool detached_ = false;
};
