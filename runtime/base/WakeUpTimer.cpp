// The armed wake-up moments of the process and the one device armed for the earliest.
#include "WakeUpTimer.h"

#include "Timer.h"

namespace {

struct TWakeUpMoments {
    std::multiset<int64_t> moments;
    bool deviceArmed = false;
    int64_t deviceMoment = 0;
    bool deviceAccepted = true;

    // Arms or disarms the device when the earliest moment changed.
    void Refresh() {
        if (moments.empty()) {
            if (deviceArmed)
                TimerBackend().WakeUpDevice().Disarm();
            deviceArmed = false;
            return;
        }
        const int64_t earliest = *moments.begin();
        if (deviceArmed && deviceMoment == earliest)
            return;
        deviceAccepted = TimerBackend().WakeUpDevice().Arm(earliest);
        deviceArmed = true;
        deviceMoment = earliest;
    }
};

// Never destroyed: a wake-up timer may be freed late in the process's exit.
TWakeUpMoments& Moments() {
    static TWakeUpMoments* const moments = new TWakeUpMoments;
    return *moments;
}

} // namespace

TBRXWakeUpDevice::~TBRXWakeUpDevice() = default;

TBRXWakeUpTimer::~TBRXWakeUpTimer() {
    Cancel();
}

bool TBRXWakeUpTimer::Arm(int64_t utcMs) {
    TWakeUpMoments& all = Moments();
    if (armed_)
        all.moments.erase(moment_);
    moment_ = all.moments.insert(utcMs);
    armed_ = true;
    all.Refresh();
    return all.deviceMoment != utcMs || all.deviceAccepted;
}

void TBRXWakeUpTimer::Cancel() {
    if (!armed_)
        return;
    TWakeUpMoments& all = Moments();
    all.moments.erase(moment_);
    armed_ = false;
    all.Refresh();
}

void RearmWakeUpDevice() {
    TWakeUpMoments& all = Moments();
    all.deviceArmed = false;
    all.Refresh();
}
