// TVEMOSchedulerTasksDialog: the advanced view, every task of the scheduler as a card, added,
// edited, cloned, deleted, enabled and disabled.
#pragma once

#include "views/TasksForm.h"

#include <memory>

class QAction;
class QKeyEvent;
class QMenu;
class TSchedulerTask;
class TVEMOCardViewItem;
class TVEMOSchedulerView;
namespace Ui {
class TVEMOSchedulerTasksDialog;
}

// Section "SchedulerTasksDialog", with the explicit key "DeleteConfirmation". Every command
// acts on the scheduler at once; the cards follow its change notifications.
//
// Commands: acAdd (Insert), acEdit (F2, also a double click on a card), acDeleteSelected
// (also the Delete key in the list) and acClone; the last three are enabled exactly while a
// card has the focus. The context menu pmTasks of the list holds miEdit (the default item),
// miAdd, miClone, miLine1 and miDeleteSelected.
class TVEMOSchedulerTasksDialog final : public TVEMOSchedulerTasksForm {
    Q_OBJECT

public:
    TVEMOSchedulerTasksDialog(QWidget* owner, TVEMOScheduler& scheduler);
    ~TVEMOSchedulerTasksDialog() override;

    TVEMOSchedulerView& Tasks() const;

protected:
    void LangChange() override;
    void DoDetach() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void acAddExecute();
    void acEditExecute();
    void acDeleteSelectedExecute();
    void acCloneExecute();
    // The enabled states of the commands that need a focused card.
    void UpdateCommands();
    bool tTasksCanDeleteSelected();
    void tTasksNodeChecked(TVEMOCardViewItem& node);
    void tTasksNodeDblClicked();
    void btnSimpleViewClick();

    std::unique_ptr<Ui::TVEMOSchedulerTasksDialog> ui_;
    QMenu* pmTasks_;
    QAction* miEdit_;
    QAction* miAdd_;
    QAction* miClone_;
    QAction* miDeleteSelected_;
};
