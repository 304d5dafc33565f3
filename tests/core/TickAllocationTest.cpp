// The tick over many waiting tasks allocates nothing: global operator new is replaced by a
// counting one in this program.
#include "CoreTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Atomic, since any thread of the process may allocate.
std::atomic<size_t> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace coretest;

class TickAllocationTest : public ClockTest {};

TEST_F(TickAllocationTest, TickOverWaitingTasksAllocatesNothing) {
    TScheduler scheduler;
    TCountingListener listener;
    scheduler.Listeners().Add(&listener);
    for (int i = 0; i < 10000; ++i) {
        TSchedulerTask* task = scheduler.Tasks().Add();
        // Starts run from 10:00:00 to 12:46:39, one second apart, while the ticks below stop at
        // 9:00:10, so every task is still waiting.
        task->Event().SetDateTime(At(2026, 3, 2, 10) + i * kOneSecond);
        task->Event().SetWakeUp(i % 2 == 0);
        task->Recurrence().SetEnabled(true);
        task->Actions().Add(TRecordingAction::Class);
        task->Actions().Add(TSchedulerFreeAction::Class);
        task->SetEnabled(true);
    }
    // Taken after the set-up, so building the tasks is not counted.
    const size_t before = allocations;
    for (int second = 1; second <= 10; ++second)
        scheduler.DoOnTime(At(2026, 3, 2, 9, 0, second));
    EXPECT_EQ(allocations - before, 0u);
    EXPECT_EQ(listener.times, 10);
    // Shows that the ticks reached a waiting task's action, so the zero above is not the result of
    // skipped work.
    EXPECT_EQ(static_cast<TRecordingAction*>(scheduler.Tasks()[0]->Actions()[0])->ticks, 10);
    // The listener is destroyed before the scheduler, which must not keep a pointer to it.
    scheduler.Listeners().Remove(&listener);
}
