#pragma once
// Worker threads, thread helpers and the emulation lock.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using WorkerTaskFn = void* (*)(void* param);

// A worker thread that runs one function with one argument at a time.
class WorkerTask final {
  public:
    static std::unique_ptr<WorkerTask> Create();
    // Starts the thread unless started.
    void Start();
    // Hands work to the started, idle task. Returns false (and runs nothing) when the task is not
    // started or still holds work that has not finished.
    bool Execute(WorkerTaskFn fn, void* param);
    // Waits until the accepted work has returned and gives its result, once. Returns null at once
    // when no accepted work is outstanding (none handed over, or its result already taken).
    void* Finish();
    // Raises the exit flag, wakes and joins the thread; a later Start starts a new one.
    void Shutdown();

    bool IsStarted();
    bool IsBusy();

    WorkerTask() = default;
    // Shuts down first: work already running finishes before the record goes.
    ~WorkerTask();
    WorkerTask(const WorkerTask&) = delete;
    WorkerTask& operator=(const WorkerTask&) = delete;

  private:
    // Waits for work or the exit flag, runs the work, stores its result and signals Finish.
    static void ThreadProc(WorkerTask* task);

    std::thread thread;
    bool started = false;
    std::mutex lock;
    std::condition_variable condWork;
    std::condition_variable condDone;
    WorkerTaskFn workFunc = nullptr;
    void* workParam = nullptr;
    void* result = nullptr;
    bool resultPending = false; // accepted work not yet claimed by Finish
    bool exitThread = false;
};

// Plain threads (the display thread and the like): the thread starts at once.
struct ThreadHandle {
    std::thread thread;
    std::thread::id id;
};
using ThreadFn = void (*)(void* arg);
std::unique_ptr<ThreadHandle> Threads_Create(ThreadFn fn, void* arg);
// Waits for the thread to end and frees the record.
void Threads_Join(std::unique_ptr<ThreadHandle> handle);

// Condition variables used with a std::mutex held by the caller.
struct ThreadCondition {
    std::condition_variable cond;
};
std::unique_ptr<ThreadCondition> Threads_NewCondition();
// Waits without time limit; the caller holds `lock`.
void Threads_WaitCondition(ThreadCondition* cond, std::unique_lock<std::mutex>& lock);
void Threads_SignalCondition(ThreadCondition* cond);
int Threads_HostProcessorCount();

// Held around each emulated frame, by tool threads around each message they handle and by the
// sound output threads while they mix. Re-entered by the same thread by design, hence recursive.
// Meets BasicLockable, so std::lock_guard<EmulationLock> works.
class EmulationLock final {
  public:
    void lock() { mutex.lock(); }
    void unlock() { mutex.unlock(); }
    bool try_lock() { return mutex.try_lock(); }

  private:
    std::recursive_mutex mutex;
};

extern EmulationLock emulationLock;
