// Events and recurrence rules: setters and their change signals, persistence, assignment,
// next dates and day windows.
#include "CoreTestSupport.h"

#include "core/SchedulerEvent.h"
#include "core/SchedulerRecurrence.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

using namespace coretest;

namespace {

// Checks the stored model of a task: events, recurrence rules and the windows within a day. Many
// tests are tables whose cases name a setter call, an XML element or a start date; the loop
// applies it to a fresh object and compares the value, the saved attributes or the number of
// change signals. SignalCounter hooks into an object's OnChanged for the counting, and
// LoadThenSave takes one element through DataLoad and DataSave. Moments are doubles that count
// days from 30 December 1899 with the time of day as the fraction, so NaN and infinity are
// possible inputs.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Counts the change signals an object delivers.
struct SignalCounter {
    int count = 0;
    // The object keeps the address of this counter, so the counter must live until the last
    // signal. Changes made before this call are not counted, which lets a test prepare its object
    // first.
    void Attach(TSchedulerPersistent& object) {
        object.OnChanged = TSchedulerPersistent::TNotifyEvent::Bind<&SignalCounter::Count>(this);
    }
    void Count(TSchedulerPersistent*) { ++count; }
};

// Loads `xml` (one element) into `object` and answers the element its DataSave writes.
template <class T> std::string LoadThenSave(T& object, const char* xml) {
    TBRXXMLDocument in;
    EXPECT_TRUE(in.LoadFromString(xml).Complete());
    SignalCounter signals;
    // Attached ahead of the load, so that the load's own signals are counted.
    signals.Attach(object);
    object.DataLoad(TBRXXMLNode(in.Native().first_child()));
    // A load is one change at most, delivered as it ends.
    EXPECT_LE(signals.count, 1);
    // A bracket left open would hold back the signals of later setters.
    EXPECT_FALSE(object.IsUpdating());
    TBRXXMLDocument out;
    TBRXXMLNode node = out.Root().Add("e");
    object.DataSave(node);
    return AttributesText(node);
}

} // namespace

// --- events -------------------------------------------------------------------------------

TEST(EventTest, SettersClampAndSwitchKind) {
    // The cases try both ends of the ranges: moments from 0 to kMaxDateTime, intervals from one
    // second to the length of the calendar, counts from 1. NaN goes to the lower end and infinity
    // to the upper.
    struct Case {
        const char* name;
        std::function<void(TSchedulerEvent&)> set;
        TSchedulerEventKind kind;
        // Picks the getter that belongs to the setter under test, so moments, intervals and counts
        // share one table.
        std::function<double(const TSchedulerEvent&)> read;
        double expected;
    };
    const auto dateTime = [](const TSchedulerEvent& e) {
        return e.DateTime();
    };
    const auto interval = [](const TSchedulerEvent& e) {
        return e.Interval();
    };
    // A double holds any 32-bit integer exactly, so the conversion cannot hide a difference.
    const auto count = [](const TSchedulerEvent& e) {
        return double(e.Count());
    };
    const Case cases[] = {
        {"negative moment", [](auto& e) { e.SetDateTime(-5); }, TSchedulerEventKind::OnTime,
         dateTime, 0},
        {"NaN moment", [](auto& e) { e.SetDateTime(kNaN); }, TSchedulerEventKind::OnTime, dateTime,
         0},
        {"infinite moment", [](auto& e) { e.SetDateTime(kInf); }, TSchedulerEventKind::OnTime,
         dateTime, TBRXDateUtils::kMaxDateTime},
        {"tiny interval", [](auto& e) { e.SetInterval(0.0000001); },
         TSchedulerEventKind::OnEndOfInterval, interval, kOneSecond},
        {"negative interval", [](auto& e) { e.SetInterval(-1); },
         TSchedulerEventKind::OnEndOfInterval, interval, kOneSecond},
        {"NaN interval", [](auto& e) { e.SetInterval(kNaN); }, TSchedulerEventKind::OnEndOfInterval,
         interval, kOneSecond},
        {"infinite interval", [](auto& e) { e.SetInterval(kInf); },
         TSchedulerEventKind::OnEndOfInterval, interval,
         TBRXDateUtils::kMaxDateTime - TBRXDateUtils::kMinDateTime},
        {"zero count", [](auto& e) { e.SetCount(0); }, TSchedulerEventKind::OnEndOfTrack, count, 1},
        {"lowest count", [](auto& e) { e.SetCount(INT_MIN); }, TSchedulerEventKind::OnEndOfTrack,
         count, 1},
        {"count", [](auto& e) { e.SetCount(7); }, TSchedulerEventKind::OnEndOfTrack, count, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSchedulerEvent event;
        // A new event is OnTime, so a switch to that kind would go unseen. OnEndOfQueue is a kind
        // that none of the setters here choose.
        event.SetKind(TSchedulerEventKind::OnEndOfQueue);
        c.set(event);
        EXPECT_EQ(event.Kind(), c.kind);
        EXPECT_EQ(c.read(event), c.expected);
    }
}

// A setter signals when it changes its value or the kind. Moments are compared to the millisecond,
// so 0.4 of one is no change, while an interval longer by a whole day is, although its time of day
// is equal.
TEST(EventTest, SettersSignalOnlyWhatTheyChange) {
    struct Case {
        const char* name;
        std::function<void(TSchedulerEvent&)> prepare;
        std::function<void(TSchedulerEvent&)> act;
        int signals;
    };
    const TDateTime moment = At(2026, 3, 2, 8, 0);
    const Case cases[] = {
        {"count on another kind switches the kind",
         [](auto& e) {
             e.SetCount(5);
             // The count of 5 stays in memory, so setting it again changes nothing but the kind,
             // and that alone is worth a signal.
             e.SetKind(TSchedulerEventKind::OnTime);
         },
         [](auto& e) { e.SetCount(5); }, 1},
        {"same count again", [](auto& e) { e.SetCount(5); }, [](auto& e) { e.SetCount(5); }, 0},
        {"same moment to the millisecond", [&](auto& e) { e.SetDateTime(moment); },
         [&](auto& e) { e.SetDateTime(moment + 0.4 * kOneMillisecond); }, 0},
        {"same moment on another kind",
         [&](auto& e) {
             e.SetDateTime(moment);
             // Moves the event to another kind while the moment is kept, so that the act switches
             // the kind back.
             e.SetCount(2);
         },
         [&](auto& e) { e.SetDateTime(moment); }, 1},
        {"same interval", [](auto& e) { e.SetInterval(5 * kOneMinute); },
         [](auto& e) { e.SetInterval(5 * kOneMinute); }, 0},
        {"interval a day longer", [](auto& e) { e.SetInterval(5 * kOneMinute); },
         [](auto& e) { e.SetInterval(1 + 5 * kOneMinute); }, 1},
        {"same kind", [](auto&) {}, [](auto& e) { e.SetKind(TSchedulerEventKind::OnTime); }, 0},
        {"unknown kind", [](auto&) {}, [](auto& e) { e.SetKind(TSchedulerEventKind(9)); }, 1},
        {"same wake-up", [](auto&) {}, [](auto& e) { e.SetWakeUp(false); }, 0},
        {"wake-up", [](auto&) {}, [](auto& e) { e.SetWakeUp(true); }, 1},
        {"reset always signals", [](auto&) {}, [](auto& e) { e.Reset(); }, 1},
        {"plain fields signal nothing", [](auto&) {},
         [](auto& e) {
             e.SetWaitForTrackToFinish(true);
             e.SetLastActionTime(3);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSchedulerEvent event;
        c.prepare(event);
        // Attached after the preparation, whose own changes must not count.
        SignalCounter signals;
        signals.Attach(event);
        c.act(event);
        EXPECT_EQ(signals.count, c.signals);
    }
}

TEST(EventTest, SetDateTimeClearsLastActionTimeAndReferenceTimeTakesTheLater) {
    TSchedulerEvent event;
    event.SetDateTime(At(2026, 3, 2, 8, 0));
    event.SetLastActionTime(At(2026, 3, 5, 8, 0));
    // The last run on 5 March is later than the moment on 2 March and wins.
    EXPECT_EQ(event.ReferenceTime(), At(2026, 3, 5, 8, 0));
    // A NaN must not win the comparison; the moment is used instead.
    event.SetLastActionTime(kNaN);
    EXPECT_EQ(event.ReferenceTime(), At(2026, 3, 2, 8, 0));
    event.SetLastActionTime(At(2026, 3, 5, 8, 0));
    // A different moment makes the last run meaningless, so it goes back to 0 even though it is
    // the later of the two.
    event.SetDateTime(At(2026, 3, 1, 8, 0));
    EXPECT_EQ(event.LastActionTime(), 0);
    event.SetWakeUp(true);
    event.SetWaitForTrackToFinish(true);
    // Brings the two options back to false as well as the kind and the moment.
    event.Reset();
    EXPECT_EQ(event.Kind(), TSchedulerEventKind::OnTime);
    EXPECT_EQ(event.DateTime(), 0);
    EXPECT_FALSE(event.WakeUp());
    EXPECT_FALSE(event.WaitForTrackToFinish());
}

// Kinds 0 and 1 save a value and the options, kind 2 a value, and the others just their type. The
// type has to fit a byte: 7 is kept, while 300 and -1 both become 255. A last run of 0 is left
// out, but NaN is written. Moments may also come as day numbers: 46083 is 2 March 2026, and the
// half makes it noon.
TEST(EventTest, LoadsDefaultsAndClampsThenSavesByKind) {
    struct Case {
        const char* xml;
        const char* saved;
    };
    const Case cases[] = {
        {"<event/>", "type=0 value=1899-12-30T00:00:00.000 wttf=false wakeUp=false"},
        {"<event type='2'/>", "type=2 value=1"},
        {"<event type='2' value='-4'/>", "type=2 value=1"},
        {"<event type='2' value='99999999999'/>", "type=2 value=2147483647"},
        {"<event type='1' value='2'/>", "type=1 value=2 wttf=false wakeUp=false"},
        {"<event type='1' value='0.0000001'/>",
         "type=1 value=1.1574074074074073e-05 wttf=false wakeUp=false"},
        {"<event type='1' value='NaN' wttf='yes'/>",
         "type=1 value=1.1574074074074073e-05 wttf=true wakeUp=false"},
        {"<event type='0' value='2026-03-02T08:00:00.000' lastActionTime='2026-03-03T08:00:00.000' "
         "wakeUp='-1' wttf='TRUE'/>",
         "type=0 value=2026-03-02T08:00:00.000 lastActionTime=2026-03-03T08:00:00.000 wttf=true "
         "wakeUp=true"},
        {"<event value='46083.5'/>",
         "type=0 value=2026-03-02T12:00:00.000 wttf=false wakeUp=false"},
        {"<event value='-3' lastActionTime='0'/>",
         "type=0 value=1899-12-30T00:00:00.000 wttf=false wakeUp=false"},
        {"<event value='soon' lastActionTime='NaN'/>",
         "type=0 value=1899-12-30T00:00:00.000 lastActionTime=NaN wttf=false wakeUp=false"},
        {"<event type='abc' value='inf'/>",
         "type=0 value=9999-12-31T23:59:59.999 wttf=false wakeUp=false"},
        {"<event type='3' value='5' wakeUp='true'/>", "type=3"},
        {"<event type='4'/>", "type=4"},
        {"<event type='7' value='1'/>", "type=7"},
        {"<event type='300'/>", "type=255"},
        {"<event type='-1'/>", "type=255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A fresh event for each case, so that attributes absent from the XML show the defaults
        // and not leftovers.
        TSchedulerEvent event;
        EXPECT_EQ(LoadThenSave(event, c.xml), c.saved);
        // What was saved loads back to the same text.
        TSchedulerEvent again;
        // The second trip feeds the saved element to a new event. A value that lost digits on
        // writing, such as the one-second interval 1.1574074074074073e-05, would give another text
        // here.
        TBRXXMLDocument doc;
        TBRXXMLNode node = doc.Root().Add("event");
        event.DataSave(node);
        again.DataLoad(node);
        TBRXXMLDocument out;
        TBRXXMLNode saved = out.Root().Add("e");
        again.DataSave(saved);
        EXPECT_EQ(AttributesText(saved), c.saved);
    }
}

// Kind 3 stores no options, so a load has nothing to set them from and leaves them alone. A later
// switch back to a timed kind finds them as they were.
TEST(EventTest, KindsWithoutOptionsKeepTheOptionsInMemory) {
    TSchedulerEvent event;
    // Both are set to the opposite of their defaults, so a reset during the load would show.
    event.SetWakeUp(true);
    event.SetWaitForTrackToFinish(true);
    LoadThenSave(event, "<event type='3'/>");
    EXPECT_TRUE(event.WakeUp());
    EXPECT_TRUE(event.WaitForTrackToFinish());
}

// --- assignment and the update bracket -----------------------------------------------------

namespace {
// Adds nothing to its parent but a name, to show that assignment wants the same class and not
// merely a compatible one.
class TDerivedEvent : public TSchedulerEvent {
public:
    const char* ClassName() const override { return "TDerivedEvent"; }
};
} // namespace

// Onto an event of another kind, and onto one with the same moment: the copy forgets the last
// run either way.
TEST(AssignTest, CopiesWhatIsStoredAndNothingElse) {
    TSchedulerEvent source;
    source.SetDateTime(At(2026, 3, 2, 8, 0));
    source.SetWakeUp(true);
    for (const bool sameMoment : {false, true}) {
        SCOPED_TRACE(sameMoment);
        TSchedulerEvent target;
        // Makes the target a track-counting event, so the first pass has to switch its kind.
        target.SetCount(4);
        if (sameMoment)
            target.SetDateTime(source.DateTime());
        // Comes after SetDateTime, which would clear it. In the second pass the moment is the same
        // already, so the copy cannot rely on a change of moment to forget the last run.
        target.SetLastActionTime(At(2026, 1, 1));
        target.Assign(source);
        EXPECT_EQ(target.Kind(), TSchedulerEventKind::OnTime);
        EXPECT_EQ(target.DateTime(), At(2026, 3, 2, 8, 0));
        EXPECT_TRUE(target.WakeUp());
        EXPECT_EQ(target.LastActionTime(), 0);
        EXPECT_EQ(target.Count(), 4); // not stored for this kind
    }
}

// The classes are compared by name in both directions. The message gives the target first and the
// source second.
TEST(AssignTest, RefusesOtherClassesAndSubclassesLeavingTheTargetAlone) {
    TSchedulerEvent event;
    event.SetCount(3);
    TSchedulerRecurrence recurrence;
    recurrence.SetEvery(6);
    TDerivedEvent derived;
    struct Case {
        // References to the common base, so events and rules can be paired with each other.
        TSchedulerPersistent& target;
        const TSchedulerPersistent& source;
        const char* message;
    };
    const Case cases[] = {
        {recurrence, event, "TSchedulerRecurrence <> TSchedulerEvent"},
        {event, recurrence, "TSchedulerEvent <> TSchedulerRecurrence"},
        {event, derived, "TSchedulerEvent <> TDerivedEvent"},
        {derived, event, "TDerivedEvent <> TSchedulerEvent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.target.Assign(c.source);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The refusal comes before anything is written, so the values set at the top are still there.
    EXPECT_EQ(event.Count(), 3);
    EXPECT_EQ(recurrence.Every(), 6);
}

// Brackets nest by depth. Three setters change the rule at depths 1 and 2; the first EndUpdate
// goes back to depth 1 and stays silent, and the second delivers a single signal for them
// together.
TEST(AssignTest, UpdateBracketDeliversOneSignalAtTheOutermostEnd) {
    TSchedulerRecurrence rule;
    SignalCounter signals;
    signals.Attach(rule);
    rule.BeginUpdate();
    rule.SetEnabled(true);
    rule.BeginUpdate();
    rule.SetEvery(2);
    rule.SetEveryKind(TSchedulerRecurrenceKind::Weekly);
    rule.EndUpdate();
    EXPECT_EQ(signals.count, 0);
    rule.EndUpdate();
    EXPECT_EQ(signals.count, 1);
    rule.BeginUpdate();
    rule.EndUpdate();
    EXPECT_EQ(signals.count, 1); // nothing changed inside
}

// --- recurrence rules ----------------------------------------------------------------------

TEST(RecurrenceTest, SettersSignalAndClamp) {
    TSchedulerRecurrence rule;
    EXPECT_EQ(rule.Every(), 1);
    SignalCounter signals;
    signals.Attach(rule);
    rule.SetEvery(1); // the same value still signals
    rule.SetEvery(-5);
    EXPECT_EQ(rule.Every(), 1);
    rule.SetEnabled(false);
    rule.SetEveryKind(TSchedulerRecurrenceKind::Daily);
    rule.SetWeekDays({});
    // Both come from SetEvery. The three calls after it set what the rule has already and stay
    // silent.
    EXPECT_EQ(signals.count, 2);
    // Bits 0 and 3 are Monday and Thursday.
    rule.SetWeekDays(TWeekDaysHelper::FromInteger(0b1001));
    // Clamped to between 0 and 31. The day of month changes without a signal, so the third signal
    // below is that of the week days.
    rule.SetDayOfMonth(45);
    EXPECT_EQ(rule.DayOfMonth(), 31);
    rule.SetDayOfMonth(-2);
    EXPECT_EQ(rule.DayOfMonth(), 0);
    EXPECT_EQ(signals.count, 3);

    TSchedulerRecurrenceThroughoutDay day;
    // A new object holds 0, which is below the lowest value its setter and its load let through.
    EXPECT_EQ(day.Value(), 0);
    signals.count = 0;
    signals.Attach(day);
    day.SetValue(0);
    EXPECT_EQ(day.Value(), 1);
    day.SetValue(1);
    day.SetStartTime(0);
    day.SetStartTime(kNaN);
    day.SetStartTime(kNaN); // NaN always differs
    day.SetFinishTime(0.25);
    day.SetMode(TSchedulerThroughoutDayMode::Tracks);
    day.SetEnabled(true);
    EXPECT_EQ(signals.count, 5);
}

// Numbers too large for an integer stop at its limit, text and the exponent form 1e3 give the
// default, and weekDays keeps its seven lowest bits, so 255 becomes 127. XML names are
// case-sensitive, which makes the spelling dayOfmonth part of the stored format.
TEST(RecurrenceTest, LoadsDefaultsAndBadValuesThenSaves) {
    struct Case {
        const char* xml;
        const char* saved;
    };
    const Case cases[] = {
        {"<r/>", "type=0 every=1 dayOfmonth=0 weekDays=0 enabled=false"},
        {"<r type='1' every='3' dayOfmonth='31' weekDays='9' enabled='true'/>",
         "type=1 every=3 dayOfmonth=31 weekDays=9 enabled=true"},
        {"<r type='9' every='-4' dayOfmonth='45' weekDays='255' enabled='maybe'/>",
         "type=9 every=1 dayOfmonth=31 weekDays=127 enabled=false"},
        {"<r type='1e3' every='x' dayOfmonth='-3' weekDays='NaN'/>",
         "type=0 every=1 dayOfmonth=0 weekDays=0 enabled=false"},
        {"<r type='1000' every='99999999999999'/>",
         "type=255 every=2147483647 dayOfmonth=0 weekDays=0 enabled=false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TSchedulerRecurrence rule;
        EXPECT_EQ(LoadThenSave(rule, c.xml), c.saved);
    }
    // The two times are kept just as they were read, NaN and infinity included; 1e999 is beyond a
    // double and becomes inf. They are reduced to a time of day later, when a window is worked
    // out.
    const Case dayCases[] = {
        {"<d/>", "enabled=false mode=0 startTime=0 finishTime=0 value=1"},
        {"<d enabled='1' mode='1' startTime='0.9166666666666666' finishTime='0.0729166' "
         "value='30'/>",
         "enabled=true mode=1 startTime=0.9166666666666666 finishTime=0.0729166 value=30"},
        {"<d mode='5' startTime='NaN' finishTime='-inf' value='-7'/>",
         "enabled=false mode=5 startTime=NaN finishTime=-inf value=1"},
        {"<d mode='-1' startTime='1e999' value='abc'/>",
         "enabled=false mode=255 startTime=inf finishTime=0 value=1"},
    };
    for (const Case& c : dayCases) {
        SCOPED_TRACE(c.xml);
        TSchedulerRecurrenceThroughoutDay day;
        EXPECT_EQ(LoadThenSave(day, c.xml), c.saved);
    }
}

// A weekly rule with days first looks for a later chosen day in the same week. If there is none,
// it goes to the week that many weeks on and takes the first chosen day there. From Thursday 5
// March, by 2 with Monday and Thursday, it goes back to Monday 2 March and adds 14 days, which
// gives 16 March.
TEST(RecurrenceTest, NextDateByKind) {
    using K = TSchedulerRecurrenceKind;
    // Bit 0 is Monday and bit 6 Sunday, so Sunday closes the week: from Saturday 7 March it is the
    // next day, in the same week.
    const int mon = 1 << 0, thu = 1 << 3, fri = 1 << 4, sun = 1 << 6;
    // A step that leaves the calendar stops at its last moment instead of overflowing.
    const TDateTime end = TBRXDateUtils::kMaxDateTime;
    struct Case {
        const char* name;
        K kind;
        int every;
        // With no day chosen, a weekly rule moves on by whole weeks and keeps the weekday.
        int weekDays;
        // 0 takes the day from the date passed in. A day the month does not have becomes its last
        // one: 31 gives 28 February in 2026 and 29 in 2024.
        int dayOfMonth;
        TDateTime from;
        // 0 is the answer for an unknown kind or a moment that is not finite.
        TDateTime expected;
    };
    const Case cases[] = {
        {"daily by 3 over a month end", K::Daily, 3, 0, 0, At(2026, 1, 30, 8), At(2026, 2, 2, 8)},
        {"daily over a year end", K::Daily, 1, 0, 0, At(2026, 12, 31, 23, 59, 59),
         At(2027, 1, 1, 23, 59, 59)},
        {"weekly by 2, no days", K::Weekly, 2, 0, 0, At(2026, 3, 4, 7), At(2026, 3, 18, 7)},
        {"Monday to Thursday of the same week", K::Weekly, 2, mon | thu, 0, At(2026, 3, 2, 8),
         At(2026, 3, 5, 8)},
        {"Thursday to Monday two weeks on", K::Weekly, 2, mon | thu, 0, At(2026, 3, 5, 8),
         At(2026, 3, 16, 8)},
        {"Saturday to the Sunday of the same week", K::Weekly, 1, sun, 0, At(2026, 3, 7, 6),
         At(2026, 3, 8, 6)},
        {"Sunday to the next Sunday", K::Weekly, 1, sun, 0, At(2026, 3, 8, 6), At(2026, 3, 15, 6)},
        {"Wednesday to Monday three weeks on", K::Weekly, 3, mon, 0, At(2026, 3, 4, 6),
         At(2026, 3, 23, 6)},
        {"Friday before a year end", K::Weekly, 1, mon | fri, 0, At(2026, 12, 25, 9),
         At(2026, 12, 28, 9)},
        {"Wednesday into the new year", K::Weekly, 1, mon, 0, At(2026, 12, 30, 9),
         At(2027, 1, 4, 9)},
        {"31st to February's end", K::Monthly, 1, 0, 31, At(2026, 1, 31, 7), At(2026, 2, 28, 7)},
        {"February's end back to the 31st", K::Monthly, 1, 0, 31, At(2026, 2, 28, 7),
         At(2026, 3, 31, 7)},
        {"31st to the 30th", K::Monthly, 1, 0, 31, At(2026, 3, 31, 7), At(2026, 4, 30, 7)},
        {"31st in a leap year", K::Monthly, 1, 0, 31, At(2024, 1, 31, 7), At(2024, 2, 29, 7)},
        {"day taken from the date", K::Monthly, 1, 0, 0, At(2026, 1, 31, 7), At(2026, 2, 28, 7)},
        {"monthly by 13", K::Monthly, 13, 0, 0, At(2026, 1, 15, 7), At(2027, 2, 15, 7)},
        {"29 February to 28 February", K::Yearly, 1, 0, 29, At(2024, 2, 29, 6), At(2025, 2, 28, 6)},
        {"28 February back to 29", K::Yearly, 1, 0, 29, At(2027, 2, 28, 6), At(2028, 2, 29, 6)},
        {"yearly by 4 from 29 February", K::Yearly, 4, 0, 0, At(2024, 2, 29, 6),
         At(2028, 2, 29, 6)},
        {"huge daily step", K::Daily, INT_MAX, 0, 0, At(2026, 3, 2, 8), end},
        {"huge weekly step", K::Weekly, INT_MAX, 0, 0, At(2026, 3, 2, 8), end},
        {"huge weekly step with days", K::Weekly, INT_MAX, mon, 0, At(2026, 3, 4, 8), end},
        {"huge monthly step", K::Monthly, INT_MAX, 0, 0, At(2026, 3, 2, 8), end},
        {"huge yearly step", K::Yearly, INT_MAX, 0, 0, At(2026, 3, 2, 8), end},
        {"unknown kind", K(4), 1, 0, 0, At(2026, 3, 2, 8), 0},
        {"NaN moment", K::Daily, 1, 0, 0, kNaN, 0},
        {"infinite moment", K::Monthly, 1, 0, 0, kInf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSchedulerRecurrence rule;
        rule.SetEveryKind(c.kind);
        rule.SetEvery(c.every);
        rule.SetWeekDays(TWeekDaysHelper::FromInteger(c.weekDays));
        rule.SetDayOfMonth(c.dayOfMonth);
        const TDateTime next = rule.NextDate(c.from);
        // Adding days to a fraction can change its last bits, so equality to the millisecond is
        // enough; exact equality counts as well.
        EXPECT_TRUE(TBRXDateUtils::SameMillisecond(next, c.expected) || next == c.expected)
            << Iso(next) << " instead of " << Iso(c.expected);
    }
}

// NextDate writes to the rule: the first call stores the day of the date it is given. Later calls
// go by that day and not by the shortened date.
TEST(RecurrenceTest, DayOfMonthIsRememberedOverShortMonths) {
    TSchedulerRecurrence rule;
    rule.SetEveryKind(TSchedulerRecurrenceKind::Monthly);
    TDateTime d = At(2026, 1, 31, 7);
    std::vector<std::string> dates;
    // Each result is the next input. Without the stored 31, the 28 of February would carry on as
    // 28 March.
    for (int i = 0; i < 6; ++i)
        dates.push_back(Iso(d = rule.NextDate(d)).substr(0, 10));
    EXPECT_EQ(rule.DayOfMonth(), 31);
    EXPECT_EQ(dates, (std::vector<std::string>{"2026-02-28", "2026-03-31", "2026-04-30",
                                               "2026-05-31", "2026-06-30", "2026-07-31"}));

    TSchedulerRecurrence yearly;
    yearly.SetEveryKind(TSchedulerRecurrenceKind::Yearly);
    d = At(2024, 2, 29, 6);
    dates.clear();
    // The same holds for years: the stored 29 comes back in 2028, the next leap year.
    for (int i = 0; i < 4; ++i)
        dates.push_back(Iso(d = yearly.NextDate(d)).substr(0, 10));
    EXPECT_EQ(dates,
              (std::vector<std::string>{"2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}));
}

// Every month from 1900 to 2200 against std::chrono's own month-end arithmetic.
TEST(RecurrenceTest, MonthlyAgreesWithTheCalendarForThreeCenturies) {
    using namespace std::chrono;
    // 29, 30 and 31 are the days a short month can cut off; 1, 15 and 28 occur in each month and
    // must come through unchanged.
    for (int dayOfMonth : {1, 15, 28, 29, 30, 31}) {
        TSchedulerRecurrence rule;
        rule.SetEveryKind(TSchedulerRecurrenceKind::Monthly);
        rule.SetDayOfMonth(dayOfMonth);
        // The start is in January, which has all of these days, so the first input is not a
        // shortened one.
        TDateTime d = At(1900, 1, std::min(dayOfMonth, 31), 12, 30);
        // The month counter and the rule advance together, 3600 steps from January 1900 to January
        // 2200.
        for (year_month ym = 1900y / January; ym < 2200y / January;) {
            ym += months{1};
            d = rule.NextDate(d);
            // The calendar supplies the length of the month, leap years included, so the check
            // does not depend on the code under test.
            const unsigned last = static_cast<unsigned>((ym / std::chrono::last).day());
            const year_month_day expected{ym / day{std::min<unsigned>(dayOfMonth, last)}};
            // The day number counted from 30 December 1899, plus 12:30 as a fraction of a day,
            // 12.5 / 24.
            const TDateTime want =
                static_cast<double>(
                    (sys_days{expected} - sys_days{1899y / December / 30}).count()) +
                12.5 / 24;
            // Stops at the first mismatch, because the dates after it are built on the wrong one.
            ASSERT_TRUE(TBRXDateUtils::SameMillisecond(d, want))
                << dayOfMonth << ": " << Iso(d) << " instead of " << Iso(want);
        }
    }
}

TEST(RecurrenceTest, NextDateTakesTheDayOfMonthOnlyWhenUnset) {
    TSchedulerRecurrence rule;
    rule.SetEveryKind(TSchedulerRecurrenceKind::Monthly);
    // Called for its side effect: the day was 0 and is now taken from the date.
    rule.NextDate(At(2026, 3, 17));
    EXPECT_EQ(rule.DayOfMonth(), 17);
    // The day is set by now, so the 5 of this date is ignored.
    rule.NextDate(At(2026, 3, 5));
    EXPECT_EQ(rule.DayOfMonth(), 17);
}

// Windows in exact milliseconds: both ends inside, except the end of a whole day, which is the
// next day's start. Bounds that differ only below a millisecond are the same time of day.
TEST(RecurrenceTest, DayWindows) {
    struct Case {
        // Just the time of day counts. 3 + 8 h is 8:00, and -1 + 9 h, which is -0.625, is read as
        // 9:00 because the fraction is counted up from the day below. NaN is taken as midnight.
        double start, finish;
        // A finish before the start lies on the next day: 22:00 to 6:00 on 1 March ends on 2
        // March. Equal times make a whole day, and so do 0 and 1, which are both midnight.
        TDateTime windowStart, windowFinish;
        bool finishInside;
    };
    // In the third case the two bounds differ by about 0.0003 milliseconds, which makes them equal
    // and the window a whole day.
    const double h = kOneHour;
    const Case cases[] = {
        {22 * h, 6 * h, At(2026, 3, 1, 22), At(2026, 3, 2, 6), true},
        {8 * h, 8 * h, At(2026, 3, 1, 8), At(2026, 3, 2, 8), false},
        {1.0 / 3, 0.33333333333, At(2026, 3, 1, 8), At(2026, 3, 2, 8), false},
        {0, 1, At(2026, 3, 1), At(2026, 3, 2), false},
        {8 * h, 11.75 * h, At(2026, 3, 1, 8), At(2026, 3, 1, 11, 45), true},
        {3 + 8 * h, -1 + 9 * h, At(2026, 3, 1, 8), At(2026, 3, 1, 9), true},
        {kNaN, 6 * h, At(2026, 3, 1), At(2026, 3, 1, 6), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Iso(c.windowStart) + " " + Iso(c.windowFinish));
        TSchedulerRecurrenceThroughoutDay day;
        day.SetStartTime(c.start);
        day.SetFinishTime(c.finish);
        // The argument is the start of the day in milliseconds, and the window is placed relative
        // to it.
        const TSchedulerDayWindow w =
            day.WindowOn(TBRXDateUtils::DateTimeToMilliseconds(At(2026, 3, 1)));
        EXPECT_EQ(w.start, TBRXDateUtils::DateTimeToMilliseconds(c.windowStart));
        EXPECT_EQ(w.finish, TBRXDateUtils::DateTimeToMilliseconds(c.windowFinish));
        // In these cases the end is left out exactly when the window is a whole day.
        EXPECT_EQ(day.IsWholeDay(), !c.finishInside);
        EXPECT_TRUE(w.Contains(w.start));
        // If a whole day held its end, that moment would belong to two days at once, as the next
        // one starts there.
        EXPECT_EQ(w.Contains(w.finish), c.finishInside);
        // One millisecond is the smallest step at this resolution, so these are the nearest
        // moments outside.
        EXPECT_FALSE(w.Contains(w.start - 1));
        EXPECT_FALSE(w.Contains(w.finish + 1));
    }
}
