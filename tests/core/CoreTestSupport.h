// Shared helpers of the core tests: time zone and virtual clock, test action classes, a
// recording listener and XML snippets.
#pragma once

#include "core/Scheduler.h"
#include "core/SchedulerAction.h"
#include "core/SchedulerTask.h"
#include "runtime/base/DateUtils.h"
#include "runtime/base/VirtualClock.h"
#include "runtime/base/Xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace coretest {

// Central European time with its daylight-saving rules, spelled out so no zone data is needed.
inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

inline void SetTimeZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return TBRXDateUtils::EncodeDateTime({year, month, day, hour, minute, second, 0});
}

inline std::string Iso(TDateTime value) {
    return TBRXDateUtils::FormatIso(value).substr(0, 19);
}

// Equal to the millisecond, with both moments shown when not.
inline ::testing::AssertionResult SameMoment(TDateTime actual, TDateTime expected) {
    if (TBRXDateUtils::SameMillisecond(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << TBRXDateUtils::FormatIso(actual) << " instead of "
                                         << TBRXDateUtils::FormatIso(expected);
}

// Everything the test actions were told, in order, as "<task name>:<call>".
inline std::vector<std::string>& ActionLog() {
    static std::vector<std::string> log;
    return log;
}

// Records every hook; IsRunning follows `running`, and Execute can be made to start running.
class TRecordingAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }

    void BeforeExecute() override { Log("BeforeExecute"); }
    void Execute() override {
        Log("Execute");
        if (runsOn)
            running = true;
    }
    void LastTrackStarted() override { Log("LastTrackStarted"); }
    void Tick(TDateTime) override { ++ticks; }
    bool UsesTick() const override { return true; }
    void Scheduled() override { Log("Scheduled"); }
    void Cancel() override {
        Log("Cancel");
        running = false;
    }
    bool IsRunning() const override { return running; }

    // A stored setting, so copies can be told apart.
    void DataLoad(TBRXXMLNode node) override {
        setting = node.Attributes().GetValueAsInteger("setting", 0);
    }
    void DataSave(TBRXXMLNode node) const override {
        node.Attributes().SetValueAsInteger("setting", setting);
    }

    bool runsOn = false; // Execute leaves the action running
    bool running = false;
    int ticks = 0;
    int setting = 0;

private:
    void Log(const char* call);
};

// A group whose members exclude each other, like the playback or shutdown actions.
class TGroupAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
};
class TSchedulerGroupAAction : public TGroupAction {
public:
    static const TSchedulerActionClass Class;
    using TGroupAction::TGroupAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override { ActionLog().push_back("GroupA"); }
};
class TSchedulerGroupBAction : public TGroupAction {
public:
    static const TSchedulerActionClass Class;
    using TGroupAction::TGroupAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override { ActionLog().push_back("GroupB"); }
};
// Goes with anything, itself included, like the volume action.
class TSchedulerFreeAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override { ActionLog().push_back("Free"); }
};
// Refuses everything after it; only the actions present are asked, so it can join any list.
class TSchedulerPickyAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override {}
};
// Raises from Execute.
class TSchedulerFailingAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override { throw EBRXError("action failed"); }
};

// Registers the test classes once per test program, in a fixed order.
void RegisterTestActions();

// Counts notifications; optionally records them into the action log too.
class TCountingListener : public ISchedulerListener {
public:
    explicit TCountingListener(std::string name = {}) : name_(std::move(name)) {}
    void NotifyChanged() override {
        ++changed;
        if (!name_.empty())
            ActionLog().push_back(name_ + ":NotifyChanged");
    }
    void NotifyTime(TDateTime) override {
        ++times;
        if (!name_.empty())
            ActionLog().push_back(name_ + ":NotifyTime");
    }
    int changed = 0;
    int times = 0;

private:
    std::string name_;
};

// A scheduler whose current track is whatever the test says.
class TTestScheduler : public TScheduler {
public:
    bool IsTrackPlaying() override { return trackPlaying; }
    bool trackPlaying = false;
};

// A fresh virtual clock in the given zone standing at a local time, for every test.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTimeZone(TimeZone());
        clock_ = &InstallVirtualClock();
        clock_->SetLocalTime(At(2026, 3, 2, 9, 0)); // a Monday
        ActionLog().clear();
        RegisterTestActions();
    }
    virtual const char* TimeZone() const { return "UTC"; }

    void SetNow(TDateTime local) { clock_->SetLocalTime(local); }
    // Moves the clock on, firing the scheduler's tick once a second on the way.
    void AdvanceSeconds(int64_t seconds) { clock_->AdvanceBy(seconds * 1000); }
    int64_t Utc(TDateTime local) const { return TBRXDateUtils::LocalDateTimeToUnixMs(local); }

    TBRXVirtualClock* clock_ = nullptr;
};

// The attributes of `node` as `name=value` pairs separated by spaces, in document order.
inline std::string AttributesText(TBRXXMLNode node) {
    std::string text;
    for (pugi::xml_attribute a = node.Native().first_attribute(); a; a = a.next_attribute()) {
        if (!text.empty())
            text += ' ';
        text += std::string(a.name()) + "=" + a.value();
    }
    return text;
}

} // namespace coretest
