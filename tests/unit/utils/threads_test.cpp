/*
 * Runs the worker task and the thread helpers on real threads. Work gets its argument through a
 * void pointer: a Gate, which holds the work until the test opens it, or a small number that
 * Double hands back doubled. Before checking a busy task the tests spin on an atomic counter until
 * the work has been entered, so the checks do not rest on timing. A task takes work through
 * Execute only between Start and Shutdown, and Finish collects the result.
 */
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include "utils/threads.h"

namespace {

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> entered{0};
    std::atomic<int> returned{0};
    // Not atomic: the work writes it before raising entered, and the test reads it after seeing
    // entered change.
    std::thread::id runner;
};

void* WaitForGate(void* p) {
    Gate* g = static_cast<Gate*>(p);
    g->runner = std::this_thread::get_id();
    g->entered++;
    std::unique_lock<std::mutex> lock(g->m);
    // The predicate covers a gate opened before the wait began, as well as spurious wake-ups.
    g->cv.wait(lock, [g] { return g->open; });
    g->returned++;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234));
}

void* Double(void* p) {
    const auto v = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<void*>(v * 2);
}

TEST(WorkerTask, RunsOnItsOwnThreadAndReturnsTheResult) {
    std::unique_ptr<WorkerTask> task = WorkerTask::Create();
    task->Start();
    Gate gate;
    ASSERT_TRUE(task->Execute(WaitForGate, &gate));
    while (gate.entered.load() == 0)
        std::this_thread::yield();
    EXPECT_NE(gate.runner, std::this_thread::get_id());
    EXPECT_TRUE(task->IsBusy());

    // Busy: new work is refused, not silently dropped.
    EXPECT_FALSE(task->Execute(Double, reinterpret_cast<void*>(1)));
    {
        // Changed under the mutex, or the work could test open, miss the notification and then
        // sleep for good.
        std::lock_guard<std::mutex> lock(gate.m);
        gate.open = true;
    }
    gate.cv.notify_all();
    EXPECT_EQ(task->Finish(), reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234)));
    // The result is handed out once; a second Finish has nothing outstanding.
    EXPECT_EQ(task->Finish(), nullptr);
    EXPECT_EQ(gate.entered.load(), 1);
}

TEST(WorkerTask, ResultOfWorkThatFinishedEarlyIsNotLost) {
    std::unique_ptr<WorkerTask> task = WorkerTask::Create();
    task->Start();
    for (uintptr_t i = 1; i <= 200; i++) {
        ASSERT_TRUE(task->Execute(Double, reinterpret_cast<void*>(i)));
        // Even rounds ask for the result once the task is idle, odd rounds ask at once and may
        // have to wait, so both orders are covered.
        if (i % 2 == 0)
            while (task->IsBusy())
                std::this_thread::yield(); // let it finish before asking
        ASSERT_EQ(task->Finish(), reinterpret_cast<void*>(i * 2)) << i;
    }
}

TEST(WorkerTask, NotStartedAndRestart) {
    std::unique_ptr<WorkerTask> task = WorkerTask::Create();
    // Before Start, work is refused and Finish returns null at once instead of waiting.
    EXPECT_FALSE(task->Execute(Double, reinterpret_cast<void*>(1)));
    EXPECT_EQ(task->Finish(), nullptr);
    task->Start();
    task->Start(); // already started: nothing changes
    ASSERT_TRUE(task->Execute(Double, reinterpret_cast<void*>(5)));
    EXPECT_EQ(task->Finish(), reinterpret_cast<void*>(10));
    task->Shutdown();
    EXPECT_FALSE(task->IsStarted());
    EXPECT_FALSE(task->Execute(Double, reinterpret_cast<void*>(1)));
    task->Start();
    ASSERT_TRUE(task->Execute(Double, reinterpret_cast<void*>(7)));
    EXPECT_EQ(task->Finish(), reinterpret_cast<void*>(14));
}

TEST(WorkerTask, ShutdownWaitsForRunningWork) {
    std::unique_ptr<WorkerTask> task = WorkerTask::Create();
    task->Start();
    Gate gate;
    ASSERT_TRUE(task->Execute(WaitForGate, &gate));
    while (gate.entered.load() == 0)
        std::this_thread::yield();
    // The gate opens only well after the task's end began: an end that did not wait would return
    // before the work.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> lock(gate.m);
        gate.open = true;
        gate.cv.notify_all();
    });
    // Destroying the task has to block until the work returns. If it did not, returned would still
    // be 0 here, as the opener sleeps for 50 ms first.
    task.reset();
    EXPECT_EQ(gate.returned.load(), 1) << "the task ended while the work was still running";
    opener.join();
}

void CountUp(void* p) {
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
}

TEST(Threads, CreateJoinConditionAndEmulationLock) {
    std::atomic<int> counter{0};
    std::unique_ptr<ThreadHandle> h = Threads_Create(CountUp, &counter);
    ASSERT_NE(h, nullptr);
    Threads_Join(std::move(h));
    EXPECT_EQ(counter.load(), 1);

    std::unique_ptr<ThreadCondition> cond = Threads_NewCondition();
    std::mutex m;
    bool ready = false;
    std::thread t([&] {
        std::lock_guard<std::mutex> lock(m);
        ready = true;
        Threads_SignalCondition(cond.get());
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // If the thread signalled before this point, ready is already true and no wait is made;
        // waiting without the test could hang.
        while (!ready)
            Threads_WaitCondition(cond.get(), lock);
    }
    t.join();

    // Re-entered by the same thread; another thread cannot take it meanwhile.
    std::lock_guard<EmulationLock> outer(emulationLock);
    {
        std::lock_guard<EmulationLock> inner(emulationLock);
        // Starts as true so that the check fails unless the other thread really tried and was
        // refused.
        bool otherGotIt = true;
        // The attempt needs a second thread, because the owner's own try_lock would succeed on a
        // lock that can be re-entered.
        std::thread other([&] {
            otherGotIt = emulationLock.try_lock();
            if (otherGotIt) emulationLock.unlock();
        });
        other.join();
        EXPECT_FALSE(otherGotIt);
    }
    EXPECT_GE(Threads_HostProcessorCount(), 1);
}

} // namespace
