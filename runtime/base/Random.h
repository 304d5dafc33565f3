// The process-wide source of random numbers, which host and plug-in share: seeded from the
// system on first use, unless the host seeds it (the headless player does, so that the same
// script always prints the same log, new task ids included).
#pragma once

#include "RuntimeApi.h"

#include <cstdint>

// 64 random bits; any thread.
VEMO_RUNTIME_API uint64_t BRXRandom64();
// Starts the sequence again from `seed`.
VEMO_RUNTIME_API void BRXSeedRandom(uint64_t seed);
