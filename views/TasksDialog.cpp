// The advanced view: the commands on the scheduler's tasks and the card list they act on.
#include "views/TasksDialog.h"

#include "ui_TasksDialog.h"

#include "dialogs/DialogsData.h"
#include "dialogs/TaskEditorDialog.h"
#include "runtime/ui/GuardedSlot.h"
#include "runtime/ui/ModalDialogs.h"
#include "views/SchedulerView.h"

#include <QKeyEvent>
#include <QMenu>

namespace {

constexpr int kAddKey = Qt::Key_Insert;
constexpr int kEditKey = Qt::Key_F2;
constexpr int kDeleteKey = Qt::Key_Delete;

// A menu item that runs `command`, enabled with it. Its caption comes from the section under
// its own name, with the key that runs the command shown beside it (ShowKey).
QAction* AddMenuItem(QMenu& menu, const char* name, QAction& command) {
    QAction* item = menu.addAction(command.icon(), command.text());
    item->setObjectName(QString::fromLatin1(name));
    item->setEnabled(command.isEnabled());
    QObject::connect(&command, &QAction::changed, item,
                     [item, &command] { item->setEnabled(command.isEnabled()); });
    QObject::connect(item, &QAction::triggered, &command, [&command] {
        if (command.isEnabled())
            command.trigger();
    });
    return item;
}

// A button that runs `command` and shows it: its caption (with the access key), image, hint and
// enabled state.
void BindButton(QPushButton& button, QAction& command) {
    const auto show = [&button, &command] {
        button.setText(command.text());
        button.setIcon(command.icon());
        button.setToolTip(command.toolTip());
        button.setEnabled(command.isEnabled());
    };
    show();
    QObject::connect(&command, &QAction::changed, &button, show);
    QObject::connect(&button, &QPushButton::clicked, &command, &QAction::trigger);
}

// The caption of a menu item followed by the key that runs its command.
void ShowKey(QAction& item, const QKeySequence& key) {
    QString text = item.text();
    text.truncate(text.indexOf(u'\t') >= 0 ? text.indexOf(u'\t') : text.size());
    item.setText(text + u'\t' + key.toString(QKeySequence::NativeText));
}

} // namespace

TVEMOSchedulerTasksDialog::TVEMOSchedulerTasksDialog(QWidget* owner, TVEMOScheduler& scheduler)
    : TVEMOSchedulerTasksForm(QStringLiteral("SchedulerTasksDialog"), owner, scheduler),
      ui_(std::make_unique<Ui::TVEMOSchedulerTasksDialog>()) {
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto& ui = *ui_;
    ui.acAdd->setIcon(SchedulerImage(TSchedulerImage::Add));
    ui.acEdit->setIcon(SchedulerImage(TSchedulerImage::Edit));
    ui.acDeleteSelected->setIcon(SchedulerImage(TSchedulerImage::Delete));
    BindButton(*ui.btnAdd, *ui.acAdd);
    BindButton(*ui.btnEdit, *ui.acEdit);
    BindButton(*ui.btnDelete, *ui.acDeleteSelected);
    for (QPushButton* button : {ui.btnAdd, ui.btnEdit, ui.btnDelete})
        button->setIconSize(
            QSize(TdmSchedulerDialogsData::kImageSize, TdmSchedulerDialogsData::kImageSize));

    pmTasks_ = new QMenu(this);
    pmTasks_->setObjectName(QStringLiteral("pmTasks"));
    miEdit_ = AddMenuItem(*pmTasks_, "miEdit", *ui.acEdit);
    pmTasks_->setDefaultAction(miEdit_);
    QFont bold = miEdit_->font();
    bold.setBold(true);
    miEdit_->setFont(bold);
    miAdd_ = AddMenuItem(*pmTasks_, "miAdd", *ui.acAdd);
    miClone_ = AddMenuItem(*pmTasks_, "miClone", *ui.acClone);
    pmTasks_->addSeparator()->setObjectName(QStringLiteral("miLine1"));
    miDeleteSelected_ = AddMenuItem(*pmTasks_, "miDeleteSelected", *ui.acDeleteSelected);
    connect(pmTasks_, &QMenu::aboutToShow, this, BRXGuarded([this] { UpdateCommands(); }));
    connect(ui.tTasks, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        BRXGuarded([&] { pmTasks_->popup(ui_->tTasks->viewport()->mapToGlobal(at)); })();
    });

    connect(ui.acAdd, &QAction::triggered, this, BRXGuarded([this] { acAddExecute(); }));
    connect(ui.acEdit, &QAction::triggered, this, BRXGuarded([this] { acEditExecute(); }));
    connect(ui.acDeleteSelected, &QAction::triggered, this,
            BRXGuarded([this] { acDeleteSelectedExecute(); }));
    connect(ui.acClone, &QAction::triggered, this, BRXGuarded([this] { acCloneExecute(); }));
    connect(ui.btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui.btnSimpleView, &QPushButton::clicked, this,
            BRXGuarded([this] { btnSimpleViewClick(); }));

    TVEMOSchedulerView& tasks = *ui.tTasks;
    tasks.OnCanDeleteSelected = [this] {
        return tTasksCanDeleteSelected();
    };
    tasks.OnNodeChecked = [this](TVEMOCardViewItem& node) {
        tTasksNodeChecked(node);
    };
    tasks.OnNodeDblClicked = [this](TVEMOCardViewItem&) {
        tTasksNodeDblClicked();
    };
    tasks.OnFocusedNodeChanged = [this] {
        UpdateCommands();
    };

    Localize();
    tasks.SetScheduler(&Scheduler());
    UpdateCommands();
    tasks.setFocus();
}

TVEMOSchedulerTasksDialog::~TVEMOSchedulerTasksDialog() {
    DetachFromScheduler();
}

TVEMOSchedulerView& TVEMOSchedulerTasksDialog::Tasks() const {
    return *ui_->tTasks;
}

void TVEMOSchedulerTasksDialog::LangChange() {
    ShowKey(*miEdit_, QKeySequence(kEditKey));
    ShowKey(*miAdd_, QKeySequence(kAddKey));
    ShowKey(*miDeleteSelected_, QKeySequence(kDeleteKey));
}

// The keys reach the window from whichever control has the focus and does not use them itself,
// the way a person presses them or a script sends them to a control.
void TVEMOSchedulerTasksDialog::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier) {
        bool handled = true;
        BRXGuarded([&] {
            switch (event->key()) {
            case kAddKey:
                ui_->acAdd->trigger();
                break;
            case kEditKey:
                UpdateCommands();
                if (ui_->acEdit->isEnabled())
                    ui_->acEdit->trigger();
                break;
            case kDeleteKey:
                // The list's own key; it asks before it deletes, as the command does.
                if (ui_->tTasks->isAncestorOf(focusWidget()) || focusWidget() == ui_->tTasks)
                    acDeleteSelectedExecute();
                else
                    handled = false;
                break;
            default:
                handled = false;
                break;
            }
        })();
        if (handled)
            return;
    }
    TVEMOSchedulerTasksForm::keyPressEvent(event);
}

void TVEMOSchedulerTasksDialog::DoDetach() {
    ui_->tTasks->SetScheduler(nullptr);
}

// --- commands ---------------------------------------------------------------------------------

void TVEMOSchedulerTasksDialog::UpdateCommands() {
    const bool focused = ui_->tTasks->FocusedTask() != nullptr;
    ui_->acEdit->setEnabled(focused);
    ui_->acDeleteSelected->setEnabled(focused);
    ui_->acClone->setEnabled(focused);
}

void TVEMOSchedulerTasksDialog::acAddExecute() {
    // A task of the scheduler's, but not in its list: its edits signal nothing.
    TSchedulerTask temporary(&Scheduler());
    if (!TVEMOSchedulerTaskEditorDialog::Execute(this, temporary))
        return;
    TSchedulerTask* task = nullptr;
    {
        TBRXUpdateScope update(Scheduler());
        task = Scheduler().Tasks().Add();
        task->Assign(temporary);
        task->SetEnabled(true);
    }
    ui_->tTasks->FocusTask(task);
}

void TVEMOSchedulerTasksDialog::acEditExecute() {
    TSchedulerTask* task = ui_->tTasks->FocusedTask();
    // The editor's save disables the task; a confirmed edit arms it anew from now.
    if (task && TVEMOSchedulerTaskEditorDialog::Execute(this, *task))
        task->SetEnabled(true);
}

void TVEMOSchedulerTasksDialog::acCloneExecute() {
    const TSchedulerTask* source = ui_->tTasks->FocusedTask();
    if (!source)
        return;
    TSchedulerTask* copy = nullptr;
    {
        TBRXUpdateScope update(Scheduler());
        copy = Scheduler().Tasks().Add();
        // The copy keeps the fresh id it was added with: two tasks of one id would be
        // ambiguous to whatever finds a task by it.
        const std::string id = copy->ID();
        copy->Assign(*source);
        copy->SetID(id);
        copy->SetEnabled(false);
    }
    ui_->tTasks->FocusTask(copy);
}

void TVEMOSchedulerTasksDialog::acDeleteSelectedExecute() {
    // Freeing tasks signals nothing by itself; the change makes the plug-in write the file at
    // once, so that a deleted task does not come back after a crash.
    if (ui_->tTasks->DeleteSelected())
        Scheduler().Changed();
    UpdateCommands();
}

// --- the card list ----------------------------------------------------------------------------

bool TVEMOSchedulerTasksDialog::tTasksCanDeleteSelected() {
    return BRXMessageBox(this, LangValue(QStringLiteral("DeleteConfirmation")),
                         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::Yes) == QMessageBox::Yes;
}

void TVEMOSchedulerTasksDialog::tTasksNodeChecked(TVEMOCardViewItem& node) {
    auto* task = static_cast<TSchedulerTask*>(node.Data());
    if (!task)
        return;
    // The notifications below must not rebuild the cards while the view handles the click.
    TVEMOSchedulerView& tasks = *ui_->tTasks;
    tasks.Lock();
    struct TUnlock {
        TVEMOSchedulerView& view;
        ~TUnlock() { view.Unlock(); }
    } unlock{tasks};
    task->SetEnabled(node.Checked());
    // A task that cannot be armed stays disabled: its check box springs back.
    node.SetChecked(task->Enabled());
}

void TVEMOSchedulerTasksDialog::tTasksNodeDblClicked() {
    UpdateCommands();
    if (ui_->acEdit->isEnabled())
        ui_->acEdit->trigger();
}

void TVEMOSchedulerTasksDialog::btnSimpleViewClick() {
    if (Scheduler().Tasks().IsEmpty() || ConfirmChangeMode(this))
        SwitchView();
}
