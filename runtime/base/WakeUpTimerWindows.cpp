// Windows wake-up device: one manual-reset waitable timer set with resume from power saving.
#include "WakeUpTimer.h"

#include "Notices.h"

#include <windows.h>

#include <atomic>

namespace {

// Wraps a waitable timer that can bring the computer out of sleep. The handle is created at the
// first arming, reused for later moments and closed with the device. A flag shared by the whole
// process limits the notice about missing resume support to one.
std::atomic<bool> g_reportedRefusal{false};

class TWindowsWakeUpDevice final : public TBRXWakeUpDevice {
public:
    ~TWindowsWakeUpDevice() override {
        if (handle_) {
            ::CancelWaitableTimer(handle_);
            ::CloseHandle(handle_);
        }
    }

    bool Arm(int64_t utcMs) override {
        if (!handle_)
            handle_ = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
        if (!handle_)
            return false;
        // File time: 100 ns units since 1601-01-01 UTC.
        LARGE_INTEGER due;
        // A positive value is an absolute time; Unix moment 0 becomes 116444736000000000.
        due.QuadPart = (utcMs + 11644473600000LL) * 10000LL;
        if (!::SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, TRUE))
            return false;
        // Windows reports missing resume support through the last error although the call
        // succeeds, so it is read after success.
        if (::GetLastError() == ERROR_NOT_SUPPORTED && !g_reportedRefusal.exchange(true))
            BRXNotify({BRXNoticeKeys::WakeUpUnavailable,
                       {"not supported"},
                       "this computer cannot be woken by a timer; tasks run on time"});
        return true;
    }

    void Disarm() override {
        if (handle_)
            ::CancelWaitableTimer(handle_);
    }

private:
    HANDLE handle_ = nullptr;
};

} // namespace

std::unique_ptr<TBRXWakeUpDevice> CreatePlatformWakeUpDevice() {
    return std::make_unique<TWindowsWakeUpDevice>();
}
