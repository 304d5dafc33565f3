// A windowed player session on a virtual clock in a temporary profile, for the window tests.
#pragma once

#include "player/HostCore.h"
#include "player/PluginLoader.h"
#include "player/window/Desktop.h"
#include "player/window/ElidedLabel.h"
#include "player/window/EventLog.h"
#include "player/window/PlayerProfile.h"
#include "player/window/PlayerSession.h"
#include "player/window/PlayerWindow.h"
#include "player/window/PlaylistTabs.h"
#include "player/window/PowerControl.h"

#include "runtime/base/VirtualClock.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

// A task of the scheduler module due five minutes after the fixture's start (08:05): a fade
// from the player's volume down to 20 % over a minute.
inline constexpr const char* kFadeOutTaskFile = R"(<?xml version="1.0"?>
<scheduler mode="false">
  <tasks>
    <task id="{0A5B7C1D-0000-4000-8000-000000000001}" name="Fade out" enabled="true">
      <event type="0" value="2025-01-06T08:05:00.000" wttf="false" wakeUp="false" />
      <actions>
        <action class="TSchedulerChangeVolumeAction" volume="20" time="60" before="false" />
      </actions>
    </task>
  </tasks>
</scheduler>
)";

// Failures show Qt's strings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Power requests are recorded, never carried out.
class TRecordingPower : public TVEMOPowerControl {
public:
    std::vector<int32_t> kinds;
    bool Carry(int32_t kind, QString&) override {
        kinds.push_back(kind);
        return true;
    }
};

// A desktop with a tray or without, with a notification service or without, that records
// the notifications it is given.
class TFakeDesktop : public TVEMODesktop {
public:
    TFakeDesktop(bool tray, bool service) : tray_(tray), service_(service) {}
    std::vector<QString> notifications; // "title: text"
    bool HasTray() override { return tray_; }
    bool Notify(const QString& title, const QString& text) override {
        if (!service_)
            return false;
        notifications.push_back(title + ": " + text);
        return true;
    }

private:
    bool tray_, service_;
};

// Records the messages that pass the dispatcher with both parameters.
class TMessageRecorder : public TVEMOComObject<IVEMOMessageHook> {
public:
    struct TMessage {
        uint32_t message;
        int32_t param1;
        void* param2;
    };
    std::vector<TMessage> messages;

    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void* param2,
                                    HRESULT*) override {
        messages.push_back({message, param1, param2});
    }
    size_t Count(uint32_t message) const {
        size_t n = 0;
        for (const TMessage& m : messages)
            n += m.message == message ? 1 : 0;
        return n;
    }
};

class TWindowFixture : public ::testing::Test {
protected:
    static constexpr int64_t kStartUtcMs = 1736150400000; // Monday 2025-01-06 08:00:00 UTC

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        clock_ = &InstallVirtualClock(kStartUtcMs);
        // A folder of this process's own: test runs of several builds or worktrees may run
        // at once on one machine.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vemo-window-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        profile_ = pattern;
    }
    void TearDown() override {
        Stop();
        std::error_code error;
        std::filesystem::remove_all(profile_, error);
    }

    void WriteProfileFile(const std::string& name, const std::string& text) {
        std::ofstream(profile_ / name, std::ios::binary) << text;
    }
    void Start(const std::filesystem::path& pluginFolder, bool allowPower = false,
               std::vector<std::filesystem::path> open = {}) {
        TVEMOWindowOptions options;
        options.profile = profile_;
        options.pluginFolder = pluginFolder;
        options.languageFolder = VEMO_TEST_LANG_DIR;
        options.language = "en";
        options.allowPower = allowPower;
        options.open = std::move(open);
        std::unique_ptr<TRecordingPower> power;
        if (allowPower) {
            power = std::make_unique<TRecordingPower>();
            power_ = power.get();
        }
        auto desktop = std::make_unique<TFakeDesktop>(trayOffered_, notificationService_);
        desktop_ = desktop.get();
        session_ = std::make_unique<TVEMOPlayerSession>(options, std::move(power),
                                                        std::move(desktop), errors_);
        recorder_ = MakeComObject<TMessageRecorder>();
        Core().Dispatcher().AddHostHook(recorder_.Get());
        Window().show();
        // Made active at once rather than waiting for the window system (the shortcuts
        // need an active window).
        QApplication::setActiveWindow(&Window());
        ASSERT_TRUE(Window().isActiveWindow());
    }
    void Stop() {
        if (!session_)
            return;
        Core().Dispatcher().RemoveHook(recorder_.Get());
        power_ = nullptr;
        desktop_ = nullptr;
        session_.reset();
    }
    // Moves the clock on, firing every timer on the way, then runs what was queued.
    void Advance(int64_t ms) {
        clock_->AdvanceBy(ms);
        QCoreApplication::processEvents();
    }

    TVEMOHostCore& Core() { return session_->Core(); }
    TVEMOPlayerWindow& Window() { return session_->Window(); }
    TVEMOPlayer& Player() { return Core().Player(); }
    template <class T> T* Find(const char* name) {
        T* found = Window().findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction* Action(const char* name) { return Find<QAction>(name); }
    TVEMOPlaylistTabs* Tabs() { return Find<TVEMOPlaylistTabs>("tabPlaylists"); }
    // Shows the tab and answers the track table, which shows it.
    QTableView* ShowTab(int index) {
        Tabs()->SetCurrent(index);
        return Find<QTableView>("tvPlaylist");
    }
    // The event log's lines, without their times.
    QStringList LogLines() {
        QStringList lines;
        for (const QString& line : Find<TVEMOEventLog>("edEventLog")->toPlainText().split('\n'))
            lines << line.mid(10); // "HH:MM:SS  "
        return lines;
    }
    int LogCount(const QString& text) { return static_cast<int>(LogLines().count(text)); }
    QString StatusText(const char* label) { return Find<TVEMOElidedLabel>(label)->FullText(); }
    HRESULT SendText(const char16_t* name, const std::u16string& text) {
        std::u16string data = text;
        return Core().Dispatcher().Send(Core().Dispatcher().RegisterName(name), 0, data.data());
    }

    TBRXVirtualClock* clock_ = nullptr;
    std::filesystem::path profile_;
    std::ostringstream errors_;
    std::unique_ptr<TVEMOPlayerSession> session_;
    TRecordingPower* power_ = nullptr; // owned by the session
    // The desktop of the next Start.
    bool trayOffered_ = false;
    bool notificationService_ = false;
    TFakeDesktop* desktop_ = nullptr; // owned by the session
    TComPtr<TMessageRecorder> recorder_;
};
