// One generator for the process, behind a lock.
#include "Random.h"

#include <mutex>
#include <random>

namespace {

// Serves random numbers from one 64-bit Mersenne Twister, which Source builds and seeds from the
// system when first called. Drawing and reseeding hold the same lock, so each draw comes wholly
// before or after a restart.
struct TSource {
    std::mutex lock;
    std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
};

TSource& Source() {
    static TSource source;
    return source;
}

} // namespace

uint64_t BRXRandom64() {
    TSource& source = Source();
    const std::lock_guard<std::mutex> hold(source.lock);
    return source.generator();
}

void BRXSeedRandom(uint64_t seed) {
    TSource& source = Source();
    const std::lock_guard<std::mutex> hold(source.lock);
    source.generator.seed(seed);
}
