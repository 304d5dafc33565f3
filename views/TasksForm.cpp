// The tasks dialogs' shared life: detached at close, freed after the current event.
#include "views/TasksForm.h"

#include "runtime/base/Exceptions.h"

TVEMOSchedulerTasksForm::TVEMOSchedulerTasksForm(QString section, QWidget* owner,
                                                 TVEMOScheduler& scheduler)
    : TBRXLocalizableForm(std::move(section), owner), scheduler_(scheduler) {
    setModal(false);
}

// Cannot detach here: the derived part is already gone, so DoDetach would be a pure virtual call.
TVEMOSchedulerTasksForm::~TVEMOSchedulerTasksForm() = default;

void TVEMOSchedulerTasksForm::Release() {
    DetachFromScheduler();
    hide();
    deleteLater();
}

void TVEMOSchedulerTasksForm::SwitchView() {
    if (OnSwitchView)
        OnSwitchView(*this);
}

void TVEMOSchedulerTasksForm::done(int result) {
    TBRXLocalizableForm::done(result);
    // Once Release or an earlier close has detached the form, OnClosed is not called again.
    if (detached_)
        return;
    DetachFromScheduler();
    // An exception from OnClosed is reported here, so deleteLater below still runs.
    try {
        if (OnClosed)
            OnClosed(*this);
    } catch (...) {
        ReportUnhandledException("closing a tasks dialog");
    }
    deleteLater();
}

void TVEMOSchedulerTasksForm::DetachFromScheduler() {
    if (detached_)
        return;
    // Set before DoDetach, so a nested call returns at once.
    detached_ = true;
    DoDetach();
}
