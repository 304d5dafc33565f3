// The task editor: loading, the rules between its controls, the action list and saving.
#include "dialogs/TaskEditorDialog.h"

#include "ui_TaskEditorDialog.h"

#include "core/SchedulerTask.h"
#include "dialogs/DialogsData.h"
#include "dialogs/SchedulerStrs.h"
#include "runtime/base/Timer.h"
#include "runtime/ui/GuardedSlot.h"
#include "runtime/ui/LocaleFormat.h"
#include "runtime/ui/ModalDialogs.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The design client area at 96 DPI.
constexpr QSize kDesignSize(469, 611);
// What the plus and minus buttons of the date-time field add and take away.
constexpr int kStepMinutes = 10;

// These counts bound the stored values that IndexOf lets through, so they have to match the number
// of items in the three lists. With a count left too low, a new last kind would load as the first
// item.
constexpr int kEventKinds = 5;
constexpr int kRecurrenceKinds = 4;
constexpr int kThroughoutDayModes = 2;

// The count of an every row: the edit's text as a number, 0 when it is none (an empty field).
int32_t CountOf(const QLineEdit& edit) {
    // toInt also fails on a number too large for an int, so a very long run of digits reads as 0,
    // just like an empty field. SaveTask raises such a 0 to 1.
    bool ok = false;
    const int32_t value = edit.text().toInt(&ok);
    return ok ? value : 0;
}

// A stored kind the list has no item for shows the first item.
int IndexOf(int value, int count) {
    // With five items, 4 stays 4, while 5 and -1 both become 0.
    return value >= 0 && value < count ? value : 0;
}

// The day check boxes in day-number order; their tags are the day numbers 1 to 7.
std::array<QCheckBox*, 7> DayBoxes(const Ui::TVEMOSchedulerTaskEditorDialog& ui) {
    return {ui.cbDay1, ui.cbDay2, ui.cbDay3, ui.cbDay4, ui.cbDay5, ui.cbDay6, ui.cbDay7};
}

// Loading and saving both map a box to its day through this function, so a box's tag alone decides
// which day it stands for, not its place in the form.
TWeekDay WeekDayOf(const QCheckBox& box) {
    return TBRXDateUtils::DayOfWeekToWeekDay(box.property("tag").toInt());
}

} // namespace

// The action list: one node per action copy, which the node owns. Removing a node frees its
// action; rows move as a whole, which is how the list view carries out a drag.
class TVEMOSchedulerTaskEditorDialog::TActionList final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The vector's order is the row order, and SaveTask writes the actions in that order.
    const std::vector<std::unique_ptr<TSchedulerAction>>& Actions() const { return actions_; }
    TSchedulerAction* At(int row) const {
        // An invalid index has row -1 and so yields null, which lets callers pass the current
        // index's row without testing it first.
        return row >= 0 && row < static_cast<int>(actions_.size()) ? actions_[row].get() : nullptr;
    }
    void Reset(std::vector<std::unique_ptr<TSchedulerAction>> actions) {
        // The old actions are freed by the assignment between the two reset calls. Pointers and
        // indexes taken before the reset must not be used afterwards.
        beginResetModel();
        actions_ = std::move(actions);
        endResetModel();
    }
    void Append(std::unique_ptr<TSchedulerAction> action) {
        const int row = rowCount();
        // The new row's number is the old row count, so it has to be read before the action is
        // stored, and the view must be told before the vector grows.
        beginInsertRows({}, row, row);
        actions_.push_back(std::move(action));
        endInsertRows();
    }
    // The node shows its action's description anew.
    void Refresh(int row) { emit dataChanged(index(row), index(row), {Qt::DisplayRole}); }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: a valid parent is an action, and actions have no children.
        return parent.isValid() ? 0 : static_cast<int>(actions_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const TSchedulerAction* action = At(index.row());
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return action ? QString::fromStdString(action->ToString()) : QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // The invalid index stands for the space between and after the rows. As only that accepts
        // a drop, a dragged action lands between others and never on top of one.
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }
    // The base model would offer a copy. A move fits here because each action has exactly one
    // owner.
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override {
        if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
            return false;
        beginRemoveRows({}, row, row + count - 1);
        // Erasing the pointers destroys the actions, so a pointer obtained from At for one of
        // these rows dangles from here on.
        actions_.erase(actions_.begin() + row, actions_.begin() + row + count);
        endRemoveRows();
        return true;
    }
    bool moveRows(const QModelIndex& source, int row, int count, const QModelIndex& destination,
                  int child) override {
        // `child` is the row before which the block goes, counted before the move. Values from
        // `row` to `row + count` would leave the block where it is, and beginMoveRows does not
        // accept them, so they are turned down before anything is announced.
        if (source.isValid() || destination.isValid() || row < 0 || count <= 0 ||
            row + count > rowCount() || child < 0 || child > rowCount() ||
            (child >= row && child <= row + count))
            return false;
        beginMoveRows({}, row, row + count - 1, {}, child);
        // A rotation moves the pointers without freeing an action. From A B C D, moving row 2 to
        // child 0 rotates the first three entries so that C leads: C A B D. Moving row 0 to child
        // 3 rotates the same range so that B leads: B C A D.
        auto first = actions_.begin() + row;
        auto last = first + count;
        if (child < row)
            std::rotate(actions_.begin() + child, first, last);
        else
            std::rotate(first, last, actions_.begin() + child);
        endMoveRows();
        return true;
    }

private:
    std::vector<std::unique_ptr<TSchedulerAction>> actions_;
};

// The dialog lives only for this call, and the list's action copies go with it. It keeps a pointer
// to `task` between loading and saving, so the task must stay alive while the dialog is open.
bool TVEMOSchedulerTaskEditorDialog::Execute(QWidget* parent, TSchedulerTask& task) {
    TVEMOSchedulerTaskEditorDialog dialog(parent);
    dialog.LoadTask(task);
    if (BRXExecDialog(dialog) != QDialog::Accepted)
        return false;
    dialog.SaveTask();
    return true;
}

TVEMOSchedulerTaskEditorDialog::TVEMOSchedulerTaskEditorDialog(QWidget* parent)
    : TBRXLocalizableForm(QStringLiteral("SchedulerTaskEditorDialog"), parent),
      ui_(std::make_unique<Ui::TVEMOSchedulerTaskEditorDialog>()), actions_(new TActionList(this)) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The menus come before FormCreate, which puts commands into them, and before Localize,
    // because LangChange fills two of them.
    pmActions_ = new QMenu(this);
    pmActions_->setObjectName(QStringLiteral("pmActions"));
    miAdd_ = new QMenu(pmActions_);
    miAdd_->setObjectName(QStringLiteral("miAdd"));
    pmNewAction_ = new QMenu(this);
    pmNewAction_->setObjectName(QStringLiteral("pmNewAction"));
    FormCreate();
    SetDesignSize(kDesignSize);
    Localize();
}

// Defined here because the unique pointer can destroy the Ui class only where its full definition
// is known.
TVEMOSchedulerTaskEditorDialog::~TVEMOSchedulerTaskEditorDialog() = default;

// Sets the starting values before connecting the signals, so the handlers do not run on a
// half-prepared form. The state they would have produced is then set by the direct calls at the
// end.
void TVEMOSchedulerTaskEditorDialog::FormCreate() {
    Ui::TVEMOSchedulerTaskEditorDialog& ui = *ui_;
    ui.dteInterval->setTime(TBRXLocaleFormat::ToQTime(DefaultInterval()));
    // UTC has no daylight-saving changes, so each clock time exists exactly once per day and a
    // ten-minute step moves the shown time by ten minutes.
    ui.dteDateTime->setTimeSpec(Qt::UTC);
    ui.dteDateTime->setDisplayFormat(TBRXLocaleFormat::DateTimeFormat());
    // The limits are in place before the first value. The edit holds later values within them too,
    // which is what stops the plus and minus buttons at either end.
    ui.dteDateTime->setMinimumDateTime(TBRXLocaleFormat::ToQDateTime(0));
    ui.dteDateTime->setMaximumDateTime(TBRXLocaleFormat::ToQDateTime(TBRXDateUtils::kMaxDateTime));
    ui.dteDateTime->setDateTime(TBRXLocaleFormat::ToQDateTime(Now()));
    for (QTimeEdit* edit : {ui.seTimeRange1, ui.seTimeRange2})
        edit->setDisplayFormat(TBRXLocaleFormat::LongTimeFormat());
    ui.gbRecurrence->setChecked(false);
    ui.gbRepeatThroughoutDay->setChecked(false);
    // The pattern also matches an empty text, so the user can clear the field before typing a new
    // number.
    const auto digitsOnly =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    ui.edEvery->setValidator(digitsOnly);
    ui.edEveryThroughoutDay->setValidator(digitsOnly);

    ui.dteDateTimeButton0->setIcon(SchedulerGlyph(TSchedulerGlyph::Clock));
    ui.dteDateTimeButton1->setIcon(SchedulerGlyph(TSchedulerGlyph::Plus));
    ui.dteDateTimeButton2->setIcon(SchedulerGlyph(TSchedulerGlyph::Minus));
    for (QToolButton* button :
         {ui.dteDateTimeButton0, ui.dteDateTimeButton1, ui.dteDateTimeButton2})
        button->setIconSize(
            QSize(TdmSchedulerDialogsData::kGlyphSize, TdmSchedulerDialogsData::kGlyphSize));

    // The action list and its commands.
    ui.tlActions->setModel(actions_);
    // The list's Delete and F2 keys are handled in eventFilter.
    ui.tlActions->installEventFilter(this);
    ui.acEdit->setIcon(SchedulerImage(TSchedulerImage::Edit));
    ui.acEdit->setShortcut(QKeySequence(Qt::Key_F2));
    // With this context the key acts only while a widget holding the command has the focus, so
    // Delete in the name field still deletes text.
    ui.acEdit->setShortcutContext(Qt::WidgetShortcut);
    ui.acDelete->setIcon(SchedulerImage(TSchedulerImage::Delete));
    ui.acDelete->setShortcut(QKeySequence(QKeySequence::Delete));
    ui.acDelete->setShortcutContext(Qt::WidgetShortcut);
    // The button takes its icon, text and enabled state from the command, so acEditUpdate governs
    // the button and the menu item together.
    ui.btnEdit->setDefaultAction(ui.acEdit);
    ui.btnDelete->setDefaultAction(ui.acDelete);
    ui.btnAdd->setIcon(SchedulerImage(TSchedulerImage::Add));
    ui.btnAdd->setMenu(pmNewAction_);
    miAdd_->setIcon(SchedulerImage(TSchedulerImage::Add));
    pmActions_->addAction(ui.acEdit);
    pmActions_->setDefaultAction(ui.acEdit);
    pmActions_->addMenu(miAdd_);
    pmActions_->addSeparator()->setObjectName(QStringLiteral("miLine1"));
    pmActions_->addAction(ui.acDelete);

    connect(ui.cbEventKind, &QComboBox::currentIndexChanged, this,
            BRXGuarded([this] { EventKindChanged(); }));
    // A cleared group collapses to its caption.
    const std::pair<QGroupBox*, QWidget*> collapsing[] = {
        {ui.gbRecurrence, ui.pnlRecurrence}, {ui.gbRepeatThroughoutDay, ui.pnlRepeatThroughoutDay}};
    for (const auto& [group, content] : collapsing) {
        // Read before the first collapse, which sets the margins to zero. Read any later, the
        // design margins would be lost and an opened group would have none.
        const QMargins margins = group->layout()->contentsMargins();
        // Everything is captured by value because the connection keeps using the lambda long after
        // the loop and its array are gone.
        const auto collapse = [this, group, content, margins](bool checked) {
            content->setVisible(checked);
            group->setFlat(!checked);
            group->layout()->setContentsMargins(checked ? margins : QMargins());
            FitToContents();
        };
        // Both groups are already unchecked, so no toggled signal will bring them into the
        // collapsed state; this call does.
        collapse(false);
        connect(group, &QGroupBox::toggled, this, collapse);
    }
    // The words depend on both the number and the chosen unit, so a change of either runs the same
    // handler.
    const auto every = BRXGuarded([this] { cbEveryKindSelect(); });
    connect(ui.edEvery, &QLineEdit::textChanged, this, every);
    connect(ui.cbEveryKind, &QComboBox::currentIndexChanged, this, every);
    const auto throughout = BRXGuarded([this] { cbEveryKindThroughoutDaySelect(); });
    connect(ui.edEveryThroughoutDay, &QLineEdit::textChanged, this, throughout);
    connect(ui.cbEveryKindThroughoutDay, &QComboBox::currentIndexChanged, this, throughout);
    connect(ui.dteDateTimeButton0, &QToolButton::clicked, this,
            BRXGuarded([this] { dteDateTimeButtons0Click(); }));
    connect(ui.dteDateTimeButton1, &QToolButton::clicked, this,
            BRXGuarded([this] { dteDateTimeButtonsStep(kStepMinutes); }));
    connect(ui.dteDateTimeButton2, &QToolButton::clicked, this,
            BRXGuarded([this] { dteDateTimeButtonsStep(-kStepMinutes); }));
    connect(ui.acEdit, &QAction::triggered, this, BRXGuarded([this] { acEditExecute(); }));
    connect(ui.acDelete, &QAction::triggered, this, BRXGuarded([this] { acDeleteExecute(); }));
    // A double click goes through the same command as the button and F2.
    connect(ui.tlActions, &QListView::doubleClicked, this,
            BRXGuarded([this] { ui_->acEdit->trigger(); }));
    connect(ui.tlActions, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        pmActions_->popup(ui_->tlActions->viewport()->mapToGlobal(at));
    });
    // What may be added depends on the list's present actions, so the items are enabled or
    // disabled each time a menu is about to open. The submenu is brought up to date as soon as its
    // parent menu opens.
    connect(pmActions_, &QMenu::aboutToShow, this,
            BRXGuarded([this] { UpdateNewActionItems(*miAdd_); }));
    connect(pmNewAction_, &QMenu::aboutToShow, this,
            BRXGuarded([this] { UpdateNewActionItems(*pmNewAction_); }));
    // Edit depends on the current row and Delete on the selection, so both signals are watched. A
    // model reset clears the selection without a selection signal, which is why modelReset is
    // connected as well.
    const auto update = BRXGuarded([this] {
        acEditUpdate();
        acDeleteUpdate();
    });
    connect(ui.tlActions->selectionModel(), &QItemSelectionModel::selectionChanged, this, update);
    connect(ui.tlActions->selectionModel(), &QItemSelectionModel::currentChanged, this, update);
    connect(actions_, &QAbstractItemModel::rowsRemoved, this, update);
    connect(actions_, &QAbstractItemModel::modelReset, this, update);
    // None of the watched signals has fired yet, so the first state is set by hand.
    acEditUpdate();
    acDeleteUpdate();
    EventKindChanged();
}

void TVEMOSchedulerTaskEditorDialog::LangChange() {
    // The text's "%1" is replaced by the step, so the hint follows kStepMinutes and names 10
    // minutes.
    const QString increase = LangValue(QStringLiteral("lbIncrease")).arg(kStepMinutes);
    const QString decrease = LangValue(QStringLiteral("lbDecrease")).arg(kStepMinutes);
    const QString now = LangValue(QStringLiteral("lbNow"));
    const std::pair<QToolButton*, QString> hints[] = {{ui_->dteDateTimeButton0, now},
                                                      {ui_->dteDateTimeButton1, increase},
                                                      {ui_->dteDateTimeButton2, decrease}};
    for (const auto& [button, hint] : hints) {
        button->setToolTip(hint);
        // The buttons show only an icon, so a screen reader needs the hint as their name.
        button->setAccessibleName(hint);
    }
    // Each day check box shows the full name of the day of its tag, in the new language too.
    for (QCheckBox* box : DayBoxes(*ui_))
        box->setText(TSchedulerStrs::GetWeekDayName(box->property("tag").toInt(), false));
    // Both menus are rebuilt from scratch; BuildNewActionMenu empties them first, so repeated
    // language changes do not double the items.
    BuildNewActionMenu(*pmNewAction_);
    BuildNewActionMenu(*miAdd_);
    // These read the counts again from the fields, so the words keep the plural form that fits the
    // numbers shown.
    cbEveryKindThroughoutDaySelect();
    cbEveryKindSelect();
}

void TVEMOSchedulerTaskEditorDialog::LoadTask(TSchedulerTask& task) {
    Ui::TVEMOSchedulerTaskEditorDialog& ui = *ui_;
    task_ = &task;
    ui.edName->setText(QString::fromStdString(task.Name()));

    const TSchedulerEvent& event = task.Event();
    ui.cbEventKind->setCurrentIndex(IndexOf(static_cast<int>(event.Kind()), kEventKinds));
    ui.cbAllowWakeUp->setChecked(event.WakeUp());
    ui.cbWaitForTrackToFinish->setChecked(event.WaitForTrackToFinish());
    // Only the field of the task's own kind is loaded. The others keep their starting values,
    // which the user sees after switching to another kind.
    switch (event.Kind()) {
    case TSchedulerEventKind::OnEndOfTrack:
        ui.seTracksNumber->setValue(event.Count());
        break;
    case TSchedulerEventKind::OnTime:
        // A date-time of 0 counts as not set; the field then keeps the current time given by
        // FormCreate.
        if (event.DateTime() > 0)
            ui.dteDateTime->setDateTime(TBRXLocaleFormat::ToQDateTime(event.DateTime()));
        break;
    case TSchedulerEventKind::OnEndOfInterval:
        // The time edit ends at 23:59:59; a longer interval shows as that.
        if (event.Interval() > 0)
            ui.dteInterval->setTime(
                TBRXLocaleFormat::ToQTime(std::min(event.Interval(), kOneDay - kOneSecond)));
        break;
    default:
        break;
    }

    // The copies are complete before the list takes them, so if cloning fails with an exception
    // the list still holds its former actions.
    std::vector<std::unique_ptr<TSchedulerAction>> copies;
    copies.reserve(task.Actions().Count());
    for (const auto& action : task.Actions())
        copies.push_back(action->Clone());
    actions_->Reset(std::move(copies));

    const TSchedulerRecurrence& recurrence = task.Recurrence();
    ui.gbRecurrence->setChecked(recurrence.Enabled());
    ui.cbEveryKind->setCurrentIndex(
        IndexOf(static_cast<int>(recurrence.EveryKind()), kRecurrenceKinds));
    for (QCheckBox* box : DayBoxes(ui))
        box->setChecked(recurrence.WeekDays().Contains(WeekDayOf(*box)));
    // The field starts at 1 at the lowest, so a stored 0 shows as 1.
    ui.edEvery->setText(QString::number(std::max(recurrence.Every(), 1)));

    const TSchedulerRecurrenceThroughoutDay& throughout = task.RecurrenceThroughoutDay();
    ui.gbRepeatThroughoutDay->setChecked(throughout.Enabled());
    ui.cbEveryKindThroughoutDay->setCurrentIndex(
        IndexOf(static_cast<int>(throughout.Mode()), kThroughoutDayModes));
    ui.edEveryThroughoutDay->setText(QString::number(throughout.Value()));
    ui.seTimeRange1->setTime(TBRXLocaleFormat::ToQTime(throughout.StartTime()));
    ui.seTimeRange2->setTime(TBRXLocaleFormat::ToQTime(throughout.FinishTime()));

    // Setting a control to the value it already has sends no signal: an event kind of 0 on a fresh
    // dialog, for example, would not run its handler. The three calls bring visibility and words
    // into line in any case.
    EventKindChanged();
    cbEveryKindThroughoutDaySelect();
    cbEveryKindSelect();
}

void TVEMOSchedulerTaskEditorDialog::SaveTask() {
    // Without a prior LoadTask there is nothing to write to.
    if (!task_)
        return;
    const Ui::TVEMOSchedulerTaskEditorDialog& ui = *ui_;
    TSchedulerTask& task = *task_;
    // The scope object lasts to the end of the method, so every write below falls inside one
    // bracket, also when an exception leaves the method early.
    TBRXUpdateScope update(task);
    task.SetName(ui.edName->text().toStdString());

    TSchedulerEvent& event = task.Event();
    // The reset must come before the setters, or it would undo them. After it, only the value
    // belonging to the chosen kind is written.
    event.Reset();
    // The list index is taken as the enum value, as in LoadTask, so the items must stay in the
    // order of the enum. The same holds for the two unit lists below.
    const auto kind = static_cast<TSchedulerEventKind>(ui.cbEventKind->currentIndex());
    event.SetKind(kind);
    event.SetWakeUp(ui.cbAllowWakeUp->isChecked());
    event.SetWaitForTrackToFinish(ui.cbWaitForTrackToFinish->isChecked());
    switch (kind) {
    case TSchedulerEventKind::OnTime:
        event.SetDateTime(TBRXLocaleFormat::FromQDateTime(ui.dteDateTime->dateTime()));
        break;
    case TSchedulerEventKind::OnEndOfInterval:
        event.SetInterval(TBRXLocaleFormat::FromQTime(ui.dteInterval->time()));
        break;
    case TSchedulerEventKind::OnEndOfTrack:
        event.SetCount(ui.seTracksNumber->value());
        break;
    default:
        break;
    }

    // The task makes its own action of each class and takes over the copy's settings through
    // Assign. The list keeps its copies, so no ownership passes between dialog and task.
    task.Actions().Clear();
    for (const auto& action : actions_->Actions())
        task.Actions().Add(action->GetClass())->Assign(*action);

    TSchedulerRecurrence& recurrence = task.Recurrence();
    recurrence.SetEnabled(ui.gbRecurrence->isChecked());
    recurrence.SetEveryKind(static_cast<TSchedulerRecurrenceKind>(ui.cbEveryKind->currentIndex()));
    // An empty field, a 0 or a number too large to read is saved as 1.
    recurrence.SetEvery(std::max(CountOf(*ui.edEvery), 1));
    // The set starts empty, so a cleared box removes its day. The boxes are read even while their
    // panel is hidden.
    TWeekDays days;
    for (QCheckBox* box : DayBoxes(ui))
        if (box->isChecked())
            days.Include(WeekDayOf(*box));
    recurrence.SetWeekDays(days);
    recurrence.SetDayOfMonth(0);

    TSchedulerRecurrenceThroughoutDay& throughout = task.RecurrenceThroughoutDay();
    throughout.SetEnabled(ui.gbRepeatThroughoutDay->isChecked());
    throughout.SetStartTime(TBRXLocaleFormat::FromQTime(ui.seTimeRange1->time()));
    throughout.SetFinishTime(TBRXLocaleFormat::FromQTime(ui.seTimeRange2->time()));
    throughout.SetMode(
        static_cast<TSchedulerThroughoutDayMode>(ui.cbEveryKindThroughoutDay->currentIndex()));
    throughout.SetValue(std::max(CountOf(*ui.edEveryThroughoutDay), 1));
}

// Item 0 shows the date-time, item 1 the interval and item 2 the track settings; later items have
// no field here. Hiding a control does not clear it: the two check boxes keep their state, and
// SaveTask writes it for every kind.
void TVEMOSchedulerTaskEditorDialog::EventKindChanged() {
    const int kind = ui_->cbEventKind->currentIndex();
    ui_->cbWaitForTrackToFinish->setVisible(kind < 2);
    ui_->cbAllowWakeUp->setVisible(kind < 2);
    ui_->pnlDateTime->setVisible(kind == 0);
    ui_->dteInterval->setVisible(kind == 1);
    ui_->gbOnEndSettings->setVisible(kind == 2);
    FitToContents();
}

void TVEMOSchedulerTaskEditorDialog::cbEveryKindSelect() {
    const int32_t count = CountOf(*ui_->edEvery);
    const int selected = ui_->cbEveryKind->currentIndex();
    const bool weekly = selected == static_cast<int>(TSchedulerRecurrenceKind::Weekly);
    // Weeks take unit form 1, the other units form 0. So a count of 1 gives part 1 for weeks and
    // part 0 for days, 21 gives part 1 and part 3, and 5 gives part 2 for both.
    ui_->lbEvery->setText(TSchedulerStrs::GetEveryText(count, weekly ? 1 : 0));
    // True only when the panel's state has to change: hidden while weekly, or shown while not.
    // This spares a new fit on each typed digit. isHidden is used because isVisible would also be
    // false for a shown panel while the dialog itself is not yet open.
    if (ui_->pnlWeekDays->isHidden() == weekly) {
        ui_->pnlWeekDays->setVisible(weekly);
        FitToContents();
    }
    // All items are reworded, not just the selected one, so the opened list agrees with the
    // number. Changing a text in place leaves the index alone, so currentIndexChanged does not
    // fire and the handler does not call itself.
    for (int i = 0; i < ui_->cbEveryKind->count(); ++i)
        ui_->cbEveryKind->setItemText(i, TSchedulerStrs::GetRecurrenceUnitText(
                                             static_cast<TSchedulerRecurrenceKind>(i), count));
}

void TVEMOSchedulerTaskEditorDialog::cbEveryKindThroughoutDaySelect() {
    const int32_t count = CountOf(*ui_->edEveryThroughoutDay);
    const int selected = ui_->cbEveryKindThroughoutDay->currentIndex();
    // The list index serves directly as the unit form: item 0 takes form 0 and item 1 form 1. A
    // further mode would need a mapping of its own.
    ui_->lbEveryThroughoutDay->setText(TSchedulerStrs::GetEveryText(count, selected));
    for (int i = 0; i < ui_->cbEveryKindThroughoutDay->count(); ++i)
        ui_->cbEveryKindThroughoutDay->setItemText(
            i, TSchedulerStrs::GetThroughoutDayUnitText(static_cast<TSchedulerThroughoutDayMode>(i),
                                                        count));
}

void TVEMOSchedulerTaskEditorDialog::dteDateTimeButtons0Click() {
    ui_->dteDateTime->setDateTime(TBRXLocaleFormat::ToQDateTime(Now()));
}

void TVEMOSchedulerTaskEditorDialog::dteDateTimeButtonsStep(int minutes) {
    // A step may cross midnight: 23:55 plus 10 minutes gives 00:05 on the next day. The minus
    // button passes -10, which adds -600 seconds.
    ui_->dteDateTime->setDateTime(ui_->dteDateTime->dateTime().addSecs(minutes * 60));
}

void TVEMOSchedulerTaskEditorDialog::BuildNewActionMenu(QMenu& menu) {
    // Clearing deletes the items the menu owns, and their connections with them.
    menu.clear();
    // A separator is added wherever the category differs from the one before, so classes of one
    // category must be neighbours in the repository. Categories A, A, B give one before the first
    // A and one before B; Qt does not show a separator that leads a menu.
    QString group;
    for (size_t i = 0; i < TSchedulerActionRepository::Count(); ++i) {
        const TSchedulerActionClass& actionClass = TSchedulerActionRepository::Get(i);
        const QString category = QString::fromStdString(actionClass.GetCategory());
        if (category != group) {
            group = category;
            menu.addSeparator();
        }
        QAction* item = menu.addAction(QString::fromStdString(actionClass.GetName()));
        item->setObjectName(QString::fromLatin1(actionClass.name));
        // The item keeps the class's address and its handler a reference, so the repository's
        // entries must stay in place as long as the menu items exist.
        item->setData(QVariant::fromValue(static_cast<const void*>(&actionClass)));
        connect(item, &QAction::triggered, this,
                BRXGuarded([this, &actionClass] { miNewActionClick(actionClass); }));
    }
}

void TVEMOSchedulerTaskEditorDialog::UpdateNewActionItems(QMenu& menu) {
    // Separators carry no class, so reading their data would give a null pointer to dereference.
    for (QAction* item : menu.actions())
        if (!item->isSeparator())
            item->setEnabled(CanAddAction(
                *static_cast<const TSchedulerActionClass*>(item->data().value<const void*>())));
}

bool TVEMOSchedulerTaskEditorDialog::CanAddAction(const TSchedulerActionClass& actionClass) const {
    // The question goes one way: each listed action's class judges the new one, which is not asked
    // itself. With an empty list the result is true, so any class can come first.
    return std::all_of(
        actions_->Actions().begin(), actions_->Actions().end(),
        [&](const auto& action) { return action->GetClass().IsCompatible(actionClass); });
}

void TVEMOSchedulerTaskEditorDialog::miNewActionClick(const TSchedulerActionClass& actionClass) {
    if (!task_)
        return;
    // Asked again at the moment of adding, so the rule does not depend on the menu items' enabled
    // state being current.
    if (!CanAddAction(actionClass)) {
        BRXMessageBox(this, LangValue(QStringLiteral("IncompatibleWarning")), QMessageBox::Warning,
                      QMessageBox::Ok);
        return;
    }
    // The action belongs to this local pointer until Append. If the user cancels its settings, it
    // is freed on return and the list has not changed. An action without a settings dialog is
    // added at once.
    std::unique_ptr<TSchedulerAction> action = actionClass.Create(task_);
    if (ISchedulerActionSettingsDialog* settings = action->SettingsDialog())
        if (!settings->Execute(static_cast<QWidget*>(this)))
            return;
    actions_->Append(std::move(action));
    // Append puts the action last, so the last row is the new one. Making it current also updates
    // the edit and delete commands through the selection signals.
    const QModelIndex added = actions_->index(actions_->rowCount() - 1);
    ui_->tlActions->setCurrentIndex(added);
    ui_->tlActions->setFocus();
}

void TVEMOSchedulerTaskEditorDialog::acEditUpdate() {
    const QModelIndex current = ui_->tlActions->currentIndex();
    TSchedulerAction* action = actions_->At(current.row());
    // A row can stay current after its selection is cleared, so both are checked. An action
    // without a settings dialog cannot be edited.
    ui_->acEdit->setEnabled(ui_->tlActions->selectionModel()->hasSelection() && current.isValid() &&
                            action && action->SettingsDialog());
}

void TVEMOSchedulerTaskEditorDialog::acEditExecute() {
    const QModelIndex current = ui_->tlActions->currentIndex();
    TSchedulerAction* action = actions_->At(current.row());
    if (!ui_->tlActions->selectionModel()->hasSelection() || !action)
        return;
    // The settings dialog works on the list's copy, not on the task's action. The row is redrawn
    // only when the settings were accepted.
    if (ISchedulerActionSettingsDialog* settings = action->SettingsDialog())
        if (settings->Execute(static_cast<QWidget*>(this)))
            actions_->Refresh(current.row());
}

void TVEMOSchedulerTaskEditorDialog::acDeleteUpdate() {
    // Delete works on the whole selection, so unlike Edit it needs no current row.
    ui_->acDelete->setEnabled(ui_->tlActions->selectionModel()->hasSelection());
}

void TVEMOSchedulerTaskEditorDialog::acDeleteExecute() {
    // Rows are removed from the bottom up, because each removal shifts the rows below it. With
    // rows 1 and 3 selected, 3 goes first and 1 is still right; the other way round, the action
    // from row 3 would have moved to row 2.
    QModelIndexList selected = ui_->tlActions->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const QModelIndex& index : selected)
        actions_->removeRows(index.row(), 1);
}

bool TVEMOSchedulerTaskEditorDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->tlActions && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // matches accepts whichever keys the platform uses for deleting. Returning true ends the
        // handling here, so the list view does not see the key as well.
        if (key->matches(QKeySequence::Delete)) {
            ui_->acDelete->trigger();
            return true;
        }
        // F2 counts only without modifiers; combinations such as Shift+F2 go on to the list.
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
            ui_->acEdit->trigger();
            return true;
        }
    }
    return TBRXLocalizableForm::eventFilter(watched, event);
}
