// The scheduler view: rebuilding and sorting the cards, their texts, layout and painting.
#include "SchedulerView.h"

#include "dialogs/SchedulerStrs.h"
#include "runtime/base/Exceptions.h"

#include <QPainter>

#include <cmath>
#include <string_view>
#include <unordered_set>

namespace {

// Closes an update of the card view also when an exception leaves the scope.
class TCardViewUpdate {
public:
    // These objects nest: SetScheduler holds one while Rebuild opens another.
    explicit TCardViewUpdate(TVEMOCardViewSubClass& sub) : sub_(sub) { sub_.BeginUpdate(); }
    ~TCardViewUpdate() { sub_.EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TCardViewUpdate(const TCardViewUpdate&) = delete;
    TCardViewUpdate& operator=(const TCardViewUpdate&) = delete;

private:
    TVEMOCardViewSubClass& sub_;
};

// The cast holds because GetNodeClass makes every card of this view a TVEMOSchedulerViewItem.
const TSchedulerTask* TaskOf(const TVEMOCardViewItem& node) {
    return static_cast<const TVEMOSchedulerViewItem&>(node).Task();
}

// Gives -1, 0 or 1 without converting the value to int, which would turn a difference of 0.25 days
// into 0. A NaN gives 0.
template <class T> int Sign(T value) {
    return (value > 0) - (value < 0);
}

// Names compare without regard to the case of ASCII letters, then byte by byte, so equal
// tasks always sort the same way.
int CompareNames(std::string_view a, std::string_view b) {
    // Works on unsigned bytes, so those from 128 up sort after the ASCII ones whether or not char
    // is signed; they are left unchanged.
    const auto fold = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    };
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const int d =
            fold(static_cast<unsigned char>(a[i])) - fold(static_cast<unsigned char>(b[i]));
        if (d != 0)
            return Sign(d);
    }
    // When one name is the beginning of the other, the shorter comes first: "ab" before "abc".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Reached only when the names differ at most in case; the byte order then puts "Abc" before
    // "abc".
    return Sign(a.compare(b));
}

} // namespace

// --- TVEMOSchedulerViewItem -----------------------------------------------------------------

QString TVEMOSchedulerViewItem::GetValue(int index) const {
    // A card without a task gives an empty value for every index.
    const TSchedulerTask* task = Task();
    if (!task)
        return {};
    switch (index) {
    case 0:
        return QString::fromStdString(task->Name());
    case 1:
        return TSchedulerStrs::RecurrenceToText(task->Recurrence()) + QStringLiteral("\r\n") +
               TSchedulerStrs::ThroughoutDayToText(task->RecurrenceThroughoutDay());
    case 2:
        // Running is tested before enabled, so a task that was disabled while it runs still shows
        // as running. A task that is neither shows nothing.
        if (task->IsRunning())
            return TSchedulerStrs::GetRunningText();
        // The text depends on the current time, which is why SetCurrentTime repaints the view.
        if (task->Enabled())
            return TSchedulerStrs::NextRunToText(
                task->WorkData(), static_cast<TVEMOSchedulerViewSubClass&>(Owner()).CurrentTime());
        return {};
    default:
        return {};
    }
}

// --- TVEMOSchedulerViewSubClassNodeViewInfo -------------------------------------------------

TVEMOSchedulerViewSubClassNodeViewInfo::TVEMOSchedulerViewSubClassNodeViewInfo(
    TVEMOCardViewSubClass& subClass, TVEMOCardViewItem& node)
    : TVEMOCardViewSubClassNodeViewInfo(subClass, node) {
    MutableTextLayout(0).verticalAlignment = Qt::AlignTop;
    MutableTextLayout(1).verticalAlignment = Qt::AlignTop;
}

// Keeps the full bounds for the background, cuts the stripe off the left edge and hands only the
// remaining area to the base class.
void TVEMOSchedulerViewSubClassNodeViewInfo::DoCalculate(QRect bounds, int indent) {
    const TVEMOCardViewSubClass& sub = SubClass();
    bounds_ = bounds;
    const int border = sub.ScaleValue(kBorder);
    QRect rect = bounds.adjusted(border, border, -border, -border);
    stripe_ = QRect(rect.left(), rect.top(), sub.ScaleValue(kStripeWidth), rect.height());
    // QRect::right() is the last column inside the rectangle, hence the + 1. A stripe at 1 with a
    // width of 4 has its right edge at 4, so with an indent of 6 the text area begins at 11.
    rect.setLeft(stripe_.right() + 1 + indent);
    TVEMOCardViewSubClassNodeViewInfo::DoCalculate(rect, indent);
}

// Places the title and the recurrence lines from the top down, and the line with the alarm clock
// from the bottom up, so spare height falls between them.
void TVEMOSchedulerViewSubClassNodeViewInfo::CalculateTextLines(QRect area, int indent) {
    const auto& sub = static_cast<const TVEMOSchedulerViewSubClass&>(SubClass());
    const TVEMOSchedulerStyleTask& style = sub.TaskStyle();
    const int h = sub.CardFontHeight();
    SetTitleRect(QRect(area.left(), area.top(), area.width(), h));
    area.setTop(area.top() + h + indent);

    const QSize recurrence = style.IconSize(style.RecurrenceIcon());
    // Centres the icon on the first text line: a line height of 20 and an icon height of 16 move
    // it down by 2. A taller icon moves up by the same rule.
    recurrenceIcon_ =
        QRect(QPoint(area.left(), area.top() + (h - recurrence.height()) / 2), recurrence);
    int left = recurrenceIcon_.right() + 1 + indent;
    // Two lines high, while the icon beside it is aligned with the first one only.
    MutableTextLayout(0).rect = QRect(left, area.top(), area.right() - left + 1, 2 * h);

    const QSize alarm = style.IconSize(style.AlarmClockIcon());
    // Top of the last line, counted so that its bottom row is the area's: a bottom of 99 and a
    // height of 20 give 80, covering rows 80 to 99.
    const int bottomTop = area.bottom() - h + 1;
    alarmClockIcon_ = QRect(QPoint(area.left(), bottomTop + (h - alarm.height()) / 2), alarm);
    left = alarmClockIcon_.right() + 1 + indent;
    MutableTextLayout(1).rect = QRect(left, bottomTop, area.right() - left + 1, h);
}

void TVEMOSchedulerViewSubClassNodeViewInfo::DoDrawContent(QPainter& canvas) {
    // The background has to come first, as everything after it is painted on top. A card without a
    // task ends with its background and base content.
    DrawBackground(canvas, bounds_);
    DrawNodeContent(canvas);
    const auto& node = static_cast<const TVEMOSchedulerViewItem&>(Node());
    const TSchedulerTask* task = node.Task();
    if (!task)
        return;
    TVEMOSchedulerStyleTask& style =
        static_cast<TVEMOSchedulerViewSubClass&>(SubClass()).TaskStyle();
    QColor stripe;
    // A card whose check box is disabled is drawn as running: the running icon takes the place of
    // the alarm clock and the stripe has the running colour. Otherwise the check mark decides
    // whether icons and stripe look enabled.
    if (node.CheckEnabled()) {
        const bool enabled = node.Checked();
        style.RecurrenceIcon().Draw(canvas, recurrenceIcon_, enabled);
        style.AlarmClockIcon().Draw(canvas, alarmClockIcon_, enabled);
        stripe = style.KindColor(task->Event().Kind(), enabled);
    } else {
        style.RecurrenceIcon().Draw(canvas, recurrenceIcon_, true);
        style.RunningIcon().Draw(canvas, alarmClockIcon_, true);
        stripe = style.RunningColor();
    }
    canvas.fillRect(stripe_, stripe);
}

// --- TVEMOSchedulerViewSubClass -------------------------------------------------------------

TVEMOSchedulerViewSubClass::TVEMOSchedulerViewSubClass(TVEMOSchedulerView& view)
    : TVEMOCardViewSubClass(view, std::make_unique<TVEMOSchedulerStyleTask>()),
      style_(static_cast<TVEMOSchedulerStyleTask*>(&Style())) {}

TVEMOSchedulerViewSubClass::~TVEMOSchedulerViewSubClass() = default;

void TVEMOSchedulerViewSubClass::AfterConstruction() {
    TVEMOCardViewSubClass::AfterConstruction();
    // The texts are read before the listener and the timer are set up, so both start with the
    // group names in place.
    ReadTexts();
    LangAddListener(this);
    // The callback holds a bare this, so the timer must not outlive the object; BeforeDestruction
    // resets it.
    timer_ = std::make_unique<TBRXTimer>(1000, [this] { SetCurrentTime(Now()); });
    timer_->SetEnabled(true);
}

// Undoes AfterConstruction in reverse: the timer and the language listener go first, so neither
// can call into an object that the base class is already taking down.
void TVEMOSchedulerViewSubClass::BeforeDestruction() {
    timer_.reset();
    LangRemoveListener(this);
    TVEMOCardViewSubClass::BeforeDestruction();
}

TVEMOSchedulerView& TVEMOSchedulerViewSubClass::SchedulerView() const {
    return static_cast<TVEMOSchedulerView&>(View());
}

void TVEMOSchedulerViewSubClass::SetCurrentTime(TDateTime time) {
    // The timer and NotifyTime both arrive here, and a repeated time costs no repaint. A NaN never
    // counts as equal, so it always repaints.
    if (time == currentTime_ && !std::isnan(time) && !std::isnan(currentTime_))
        return;
    currentTime_ = time;
    Invalidate();
}

// There are just two groups: tasks at a fixed time, and all other kinds, including the end of an
// interval. The reference is to a member, whose text changes with the next ReadTexts.
const QString& TVEMOSchedulerViewSubClass::GroupOf(const TSchedulerTask& task) const {
    return task.Event().Kind() == TSchedulerEventKind::OnTime ? groupByTime_ : groupByEvent_;
}

void TVEMOSchedulerViewSubClass::ReadTexts() {
    groupByTime_ = QString::fromStdString(LangGet("Scheduler", "GroupByTime"));
    groupByEvent_ = QString::fromStdString(LangGet("Scheduler", "GroupByEvent"));
}

void TVEMOSchedulerViewSubClass::LanguageChanged() {
    // No exception may pass back to the sender of the language change, so it is reported here.
    try {
        ReadTexts();
        // The group captions are part of the layout, so it is redone after the new texts are read.
        Relayout();
    } catch (...) {
        ReportUnhandledException("scheduler view language change");
    }
}

QColor TVEMOSchedulerViewSubClass::StyleGetNodeTextColor(const TVEMOCardViewItem* node) const {
    // The normal colour needs an enabled view and a card that is checked or has its check box
    // disabled, as DoDrawContent treats running cards. A null node gives the other colour.
    const bool normal = node && (node->Checked() || !node->CheckEnabled()) && View().isEnabled();
    return Style().ContentTextColor(normal);
}

void TVEMOSchedulerViewSubClass::DoDeleteSelected() {
    TCardViewUpdate update(*this);
    // The task pointers are collected first because deleting the cards also empties the selection
    // they are read from.
    std::vector<TSchedulerTask*> tasks;
    for (TVEMOCardViewItem* node : SelectedNodes())
        if (TSchedulerTask* task = static_cast<TVEMOSchedulerViewItem*>(node)->Task())
            tasks.push_back(task);
    // The cards go first: a change raised while a task stops its actions may rebuild the
    // cards, which must not find the freed tasks.
    DeleteSelectedNodes();
    // Extract hands over the ownership and reset() destroys the task at once. A task that belongs
    // to no scheduler is skipped.
    for (TSchedulerTask* task : tasks)
        if (TScheduler* scheduler = task->Scheduler())
            scheduler->Tasks().Extract(task).reset();
}

// The casts to TVEMOSchedulerViewItem throughout this file depend on the type made here.
std::unique_ptr<TVEMOCardViewItem> TVEMOSchedulerViewSubClass::GetNodeClass() {
    return std::make_unique<TVEMOSchedulerViewItem>(*this);
}

std::unique_ptr<TVEMOCardViewSubClassNodeViewInfo>
TVEMOSchedulerViewSubClass::CreateNodeViewInfo(TVEMOCardViewItem& node) {
    return std::make_unique<TVEMOSchedulerViewSubClassNodeViewInfo>(*this, node);
}

// --- TVEMOSchedulerView ---------------------------------------------------------------------

TVEMOSchedulerView::TVEMOSchedulerView(QWidget* parent) : TVEMOCustomCardView(parent) {
    TVEMOSchedulerViewSubClass& sub = SubClass();
    sub.SetCheckBoxes(true);
    sub.SetCardHeight(kCardHeight);
    // The callback takes sub by reference and reads the caption on each call, so it follows a
    // language change. A card without a task gets an empty group name.
    sub.SetGrouping([&sub](const TVEMOCardViewItem& node) {
        const TSchedulerTask* task = TaskOf(node);
        return task ? sub.GroupOf(*task) : QString();
    });
    sub.SetCardSize(QSize(0, 0));
}

// Detaching comes first, since it removes the listener and deletes cards through the subclass
// object, which must still exist then.
TVEMOSchedulerView::~TVEMOSchedulerView() {
    SetScheduler(nullptr);
    DestroySubClass();
}

TVEMOSchedulerViewSubClass& TVEMOSchedulerView::SubClass() {
    return static_cast<TVEMOSchedulerViewSubClass&>(TVEMOCustomCardView::SubClass());
}

const TVEMOSchedulerViewSubClass& TVEMOSchedulerView::SubClass() const {
    return static_cast<const TVEMOSchedulerViewSubClass&>(TVEMOCustomCardView::SubClass());
}

std::unique_ptr<TVEMOCardViewSubClass> TVEMOSchedulerView::CreateSubClass() {
    return std::make_unique<TVEMOSchedulerViewSubClass>(*this);
}

void TVEMOSchedulerView::SetScheduler(TScheduler* scheduler) {
    if (scheduler == scheduler_)
        return;
    TCardViewUpdate update(SubClass());
    // The old cards point to tasks of the old scheduler, so they are deleted before the new one is
    // attached. With a null scheduler the view is left empty.
    if (scheduler_) {
        scheduler_->Listeners().Remove(this);
        scheduler_ = nullptr;
        SubClass().DeleteAllNodes();
    }
    if (scheduler) {
        scheduler_ = scheduler;
        scheduler_->Listeners().Add(this);
        Rebuild();
    }
}

// Null when no card has the focus, and also when the focused card has no task.
TSchedulerTask* TVEMOSchedulerView::FocusedTask() const {
    const TVEMOCardViewItem* node = SubClass().FocusedNode();
    return node ? static_cast<const TVEMOSchedulerViewItem*>(node)->Task() : nullptr;
}

void TVEMOSchedulerView::FocusTask(const TSchedulerTask* task) {
    TVEMOSchedulerViewSubClass& sub = SubClass();
    // The selection changes only when a card for this task was found and focused.
    if (sub.FocusNodeByData(task))
        sub.SelectOnly(sub.FocusedNode());
}

void TVEMOSchedulerView::NotifyChanged() {
    // Called from the scheduler's listener list, so an exception is reported here and does not
    // reach the scheduler.
    try {
        Rebuild();
    } catch (...) {
        ReportUnhandledException("scheduler view rebuild");
    }
}

void TVEMOSchedulerView::NotifyTime(TDateTime now) {
    SubClass().SetCurrentTime(now);
}

void TVEMOSchedulerView::Rebuild() {
    // While the lock count is not zero the cards stay as they are, until a later call finds it at
    // zero.
    if (lockCount_ != 0)
        return;
    TVEMOSchedulerViewSubClass& sub = SubClass();
    // Declared before refocus and so destroyed after it: the focus returns while the update is
    // still open.
    TCardViewUpdate update(sub);
    // The focused and the selected tasks keep their state, also when a step below fails.
    struct TRefocus {
        TVEMOSchedulerViewSubClass& sub;
        const TSchedulerTask* task;
        ~TRefocus() { sub.FocusNodeByData(task, false); }
    } refocus{sub, FocusedTask()};
    // The pointers serve only as keys and are never followed, so a task that has been deleted
    // since the cards were made does no harm in the set.
    std::unordered_set<const void*> selected;
    for (const TVEMOCardViewItem* node : sub.SelectedNodes())
        selected.insert(node->Data());

    sub.DeleteAllNodes();
    sub.ReadTexts();
    if (scheduler_) {
        for (const auto& task : scheduler_->Tasks()) {
            TVEMOCardViewItem* node = sub.AddNode(task.get());
            // The check mark mirrors the task's enabled flag at the moment of the rebuild.
            node->SetChecked(task->Enabled());
            if (!selected.empty() && selected.count(task.get()))
                sub.SetSelected(node, true);
        }
    }
    // Both tasks are dereferenced without a test because every card present was added in the loop
    // above with its task.
    sub.Sort([](const TVEMOCardViewItem& a, const TVEMOCardViewItem& b) {
        return CompareTasks(*TaskOf(a), *TaskOf(b));
    });
}

// Orders by kind, then enabled before disabled, then by time or count, then by name. The result is
// negative when a goes first.
int TVEMOSchedulerView::CompareTasks(const TSchedulerTask& a, const TSchedulerTask& b) {
    const int kindA = static_cast<int>(a.Event().Kind());
    const int kindB = static_cast<int>(b.Event().Kind());
    // The operands are swapped on purpose, so the kind with the larger value comes first: for 1
    // against 3 the result is 2, which puts b ahead.
    if (kindA != kindB)
        return kindB - kindA;
    const int enabledA = a.Enabled() ? 1 : 0;
    const int enabledB = b.Enabled() ? 1 : 0;
    if (enabledA != enabledB)
        return enabledB - enabledA;
    int result = 0;
    if (a.Event().Kind() == TSchedulerEventKind::OnTime)
        result = Sign(a.Event().DateTime() - b.Event().DateTime());
    else
        result = Sign(static_cast<int64_t>(a.Event().Count()) - b.Event().Count());
    // The name decides only between tasks that are equal in everything above.
    if (result == 0)
        result = CompareNames(a.Name(), b.Name());
    return result;
}
