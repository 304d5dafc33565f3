// A host on a virtual clock for the player's tests, with a hook that records messages.
#pragma once

#include "player/HostCore.h"

#include "runtime/base/VirtualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

// Gives a test a complete host whose time moves only when the test advances it, and records the
// messages the host sends as comparable values. SetUp builds clock, profile folder, host and hook
// in that order, and TearDown undoes the host's part in reverse. A test usually makes a playlist,
// acts on the player, advances the clock and compares what Take returns.
struct TRecordedMessage {
    uint32_t message;
    int32_t param1;
    friend bool operator==(const TRecordedMessage&, const TRecordedMessage&) = default;
};

// Lets a failed comparison print messages in readable form.
inline std::ostream& operator<<(std::ostream& out, const TRecordedMessage& m) {
    return out << FormatMessageNumber(m.message) << '(' << m.param1 << ')';
}

// Records every message, or only those of `filter` when it is not empty.
class TRecordingHook : public TVEMOComObject<IVEMOMessageHook> {
public:
    std::vector<TRecordedMessage> messages;
    std::vector<uint32_t> filter;
    std::function<void(uint32_t, int32_t)> onMessage;

    void VEMO_STDCALL HandleMessage(uint32_t message, int32_t param1, void*, HRESULT*) override {
        // The filter limits only what is recorded; onMessage below runs for every message.
        // Recording comes first, so messages the callback causes are listed after their cause.
        if (filter.empty() || std::find(filter.begin(), filter.end(), message) != filter.end())
            messages.push_back({message, param1});
        if (onMessage)
            onMessage(message, param1);
    }
};

class THostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        clock_ = &InstallVirtualClock(1736150400000); // 2025-01-06 08:00 UTC
        // Process id and test name together give each test its own folder.
        profile_ = std::filesystem::temp_directory_path() /
                   ("vemo-player-test-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        core_ = std::make_unique<TVEMOHostCore>(
            TVEMOHostCore::TOptions{profile_, VEMO_TEST_LANG_DIR, "en"});
        hook_ = MakeComObject<TRecordingHook>();
        core_->Dispatcher().AddHostHook(hook_.Get());
    }
    void TearDown() override {
        // The hook is removed while the dispatcher still exists, and the host is gone before its
        // folder is deleted.
        core_->Dispatcher().RemoveHook(hook_.Get());
        hook_.Reset();
        core_.reset();
        std::error_code error;
        // The error code form keeps a failed deletion from throwing.
        std::filesystem::remove_all(profile_, error);
    }

    // A playlist "P" with tracks of the given lengths in seconds, titled T1, T2, ...
    TVEMOPlaylist* MakePlaylist(std::initializer_list<double> lengths,
                                const std::string& name = "P") {
        TVEMOPlaylist* playlist = core_->Playlists().Add(name);
        int n = 0;
        for (double seconds : lengths) {
            ++n;
            // Names count from 1 but Item counts from 0: Item(0) of "P" is P1.mp3, titled PT1.
            playlist->Add(MakeComObject<TVEMOPlaylistItem>(
                name + std::to_string(n) + ".mp3", name + "T" + std::to_string(n), seconds));
        }
        return playlist;
    }
    // The cast cuts off fractions of a millisecond, so 0.0005 would not move the clock.
    void AdvanceSeconds(double seconds) { clock_->AdvanceBy(static_cast<int64_t>(seconds * 1000)); }
    // Empties the record as it returns it, so each call yields only the messages since the last
    // one.
    std::vector<TRecordedMessage> Take() { return std::exchange(hook_->messages, {}); }

    TBRXVirtualClock* clock_ = nullptr;
    std::filesystem::path profile_;
    std::unique_ptr<TVEMOHostCore> core_;
    TComPtr<TRecordingHook> hook_;
};
