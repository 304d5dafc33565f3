// Linux wake-up device: one timerfd on CLOCK_REALTIME_ALARM, which resumes a suspended system.
#include "WakeUpTimer.h"

#include "Notices.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_reportedRefusal{false};

// Waking the computer needs CAP_WAKE_ALARM; without it the task still runs on time through
// the scheduler's tick, so the refusal is worth one line and no more.
void ReportRefusalOnce(int error) {
    if (g_reportedRefusal.exchange(true))
        return;
    const std::string reason = std::strerror(error);
    BRXNotify({BRXNoticeKeys::WakeUpUnavailable,
               {reason},
               "cannot arm a wake-up timer (" + reason +
                   "); tasks run on time but will not wake the computer"});
}

class TLinuxWakeUpDevice final : public TBRXWakeUpDevice {
public:
    ~TLinuxWakeUpDevice() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool Arm(int64_t utcMs) override {
        if (fd_ < 0) {
            fd_ = ::timerfd_create(CLOCK_REALTIME_ALARM, TFD_NONBLOCK | TFD_CLOEXEC);
            if (fd_ < 0) {
                ReportRefusalOnce(errno);
                return false;
            }
        }
        itimerspec when{};
        int64_t sec = utcMs / 1000, ms = utcMs % 1000;
        if (ms < 0) {
            sec -= 1;
            ms += 1000;
        }
        when.it_value.tv_sec = static_cast<time_t>(sec);
        when.it_value.tv_nsec = static_cast<long>(ms * 1000000);
        if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec == 0)
            when.it_value.tv_nsec = 1; // an all-zero value would disarm
        if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr) != 0) {
            ReportRefusalOnce(errno);
            return false;
        }
        return true;
    }

    void Disarm() override {
        if (fd_ < 0)
            return;
        itimerspec off{};
        ::timerfd_settime(fd_, 0, &off, nullptr);
    }

private:
    int fd_ = -1;
};

} // namespace

std::unique_ptr<TBRXWakeUpDevice> CreatePlatformWakeUpDevice() {
    return std::make_unique<TLinuxWakeUpDevice>();
}
