// The platform-independent part of the wake-up timer.
#include "WakeUpTimer.h"

TBRXWakeUpTimer::~TBRXWakeUpTimer() = default;
