// TVEMOSchedulerTaskEditorDialog: the modal dialog that edits one task in full.
#pragma once

#include "runtime/ui/LocalizableForm.h"

#include <memory>

class QMenu;
class TSchedulerTask;
struct TSchedulerActionClass;
namespace Ui {
class TVEMOSchedulerTaskEditorDialog;
}

// Section "SchedulerTaskEditorDialog", with the explicit keys "lbNow", "lbIncrease" and
// "lbDecrease" (the date-time buttons' hints; the last two take the number of minutes as
// "%1") and "IncompatibleWarning".
//
// The editor works on its controls and on copies of the task's actions, one per list node;
// the task is written only by SaveTask, in one update bracket, so Cancel leaves it untouched.
// Saving resets the event, which disables the task: the caller enables it again.
class TVEMOSchedulerTaskEditorDialog final : public TBRXLocalizableForm {
    Q_OBJECT

public:
    // Loads `task` into a dialog over `parent`, shows it modally and saves it on OK; true
    // exactly when the user chose OK.
    static bool Execute(QWidget* parent, TSchedulerTask& task);

    explicit TVEMOSchedulerTaskEditorDialog(QWidget* parent);
    ~TVEMOSchedulerTaskEditorDialog() override;

    // Remembers the task (not owned) and shows its values; the list gets a copy of each action.
    void LoadTask(TSchedulerTask& task);
    // Writes every control and the list's actions, in their order, into the loaded task.
    void SaveTask();

    // Whether every action in the list accepts one of `actionClass` next to it.
    bool CanAddAction(const TSchedulerActionClass& actionClass) const;

protected:
    // The date-time buttons' hints, the new-action menus, the labels of both every rows.
    void LangChange() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class TActionList;

    void FormCreate();
    void EventKindChanged();
    void cbEveryKindSelect();
    void cbEveryKindThroughoutDaySelect();
    void dteDateTimeButtons0Click();
    void dteDateTimeButtonsStep(int minutes);
    void BuildNewActionMenu(QMenu& menu);
    void UpdateNewActionItems(QMenu& menu);
    void miNewActionClick(const TSchedulerActionClass& actionClass);
    void acEditUpdate();
    void acEditExecute();
    void acDeleteUpdate();
    void acDeleteExecute();

    std::unique_ptr<Ui::TVEMOSchedulerTaskEditorDialog> ui_;
    TActionList* actions_; // owned by the dialog, as a Qt child
    QMenu* pmActions_;
    QMenu* miAdd_;
    QMenu* pmNewAction_;
    TSchedulerTask* task_ = nullptr;
};
