// TVEMOSchedulerView: the scheduler's tasks as cards, kept current as a scheduler listener;
// with its subclass, its cards and their layout.
#pragma once

#include "core/Scheduler.h"
#include "runtime/base/Localization.h"
#include "runtime/base/Timer.h"
#include "runtime/ui/CardView.h"
#include "views/SchedulerViewStyle.h"

#include <QString>

#include <memory>

class TVEMOSchedulerView;

// One card; its data is a task of the scheduler, which the card does not own.
class TVEMOSchedulerViewItem : public TVEMOCardViewItem {
public:
    using TVEMOCardViewItem::TVEMOCardViewItem;

    TSchedulerTask* Task() const { return static_cast<TSchedulerTask*>(Data()); }
    // 0: the task's name; 1: its recurrence and its repetition within the day, on two lines;
    // 2: the running text while it runs, else for an enabled task its next run written
    // against the view's current time, else nothing.
    QString GetValue(int index) const override;
};

// A card reads, top to bottom: the name; the recurrence icon beside the two description
// lines; the alarm-clock icon (the running icon in the running form) beside the bottom line;
// a stripe on the left tells the event kind.
class TVEMOSchedulerViewSubClassNodeViewInfo : public TVEMOCardViewSubClassNodeViewInfo {
public:
    // At 96 dpi.
    static constexpr int kBorder = 2;
    static constexpr int kStripeWidth = 8;

    TVEMOSchedulerViewSubClassNodeViewInfo(TVEMOCardViewSubClass& subClass,
                                           TVEMOCardViewItem& node);

    QRect Bounds() const { return bounds_; }
    QRect StripeRect() const { return stripe_; }
    QRect RecurrenceIconRect() const { return recurrenceIcon_; }
    QRect AlarmClockIconRect() const { return alarmClockIcon_; }

protected:
    void DoCalculate(QRect bounds, int indent) override;
    void CalculateTextLines(QRect area, int indent) override;
    void DoDrawContent(QPainter& canvas) override;

private:
    QRect bounds_;
    QRect stripe_;
    QRect recurrenceIcon_;
    QRect alarmClockIcon_;
};

// The view's logic: the moment the cards' next runs are written against, refreshed every
// second by a timer of the runtime; card colours; deletion of the selected tasks.
class TVEMOSchedulerViewSubClass : public TVEMOCardViewSubClass, private ILanguageListener {
public:
    explicit TVEMOSchedulerViewSubClass(TVEMOSchedulerView& view);
    ~TVEMOSchedulerViewSubClass() override;

    void AfterConstruction() override;
    void BeforeDestruction() override;

    TVEMOSchedulerView& SchedulerView() const;
    TVEMOSchedulerStyleTask& TaskStyle() const { return *style_; }

    TDateTime CurrentTime() const { return currentTime_; }
    // Stores a different time (or any time when either is not a number) and repaints the
    // whole view.
    void SetCurrentTime(TDateTime time);

    // The group title of a task's card: by time for OnTime tasks, by event for the others.
    const QString& GroupOf(const TSchedulerTask& task) const;
    // Re-reads the group titles.
    void ReadTexts();

    // The normal text colour for a checked card, or one whose check box is disabled, in an
    // enabled view; the disabled text colour otherwise.
    QColor StyleGetNodeTextColor(const TVEMOCardViewItem* node) const override;

    // The tasks of the selected cards are freed (which stops their actions and takes them out
    // of the scheduler), and the cards go, in one update of the view.
    void DoDeleteSelected() override;

protected:
    std::unique_ptr<TVEMOCardViewItem> GetNodeClass() override;
    std::unique_ptr<TVEMOCardViewSubClassNodeViewInfo>
    CreateNodeViewInfo(TVEMOCardViewItem& node) override;

private:
    void LanguageChanged() override;

    TVEMOSchedulerStyleTask* style_; // owned by the base
    std::unique_ptr<TBRXTimer> timer_;
    TDateTime currentTime_ = 0;
    QString groupByTime_;
    QString groupByEvent_;
};

// The cards of every task of a scheduler in two groups, sorted: event tasks (higher kinds
// first) before time tasks; enabled before disabled; earlier moments or smaller counts first;
// then by name. Rebuilt on each change notification unless locked, keeping the focused and
// the selected tasks.
class TVEMOSchedulerView : public TVEMOCustomCardView, public ISchedulerListener {
    Q_OBJECT

public:
    // At 96 dpi.
    static constexpr int kCardHeight = 88;

    explicit TVEMOSchedulerView(QWidget* parent = nullptr);
    ~TVEMOSchedulerView() override;

    TVEMOSchedulerViewSubClass& SubClass();
    const TVEMOSchedulerViewSubClass& SubClass() const;

    TScheduler* Scheduler() const { return scheduler_; }
    // Leaves the old scheduler's listeners and drops its cards, then joins the new one's and
    // shows its tasks; nothing when it is the one held.
    void SetScheduler(TScheduler* scheduler);

    // While locked, change notifications are ignored (and not remembered).
    void Lock() { ++lockCount_; }
    void Unlock() { lockCount_ = lockCount_ > 0 ? lockCount_ - 1 : 0; }
    int LockCount() const { return lockCount_; }

    TSchedulerTask* FocusedTask() const;
    // Focuses the card of `task` and scrolls it into view; no card is focused when it has none.
    void FocusTask(const TSchedulerTask* task);

    void NotifyChanged() override;
    void NotifyTime(TDateTime now) override;

    // The sort of the cards: negative when `a` goes first.
    static int CompareTasks(const TSchedulerTask& a, const TSchedulerTask& b);

protected:
    std::unique_ptr<TVEMOCardViewSubClass> CreateSubClass() override;

private:
    void Rebuild();

    TScheduler* scheduler_ = nullptr;
    int lockCount_ = 0;
};
