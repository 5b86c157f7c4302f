#include "utils/threads.h"

EmulationLock emulationLock;

std::unique_ptr<WorkerTask> WorkerTask::Create() {
    return std::make_unique<WorkerTask>();
}

WorkerTask::~WorkerTask() {
    Shutdown();
}

void WorkerTask::Start() {
    std::lock_guard<std::mutex> guard(lock);
    if (started) return;
    workFunc = nullptr;
    workParam = nullptr;
    result = nullptr;
    resultPending = false;
    exitThread = false;
    thread = std::thread(&WorkerTask::ThreadProc, this);
    started = true;
}

bool WorkerTask::Execute(WorkerTaskFn fn, void* param) {
    if (!fn) return false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Busy: the earlier work has not returned yet. Refuse rather than drop it silently.
        if (!started || workFunc != nullptr) return false;
        workFunc = fn;
        workParam = param;
        result = nullptr;
        resultPending = true;
    }
    condWork.notify_one();
    return true;
}

void* WorkerTask::Finish() {
    std::unique_lock<std::mutex> guard(lock);
    if (!started || !resultPending) return nullptr;
    condDone.wait(guard, [this] { return workFunc == nullptr; });
    resultPending = false;
    return result;
}

void WorkerTask::ThreadProc(WorkerTask* task) {
    std::unique_lock<std::mutex> guard(task->lock);
    for (;;) {
        task->condWork.wait(guard, [task] { return task->workFunc != nullptr || task->exitThread; });
        if (task->workFunc) {
            WorkerTaskFn fn = task->workFunc;
            void* param = task->workParam;
            // Run unlocked so Finish and the state queries never block on the work itself.
            guard.unlock();
            void* r = fn(param);
            guard.lock();
            task->result = r;
            task->workFunc = nullptr;
            task->condDone.notify_all();
        }
        if (task->exitThread) break;
    }
}

void WorkerTask::Shutdown() {
    std::thread toJoin;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!started) return;
        exitThread = true;
        toJoin = std::move(thread);
    }
    condWork.notify_one();
    // Work already running finishes first; the thread leaves after it.
    if (toJoin.joinable()) toJoin.join();
    std::lock_guard<std::mutex> guard(lock);
    workFunc = nullptr;
    workParam = nullptr;
    resultPending = false;
    started = false;
    condDone.notify_all();
}

bool WorkerTask::IsStarted() {
    std::lock_guard<std::mutex> guard(lock);
    return started;
}

bool WorkerTask::IsBusy() {
    std::lock_guard<std::mutex> guard(lock);
    return workFunc != nullptr;
}

std::unique_ptr<ThreadHandle> Threads_Create(ThreadFn fn, void* arg) {
    auto handle = std::make_unique<ThreadHandle>();
    handle->thread = std::thread(fn, arg);
    handle->id = handle->thread.get_id();
    return handle;
}

void Threads_Join(std::unique_ptr<ThreadHandle> handle) {
    if (handle && handle->thread.joinable()) handle->thread.join();
}

std::unique_ptr<ThreadCondition> Threads_NewCondition() {
    return std::make_unique<ThreadCondition>();
}
void Threads_WaitCondition(ThreadCondition* cond, std::unique_lock<std::mutex>& lock) {
    cond->cond.wait(lock);
}
void Threads_SignalCondition(ThreadCondition* cond) {
    cond->cond.notify_one();
}

int Threads_HostProcessorCount() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}
