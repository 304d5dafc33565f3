// Listing and running task files on the virtual clock with the real core.
#include "TaskFileTool.h"

#include "core/Scheduler.h"
#include "runtime/base/VirtualClock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <vector>

namespace {

using Dates = TBRXDateUtils;

// Keeps the 19 characters up to the seconds and puts a space in place of the T at position 10:
// 2024-03-05T07:08:09 becomes 2024-03-05 07:08:09. TimeOfDayText relies on this fixed layout.
std::string LocalText(TDateTime value) {
    std::string text = Dates::FormatIso(value).substr(0, 19);
    text[10] = ' ';
    return text;
}

// A duration as H:MM:SS, hours not limited to 24.
std::string DurationText(TDateTime value) {
    // 93784 seconds give 93784 / 3600 = 26 hours, 1563 % 60 = 3 minutes and 4 seconds, so the text
    // is 26:03:04.
    const int64_t seconds = Dates::DateTimeToSeconds(value);
    char text[40];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Drops the 10 characters of the date and the space after it. A value that is not finite is
// replaced by 0 first, so that TimeOf and the formatting never see it.
std::string TimeOfDayText(TDateTime value) {
    return LocalText(std::isfinite(value) ? Dates::TimeOf(value) : 0).substr(11);
}

// The s goes on the end of the whole unit, so a unit of two words works too: 1 gives "1 finished
// track", 0 gives "0 finished tracks".
std::string Plural(int64_t n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

// The two kinds that depend on time leave the switch by break and get the wake-up and wait flags
// appended; the other kinds return at once, so these flags are not shown for them.
std::string EventText(const TSchedulerEvent& event) {
    std::string text;
    switch (event.Kind()) {
    case TSchedulerEventKind::OnTime:
        text = "at " + LocalText(event.DateTime());
        break;
    case TSchedulerEventKind::OnEndOfInterval:
        text = "after " + DurationText(event.Interval()) + " from enabling";
        break;
    case TSchedulerEventKind::OnEndOfTrack:
        return "after " + Plural(event.Count(), "finished track");
    case TSchedulerEventKind::OnEndOfQueue:
        return "at the end of the queue";
    case TSchedulerEventKind::OnEndOfPlaylist:
        return "at the end of the playlist";
    // Printing the number keeps a kind without a text here visible in the listing.
    default:
        return "unknown kind " + std::to_string(static_cast<int>(event.Kind()));
    }
    if (event.WakeUp())
        text += ", wakes the computer";
    if (event.WaitForTrackToFinish())
        text += ", waits for the track to finish";
    return text;
}

std::string RecurrenceText(const TSchedulerRecurrence& rule) {
    if (!rule.Enabled())
        return "none";
    const int every = rule.Every();
    switch (rule.EveryKind()) {
    case TSchedulerRecurrenceKind::Daily:
        return "every " + Plural(every, "day");
    case TSchedulerRecurrenceKind::Weekly: {
        std::string text = "every " + Plural(every, "week");
        if (!rule.WeekDays().IsEmpty()) {
            static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
            text += " on";
            // The first day is set off by a space and the later ones by a comma, so a rule for
            // every 2 weeks on two days reads: every 2 weeks on Mon, Wed. An empty day set leaves
            // out the "on" part.
            const char* separator = " ";
            // Positions run from 1 for Monday to 7 for Sunday. The set uses its own day type,
            // hence the conversion before the lookup, while kDays is indexed by the position less
            // one.
            for (int position = 1; position <= 7; ++position)
                if (rule.WeekDays().Contains(Dates::DayOfWeekToWeekDay(position))) {
                    text += separator;
                    text += kDays[position - 1];
                    separator = ", ";
                }
        }
        return text;
    }
    case TSchedulerRecurrenceKind::Monthly:
        // A day of the month that is not above 0 counts as not set and is left out.
        return "every " + Plural(every, "month") +
               (rule.DayOfMonth() > 0 ? " on day " + std::to_string(rule.DayOfMonth()) : "");
    case TSchedulerRecurrenceKind::Yearly:
        return "every " + Plural(every, "year");
    }
    // The switch returns for each kind it names, so only another value gets here.
    return "unknown kind " + std::to_string(static_cast<int>(rule.EveryKind()));
}

std::string WithinDayText(const TSchedulerRecurrenceThroughoutDay& rule) {
    if (!rule.Enabled())
        return "none";
    std::string text;
    switch (rule.Mode()) {
    case TSchedulerThroughoutDayMode::Minutes:
        text = "every " + Plural(rule.Value(), "minute");
        break;
    case TSchedulerThroughoutDayMode::Tracks:
        text = "after every " + Plural(rule.Value(), "finished track");
        break;
    // Breaks instead of returning, so the hours are still shown for an unknown mode.
    default:
        text = "unknown mode " + std::to_string(static_cast<int>(rule.Mode()));
        break;
    }
    // A whole-day rule has no separate end, so its finish time is not printed.
    if (rule.IsWholeDay())
        return text + ", 24 hours from " + TimeOfDayText(rule.StartTime());
    return text + " from " + TimeOfDayText(rule.StartTime()) + " to " +
           TimeOfDayText(rule.FinishTime());
}

// Joins the actions' own descriptions in stored order, for example: pause playback; close the
// player.
std::string ActionsText(const TSchedulerActions& actions) {
    if (actions.IsEmpty())
        return "none";
    std::string text;
    for (const auto& action : actions)
        text += (text.empty() ? "" : "; ") + action->ToString();
    return text;
}

// Tabs and line breaks would break the one-line-per-run form.
std::string OneLine(std::string text) {
    // Replaces character by character, so the length stays the same and a CR LF pair becomes two
    // spaces.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Loads the file, telling `err` why when it does not load whole. A file that loaded with
// losses (text replaced, actions of unknown classes left out) is still used.
bool Load(TScheduler& scheduler, const std::string& fileName, std::ostream& err) {
    using Kind = TSchedulerLoadStatus::Kind;
    TSchedulerLoadStatus status;
    // Loading can fail by an exception or by a status; both end in a message on err and, unless
    // the file is still usable, in false.
    try {
        status = scheduler.LoadFromFile(fileName, TSchedulerBadFile::Ignore);
    } catch (const std::exception& error) {
        err << "vemo-tasks: " << fileName << ": " << error.what() << "\n";
        return false;
    }
    switch (status.kind) {
    case Kind::Loaded:
        return true;
    case Kind::Repaired:
    case Kind::UnknownActions:
        err << "vemo-tasks: " << fileName << ": did not load whole: " << status.description << "\n";
        return true;
    case Kind::Missing:
        err << "vemo-tasks: " << fileName << ": no such file\n";
        return false;
    case Kind::Unreadable:
    case Kind::Refused:
        err << "vemo-tasks: " << fileName << ": cannot read it: " << status.description << "\n";
        return false;
    // Takes every status not named above as a failure, so a status added later is not mistaken for
    // a loaded file.
    default:
        err << "vemo-tasks: " << fileName << ": not a task file: " << status.description << "\n";
        return false;
    }
}

// Keeps the enabled flag each task had in the file: loading disables a task that has nothing
// left to wait for.
class TListing : public TScheduler {
public:
    // Adds one flag per call. ListTasks pairs the flags with the tasks by index, so the calls have
    // to come in the order of the task list.
    void DoTaskLoaded(const TSchedulerTask&, TBRXXMLNode node) override {
        storedEnabled.push_back(node.Attributes().GetValueAsBoolean("enabled", false));
    }
    std::vector<bool> storedEnabled;
};

// Prints every run the moment its actions start.
class TRunPrinter : public TScheduler {
public:
    explicit TRunPrinter(std::ostream& out) : out_(out) {}
    // Answers from the field that RunTasks switches around the track notifications.
    bool IsTrackPlaying() override { return trackPlaying; }
    // Now() is read from the virtual clock, so the stamp is the simulated time. The id and the
    // name go through OneLine, which keeps the line at three columns.
    void DoTaskRun(TSchedulerTask& task) override {
        out_ << Dates::FormatIso(Now()).substr(0, 19) << '\t' << OneLine(task.ID()) << '\t'
             << OneLine(task.Name()) << '\n';
    }
    bool trackPlaying = false;

private:
    std::ostream& out_;
};

// The earliest moment, as UTC milliseconds, at which a task waiting for a moment can run. The
// scheduler keeps each task's moment until the task changes, so this costs nothing per task.
int64_t NextMomentMs(const TScheduler& scheduler) {
    TDateTime moment;
    // With no task waiting for a moment the largest value is returned, which drops out of the
    // std::min in RunTasks.
    if (!scheduler.Tasks().EarliestMoment(moment))
        return std::numeric_limits<int64_t>::max();
    return Dates::LocalDateTimeToUnixMs(moment);
}

} // namespace

int ListTasks(const std::string& fileName, TDateTime at, std::ostream& out, std::ostream& err) {
    // The clock has to stand at the asked time before the file is loaded, since loading works out
    // the next runs and disables tasks with nothing left.
    InstallVirtualClock().SetLocalTime(at);
    TListing scheduler;
    if (!Load(scheduler, fileName, err))
        return 1;
    const std::vector<bool>& stored = scheduler.storedEnabled;
    out << scheduler.Tasks().Count() << (scheduler.Tasks().Count() == 1 ? " task" : " tasks")
        << " at " << LocalText(Now()) << "\n";
    for (size_t i = 0; i < scheduler.Tasks().Count(); ++i) {
        const TSchedulerTask& task = *scheduler.Tasks()[i];
        out << "\n" << task.ID() << "  " << OneLine(task.Name()) << "\n  enabled:    ";
        // The flag from the file decides between yes and no. The task's present flag only tells
        // whether loading then switched it off.
        if (i < stored.size() && stored[i]) {
            const TSchedulerTaskWorkData& work = task.WorkData();
            if (!task.Enabled())
                out << "yes, but nothing is left to wait for";
            else if (work.Kind() == TSchedulerEventKind::OnTime)
                out << "yes, next run " << LocalText(work.Time());
            else if (work.Kind() == TSchedulerEventKind::OnEndOfTrack)
                out << "yes, waits for " << Plural(work.Counter(), "finished track");
            else
                out << "yes";
        } else {
            out << "no";
        }
        out << "\n  event:      " << EventText(task.Event())
            << "\n  recurrence: " << RecurrenceText(task.Recurrence())
            << "\n  within day: " << WithinDayText(task.RecurrenceThroughoutDay())
            << "\n  actions:    " << ActionsText(task.Actions()) << "\n";
    }
    return 0;
}

int RunTasks(const std::string& fileName, const TRunOptions& options, std::ostream& out,
             std::ostream& err) {
    // Installed and set before the scheduler exists, so that the loading and every tick see
    // simulated time.
    TBRXVirtualClock& clock = InstallVirtualClock();
    clock.SetLocalTime(options.from);
    TRunPrinter scheduler(out);
    if (!Load(scheduler, fileName, err))
        return 1;
    const bool tracks = options.trackEverySeconds > 0;
    scheduler.trackPlaying = tracks;
    const int64_t trackMs = options.trackEverySeconds * 1000;
    // The first track ends one full length after the start. Without tracks the largest value keeps
    // the track branch below from ever running.
    int64_t nextTrackMs = tracks ? clock.UtcNowMs() + trackMs : std::numeric_limits<int64_t>::max();
    const int64_t endMs = Dates::LocalDateTimeToUnixMs(options.until);
    // Between moments nothing can happen in a tick (the stand-in actions do nothing on it): the
    // clock leaps to the tick before the first one at or after the next moment, in whole
    // seconds so that the ticks keep their phase.
    while (clock.UtcNowMs() < endMs) {
        const int64_t now = clock.UtcNowMs();
        // The end is among the candidates, so a leap cannot carry the clock past the tick that
        // reaches it.
        const int64_t next = std::min({NextMomentMs(scheduler), nextTrackMs, endMs});
        // A next moment that is already due allows no leap, and the clock takes a plain step of
        // one second.
        if (next > now) {
            // With now at 10000 and next at 13500 this is (3500 + 999) / 1000 = 4. The clock is
            // set to 13000 and the step below brings it to 14000, the first tick not before 13500.
            // With next at 11000 the result is 1 and the clock does not leap.
            const int64_t ticksAhead = (next - now + 999) / 1000; // the tick at or after next
            clock.SetUtcMs(now + (ticksAhead - 1) * 1000);
        }
        clock.AdvanceBy(1000);
        // Comes after the step, so tasks due in this second run before the track changes. A leap
        // stops at nextTrackMs and a track lasts at least one second, so one pass never has to
        // handle two changes.
        if (clock.UtcNowMs() >= nextTrackMs) {
            // No track counts as playing while the finish is reported, and one does again before
            // the start is.
            scheduler.trackPlaying = false;
            scheduler.NotifyTrackFinished();
            scheduler.trackPlaying = true;
            scheduler.NotifyTrackStarted();
            // Counts on from the planned moment and not from the clock, which keeps the changes
            // evenly spaced.
            nextTrackMs += trackMs;
        }
    }
    return 0;
}
