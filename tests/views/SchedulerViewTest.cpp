// The scheduler view with real widgets on the offscreen platform, a real scheduler on the
// virtual clock and the English texts: sort and groups, rebuilds under the lock, texts and
// the live bottom line, colours in light and dark palettes, the running form, selection,
// deletion, and what a warm repaint costs.
#include "views/SchedulerView.h"
#include "CoreTestSupport.h"
#include "LanguageFiles.h"

#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using coretest::At;
using Kind = TSchedulerEventKind;

// TDateTime counts in days, so kNow + 1.0 / 24 is one hour later and kNow + 1 is the same time
// tomorrow.
const TDateTime kNow = At(2026, 3, 2, 9, 0); // a Monday

// The tasks of a case, described briefly.
struct TaskBrief {
    std::string name;
    Kind kind;
    // Left at zero, an interval task gets the default interval. The end of the queue and the end
    // of the playlist ignore the value.
    double value = 0; // the moment of an OnTime task, the count of the others
    bool enabled = true;
};

// Black text has lightness 0, which mirrors to 255 and is held at 200, the upper end of the stripe
// range. Active and Inactive get the same text colour, so a result does not depend on whether the
// offscreen window counts as active.
QPalette LightPalette() {
    QPalette palette(QColor(239, 239, 239));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(160, 160, 160));
    return palette;
}

// The counterpart of the light palette: white text has lightness 255, which mirrors to 0 and is
// raised to 100, the lower end of the stripe range. The two palettes together reach both limits.
QPalette DarkPalette() {
    QPalette palette(QColor(53, 53, 53));
    palette.setColor(QPalette::Window, QColor(45, 45, 45));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Active, QPalette::Text, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 110, 110));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::Mid, QColor(80, 80, 80));
    return palette;
}

// Joins a view to a scheduler that a test fills through Add or AddAll. The view listens to the
// scheduler, so tests change tasks and then read the cards back through the inner list returned by
// sub(). The display order is the view's own and may differ from the order in scheduler.Tasks().
class SchedulerViewTest : public coretest::ClockTest {
protected:
    void SetUp() override {
        ClockTest::SetUp();
        dialogstest::UseLanguage("en");
        view = std::make_unique<TVEMOSchedulerView>();
        // The fixed height bounds how many cards are in view, which the limit on laid out cards in
        // the warm repaint test relies on.
        view->resize(520, 900);
        view->SetScheduler(&scheduler);
    }
    // The view goes while the scheduler and the base fixture are still in place, because its
    // destruction takes its listener off the scheduler.
    void TearDown() override { view.reset(); }

    TVEMOSchedulerViewSubClass& sub() { return view->SubClass(); }

    // Name and event are set inside one update of the task, and the enabled state follows once the
    // event is complete. The returned pointer is owned by the scheduler and dangles after the task
    // is deleted or the list is cleared.
    TSchedulerTask* Add(const TaskBrief& brief) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        task->BeginUpdate();
        task->SetName(brief.name);
        // The first three branches do not name the kind: they rely on the event's setters to
        // choose it along with the value. Kinds without a value have no such setter and go through
        // SetKind.
        switch (brief.kind) {
        case Kind::OnTime:
            task->Event().SetDateTime(brief.value);
            break;
        case Kind::OnEndOfInterval:
            task->Event().SetInterval(brief.value > 0 ? brief.value : DefaultInterval());
            break;
        case Kind::OnEndOfTrack:
            task->Event().SetCount(static_cast<int32_t>(brief.value));
            break;
        default:
            task->Event().SetKind(brief.kind);
            break;
        }
        task->EndUpdate();
        task->SetEnabled(brief.enabled);
        return task;
    }
    // The outer update encloses the updates of the single tasks, so the additions reach the
    // scheduler's listeners as one batch.
    void AddAll(const std::vector<TaskBrief>& briefs) {
        scheduler.BeginUpdate();
        for (const TaskBrief& brief : briefs)
            Add(brief);
        scheduler.EndUpdate();
    }
    // Looks the card up by its task, so asking again after a rebuild gives the card that stands
    // for the task now. Keep the task rather than the card across a rebuild.
    TVEMOCardViewItem* Card(const TSchedulerTask* task) { return sub().FindNodeByData(task); }
    // The index counts cards in display order, after sorting, and must be below sub().Count().
    TSchedulerTask* TaskAt(size_t displayIndex) {
        return static_cast<TVEMOSchedulerViewItem*>(sub().DisplayNode(displayIndex))->Task();
    }
    std::vector<std::string> ShownNames() {
        std::vector<std::string> names;
        for (size_t i = 0; i < sub().Count(); ++i)
            names.push_back(TaskAt(i)->Name());
        return names;
    }
    std::vector<std::string> Groups() {
        std::vector<std::string> titles;
        for (const QString& title : sub().GroupTitles())
            titles.push_back(title.toStdString());
        return titles;
    }
    // The colour painted in the middle of a card's stripe.
    QColor StripePixel(const TSchedulerTask* task) {
        TVEMOCardViewItem* node = Card(task);
        // A card scrolled out of sight would not be in the grabbed picture, so it is brought into
        // view first.
        sub().MakeVisible(node);
        // Grabbing paints the viewport, which makes the style take up a new palette and gives the
        // card its layout. The stripe's rectangle is therefore read afterwards.
        const QImage image = view->viewport()->grab().toImage();
        auto& info = static_cast<TVEMOSchedulerViewSubClassNodeViewInfo&>(node->ViewInfo());
        // The stripe is placed relative to its card, so the card's position in the viewport is
        // added. Using the sum as a pixel index assumes a device pixel ratio of 1.
        return image.pixelColor(sub().NodeRect(node).topLeft() + info.StripeRect().center());
    }

    // Declared before the view, so it would outlive the view even without the reset in TearDown.
    coretest::TTestScheduler scheduler;
    std::unique_ptr<TVEMOSchedulerView> view;
    // Pins the regional formats, so the texts on the cards do not depend on the machine's
    // settings.
    dialogstest::TLocaleScope locale{"en_GB"};
};

// Within a kind the enabled state outranks the value: "off" at 6:00 comes after "eight" at 20:00,
// and "one off" with count 1 comes after "five" with count 5. The name settles what is still
// equal. A group without tasks gets no title, so the empty list has none.
TEST_F(SchedulerViewTest, CardsAreSortedAndGroupedByEventThenTime) {
    struct Case {
        const char* what;
        std::vector<TaskBrief> tasks;
        std::vector<std::string> order;
        std::vector<std::string> groups;
    } cases[] = {
        {"an empty list", {}, {}, {}},
        {"events before times, earlier times first, disabled after enabled",
         {{"eight", Kind::OnTime, At(2026, 3, 2, 20, 0)},
          {"seven", Kind::OnTime, At(2026, 3, 2, 19, 0)},
          {"off", Kind::OnTime, At(2026, 3, 2, 6, 0), false},
          {"track", Kind::OnEndOfTrack, 3}},
         {"track", "seven", "eight", "off"},
         {"Tasks by event", "Tasks by time"}},
        {"higher kinds first",
         {{"time", Kind::OnTime, At(2026, 3, 3, 7, 0)},
          {"interval", Kind::OnEndOfInterval},
          {"track", Kind::OnEndOfTrack, 1},
          {"queue", Kind::OnEndOfQueue},
          {"playlist", Kind::OnEndOfPlaylist}},
         {"playlist", "queue", "track", "interval", "time"},
         {"Tasks by event", "Tasks by time"}},
        {"equal counts by name, without regard to case",
         {{"beta", Kind::OnEndOfInterval}, {"Alpha", Kind::OnEndOfInterval}},
         {"Alpha", "beta"},
         {"Tasks by event"}},
        {"smaller counts first, enabled first",
         {{"five", Kind::OnEndOfTrack, 5},
          {"two", Kind::OnEndOfTrack, 2},
          {"one off", Kind::OnEndOfTrack, 1, false}},
         {"two", "five", "one off"},
         {"Tasks by event"}},
        {"times alone",
         {{"b", Kind::OnTime, At(2026, 3, 4, 7, 0)}, {"a", Kind::OnTime, At(2026, 3, 4, 7, 0)}},
         {"a", "b"},
         {"Tasks by time"}},
    };
    for (const Case& c : cases) {
        // Frees the tasks of the case before, so the expected order and groups hold for this
        // case's tasks alone.
        scheduler.Clear();
        AddAll(c.tasks);
        EXPECT_EQ(ShownNames(), c.order) << c.what;
        EXPECT_EQ(Groups(), c.groups) << c.what;
        // The check box must agree with the task on its own card, which would fail if sorting
        // moved the cards but not their states.
        for (size_t i = 0; i < sub().Count(); ++i)
            EXPECT_EQ(sub().DisplayNode(i)->Checked(), TaskAt(i)->Enabled()) << c.what;
    }
    // The titles follow a change of language.
    dialogstest::UseLanguage("ru");
    // The tasks of the last case, both by time, are still in the list, so a single title is
    // expected.
    EXPECT_EQ(Groups(), (std::vector<std::string>{"Задачи по времени"}));
}

TEST_F(SchedulerViewTest, CardLayoutPlacesStripeIconsAndLinesAtEveryDpi) {
    TSchedulerTask* task = Add({"a", Kind::OnEndOfQueue});
    for (int dpi : {96, 144, 192}) {
        sub().SetTargetDPI(dpi);
        // Each distance is scaled by itself and then added. Scaling a sum instead may round
        // differently, so the expectations below keep the same grouping.
        const auto scaled = [dpi](int value) {
            return BRXScaleToDPI(value, dpi);
        };
        TVEMOCardViewItem* node = Card(task);
        const QRect card = sub().NodeRect(node);
        EXPECT_EQ(card.height(), scaled(TVEMOSchedulerView::kCardHeight)) << dpi;
        auto& info = static_cast<TVEMOSchedulerViewSubClassNodeViewInfo&>(node->ViewInfo());
        // Nothing has been painted at this DPI yet, so the layout is calculated by hand for the
        // card's size. The resulting rectangles are relative to the card's top left corner.
        info.Calculate(card.size());
        const int h = sub().CardFontHeight();
        const QRect stripe = info.StripeRect();
        EXPECT_EQ(stripe, QRect(scaled(2), scaled(2), scaled(8), card.height() - 2 * scaled(2)))
            << dpi;
        const QRect recurrence = info.RecurrenceIconRect();
        const QRect alarm = info.AlarmClockIconRect();
        EXPECT_EQ(recurrence.size(), QSize(scaled(12), scaled(12))) << dpi;
        EXPECT_EQ(alarm.size(), recurrence.size()) << dpi;
        // Name, then the icon beside the two description lines, then the bottom line.
        const QRect title = info.TitleRect();
        // Text layout 0 holds the two description lines and layout 1 the bottom line. The title
        // has a rectangle of its own.
        const QRect lines = info.TextLayout(0).rect;
        const QRect bottom = info.TextLayout(1).rect;
        EXPECT_GT(title.left(), stripe.right()) << dpi;
        EXPECT_EQ(title.height(), h);
        EXPECT_EQ(lines.height(), 2 * h);
        EXPECT_EQ(bottom.height(), h);
        EXPECT_GT(lines.top(), title.bottom()) << dpi;
        // The icon is centred on the first of the two description lines, hence h / 2 and not h.
        // One pixel of tolerance absorbs the halving of odd heights.
        EXPECT_NEAR(recurrence.center().y(), lines.top() + h / 2, 1) << dpi;
        EXPECT_GT(lines.left(), recurrence.right()) << dpi;
        // QRect::bottom() is the last row inside the rectangle, hence the 1. At a scale of one, a
        // card of height H ends its text at H - 7: one for the row, two for the edge and four for
        // the space inside it.
        EXPECT_EQ(bottom.bottom(), card.height() - 1 - scaled(2) - scaled(4)) << dpi;
        EXPECT_NEAR(alarm.center().y(), bottom.top() + h / 2, 1) << dpi;
        EXPECT_GT(bottom.left(), alarm.right()) << dpi;
        EXPECT_GT(bottom.top(), lines.bottom()) << dpi;
        EXPECT_EQ(info.TextLayout(0).verticalAlignment, Qt::AlignTop);
    }
}

TEST_F(SchedulerViewTest, RebuildsKeepTheFocusedAndSelectedTasksButNotWhileLocked) {
    AddAll({{"a", Kind::OnTime, At(2026, 3, 2, 10, 0)},
            {"b", Kind::OnTime, At(2026, 3, 2, 11, 0)},
            {"c", Kind::OnTime, At(2026, 3, 2, 12, 0)}});
    TSchedulerTask* a = scheduler.Tasks()[0];
    TSchedulerTask* b = scheduler.Tasks()[1];
    view->FocusTask(a);
    sub().SetSelected(Card(b), true);

    // The dialog's toggle: under the lock the card keeps its place and shows the new state.
    view->Lock();
    a->SetEnabled(false);
    // While the view is locked a change of the task does not rebuild the list, so the card's check
    // state has to be set by hand.
    Card(a)->SetChecked(a->Enabled());
    view->Unlock();
    // Unlocking does not make up for the rebuild: "a" is disabled and still first. The text
    // colours are already right because they are taken from the task when asked for.
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(sub().StyleGetNodeTextColor(Card(a)), sub().Style().ContentTextColor(false));
    EXPECT_EQ(sub().StyleGetNodeTextColor(Card(b)), sub().Style().ContentTextColor(true));
    EXPECT_EQ(view->LockCount(), 0);

    // The next change rebuilds: the disabled task moves down, focus and selection stay.
    const int64_t layouts = sub().ListLayoutCount();
    b->SetEnabled(false);
    // "c" is the last one enabled and leads. "a" at 10:00 and "b" at 11:00 follow by time, so this
    // rebuild also catches up with the change made under the lock.
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(sub().ListLayoutCount(), layouts + 1); // one rebuild lays the list out once
    EXPECT_EQ(view->FocusedTask(), a);
    // The cards are looked up again here, since the selection has to follow the tasks through the
    // rebuild.
    EXPECT_TRUE(Card(a)->Selected());
    EXPECT_TRUE(Card(b)->Selected());
    EXPECT_EQ(sub().SelectedCount(), 2u);

    // A focused task that is gone leaves no card focused.
    scheduler.Tasks().Extract(a).reset();
    view->NotifyChanged();
    // No neighbour takes over the focus here, unlike after DeleteSelected, which moves it to a
    // remaining card.
    EXPECT_EQ(view->FocusedTask(), nullptr);
    EXPECT_EQ(sub().Count(), 2u);
}

TEST_F(SchedulerViewTest, CardTextsAndTheBottomLineFollowTheSecond) {
    // One hour after the start, at 10:00 on the same Monday, so the first run falls on a weekday
    // chosen below.
    TSchedulerTask* task = Add({"Alarm", Kind::OnTime, kNow + 1.0 / 24});
    task->Recurrence().SetEnabled(true);
    task->Recurrence().SetEveryKind(TSchedulerRecurrenceKind::Weekly);
    task->Recurrence().SetEvery(2);
    // The lowest bit is Monday: bits 0 and 2 are set, which the card shows as Mon and Wed.
    task->Recurrence().SetWeekDays(TWeekDaysHelper::FromInteger(0b0000101));
    task->SetEnabled(true);
    TSchedulerTask* off = Add({"Off", Kind::OnEndOfTrack, 3, false});
    TVEMOCardViewItem* card = Card(task);
    EXPECT_EQ(card->GetValue(0), "Alarm");
    // The recurrence is the first description line. The second is a dash for this task, which has
    // no actions.
    EXPECT_EQ(card->GetValue(1), "Every 2 weeks (Mon, Wed)\r\n-");
    EXPECT_EQ(Card(off)->GetValue(2), "");
    // Values 0 to 2 are the name, the description and the bottom line. An index past them gives an
    // empty text instead of failing.
    EXPECT_EQ(card->GetValue(3), "");

    clock_->AdvanceBy(1000);
    const QString first = card->GetValue(2);
    // One second of the hour has gone, leaving 0:59:59. Only the end of the line is compared,
    // which leaves the wording before the countdown free.
    EXPECT_TRUE(first.endsWith(", -0:59:59")) << first.toStdString();
    clock_->AdvanceBy(1000);
    EXPECT_TRUE(card->GetValue(2).endsWith(", -0:59:58")) << card->GetValue(2).toStdString();

    // The view's own timer keeps the time without any scheduler.
    view->SetScheduler(nullptr);
    // Taking the scheduler away empties the list and ends the view's registration as a listener.
    EXPECT_EQ(sub().Count(), 0u);
    EXPECT_EQ(scheduler.Listeners().Count(), 0u);
    clock_->AdvanceBy(1000);
    EXPECT_DOUBLE_EQ(sub().CurrentTime(), Now());
}

TEST_F(SchedulerViewTest, StripesTakeTheKindsHueAndMirrorTheTextLightness) {
    struct Palette {
        const char* name;
        QPalette palette;
        int lightness; // 255 minus the text's, within 100 to 200
    } palettes[] = {{"light", LightPalette(), 200}, {"dark", DarkPalette(), 100}};
    TVEMOSchedulerStyleTask& style = sub().TaskStyle();
    for (const Palette& p : palettes) {
        // Nothing is painted between this and the colours read below, so the style has to follow
        // the palette without a paint.
        view->setPalette(p.palette);
        for (int kind = 0; kind < 5; ++kind) {
            const QColor on = style.KindColor(static_cast<Kind>(kind), true).toHsl();
            // hslHueF runs from 0 to 1, and times 255 it is on the scale of the hue constants.
            // Going through RGB and back rounds, hence the tolerance of 1.
            EXPECT_NEAR(on.hslHueF() * 255, TVEMOSchedulerStyleTask::kKindHues[kind], 1)
                << p.name << " " << kind;
            // 153 of 255 is 60 percent saturation.
            EXPECT_GE(on.hslSaturation(), 153) << p.name << " " << kind;
            EXPECT_NEAR(on.lightness(), p.lightness, 1) << p.name << " " << kind;
            const QColor off = style.KindColor(static_cast<Kind>(kind), false).toHsl();
            EXPECT_EQ(off.hslSaturation(), 0) << p.name << " " << kind;
            // The range of 100 to 200, widened by one at both ends for rounding.
            EXPECT_GE(off.lightness(), 99);
            EXPECT_LE(off.lightness(), 201);
        }
        const QColor running = style.RunningColor().toHsl();
        EXPECT_NEAR(running.hslHueF() * 255, TVEMOSchedulerStyleTask::kRunningHue, 1) << p.name;
        // Five hues exist, for the kinds 0 to 4. A number beyond them has no hue to look up and
        // gives a grey.
        EXPECT_EQ(style.KindColor(static_cast<Kind>(200), true).toHsl().hslSaturation(), 0);
    }
}

TEST_F(SchedulerViewTest, PaintedCardsShowTheirStateAndAnUnknownKindIsGrey) {
    view->setPalette(LightPalette());
    TSchedulerTask* on = Add({"on", Kind::OnEndOfQueue});
    TSchedulerTask* off = Add({"off", Kind::OnEndOfQueue, 0, false});
    TSchedulerTask* unknown = Add({"unknown", Kind::OnEndOfQueue, 0, false});
    unknown->Event().SetKind(static_cast<Kind>(7));
    // Makes the list take up the changed kind before the cards are painted.
    view->NotifyChanged();
    TVEMOSchedulerStyleTask& style = sub().TaskStyle();
    EXPECT_EQ(StripePixel(on), style.KindColor(Kind::OnEndOfQueue, true));
    EXPECT_EQ(StripePixel(off), style.KindColor(Kind::OnEndOfQueue, false));
    EXPECT_EQ(StripePixel(unknown).toHsl().hslSaturation(), 0);
    EXPECT_EQ(Card(off)->GetValue(2), "");

    // A change of skin is followed on the next paint.
    view->setPalette(DarkPalette());
    // StripePixel grabs the viewport and so is itself the next paint. The style's colour is
    // compared only after it.
    const QColor dark = StripePixel(on);
    EXPECT_EQ(dark, style.KindColor(Kind::OnEndOfQueue, true));
    EXPECT_NEAR(dark.toHsl().lightness(), 100, 1);
}

TEST_F(SchedulerViewTest, RunningTasksSayItAndTheRunningFormTakesItsColour) {
    TSchedulerTask* task = Add({"playing", Kind::OnEndOfTrack, 2});
    auto* action = static_cast<coretest::TRecordingAction*>(
        task->Actions().Add(coretest::TRecordingAction::Class));
    // The task reports itself as running through its action, so this flag alone changes the bottom
    // line.
    action->running = true;
    TVEMOCardViewItem* card = Card(task);
    EXPECT_EQ(card->GetValue(2), "Running");
    TVEMOSchedulerStyleTask& style = sub().TaskStyle();
    EXPECT_EQ(StripePixel(task), style.KindColor(Kind::OnEndOfTrack, true));

    // Running does not recolour a card in the normal list. A card whose check box cannot be used
    // takes the running colour instead of the kind's, while its text stays that of an enabled
    // task.
    card->SetCheckEnabled(false);
    EXPECT_EQ(StripePixel(task), style.RunningColor());
    EXPECT_EQ(sub().StyleGetNodeTextColor(card), style.ContentTextColor(true));
    // Freeing a task with a running action cancels the action, as the deletion test shows.
    // Lowering the flag keeps that out of the teardown.
    action->running = false;
}

TEST_F(SchedulerViewTest, MouseAndKeyboardSelectTasks) {
    AddAll({{"a", Kind::OnTime, At(2026, 3, 2, 10, 0)},
            {"b", Kind::OnTime, At(2026, 3, 2, 11, 0)},
            {"c", Kind::OnTime, At(2026, 3, 2, 12, 0)},
            {"d", Kind::OnTime, At(2026, 3, 2, 13, 0)}});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      sub().NodeRect(sub().DisplayNode(1)).center());
    EXPECT_EQ(view->FocusedTask()->Name(), "b");
    // With Shift the selection grows from the clicked card "b": two steps down give "b", "c" and
    // "d".
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view->FocusedTask()->Name(), "d");
    EXPECT_EQ(sub().SelectedCount(), 3u);
    // With Ctrl the click toggles the one card under it, which takes "c" out and leaves "b" and
    // "d". Home without a modifier then drops both and selects "a".
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      sub().NodeRect(sub().DisplayNode(2)).center());
    std::vector<std::string> selected;
    for (TVEMOCardViewItem* node : sub().SelectedNodes())
        selected.push_back(static_cast<TVEMOSchedulerViewItem*>(node)->Task()->Name());
    EXPECT_EQ(selected, (std::vector<std::string>{"b", "d"}));
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(view->FocusedTask()->Name(), "a");
    EXPECT_EQ(sub().SelectedCount(), 1u);
}

TEST_F(SchedulerViewTest, DeletingTwoSelectedCardsFreesBothTasksInOneUpdate) {
    AddAll({{"a", Kind::OnEndOfQueue}, {"b", Kind::OnEndOfQueue}, {"c", Kind::OnEndOfQueue}});
    TSchedulerTask* b = scheduler.Tasks()[1];
    auto* action = static_cast<coretest::TRecordingAction*>(
        b->Actions().Add(coretest::TRecordingAction::Class));
    action->running = true;
    // The listener lives on the stack while the scheduler belongs to the fixture, so it must be
    // removed before the test ends.
    coretest::TCountingListener listener;
    scheduler.Listeners().Add(&listener);
    view->FocusTask(scheduler.Tasks()[0]);
    sub().SetSelected(Card(b), true);
    // Stands in for the question to the user: deletion goes ahead because this answers true.
    view->OnCanDeleteSelected = [] {
        return true;
    };

    const int64_t layouts = sub().ListLayoutCount();
    // The log is shared between actions, so it is emptied to leave just what the deletion writes.
    coretest::ActionLog().clear();
    EXPECT_TRUE(view->DeleteSelected());
    // Two cards go but the list is laid out once, so the deletions are gathered into one update.
    EXPECT_EQ(sub().ListLayoutCount(), layouts + 1);
    // An assertion rather than an expectation, because the lines below index the first task.
    ASSERT_EQ(scheduler.Tasks().Count(), 1u);
    EXPECT_EQ(scheduler.Tasks()[0]->Name(), "c");
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"c"}));
    EXPECT_EQ(view->FocusedTask(), scheduler.Tasks()[0]);
    EXPECT_EQ(coretest::ActionLog(), (std::vector<std::string>{"b:Cancel"})); // stopped
    EXPECT_EQ(listener.changed, 0); // freeing tasks is no change by itself
    scheduler.Listeners().Remove(&listener);
}

TEST_F(SchedulerViewTest, AWarmRepaintConvertsNoColourAndLaysOutNoCard) {
    scheduler.BeginUpdate();
    for (int i = 0; i < 200; ++i)
        Add({"task " + std::to_string(i), static_cast<Kind>(i % 5), kNow + 1 + i});
    scheduler.EndUpdate();
    // The first paint fills the caches. The counters read after it are the baseline for the
    // second.
    view->grab();
    TVEMOSchedulerStyleTask& style = sub().TaskStyle();
    const int64_t tints = style.TintCount();
    const int64_t layouts = sub().NodeLayoutCount();
    const int64_t renders = style.AlarmClockIcon().RenderCount();
    EXPECT_GT(layouts, 0);
    EXPECT_LT(layouts, 20);  // only the cards in view
    clock_->AdvanceBy(1000); // the bottom lines change
    view->grab();
    // Equal counters mean that the second paint reused the tinted colours, the card layouts and
    // the rendered icon, although the time on the cards had moved on.
    EXPECT_EQ(style.TintCount(), tints);
    EXPECT_EQ(sub().NodeLayoutCount(), layouts);
    EXPECT_EQ(style.AlarmClockIcon().RenderCount(), renders);
}

TEST_F(SchedulerViewTest, DestroyingTheViewLeavesTheListeners) {
    Add({"a", Kind::OnEndOfQueue});
    EXPECT_EQ(scheduler.Listeners().Count(), 1u);
    view.reset();
    EXPECT_EQ(scheduler.Listeners().Count(), 0u);
    // Changing a task notifies the remaining listeners. A view still registered would be called
    // after its destruction.
    scheduler.Tasks()[0]->SetName("still fine");
}

} // namespace
