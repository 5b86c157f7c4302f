#include "utils/stop_watchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {
int wakeFds[2] = {-1, -1};
std::mutex steps; // a shut-down step, or the watchdog once it has begun (it keeps it)
std::atomic<int> doneCode{-1};
} // namespace

void StopWatchdog_Start(int graceMs, std::function<int(int sig)> finish) {
    if (wakeFds[0] >= 0 || pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Detached: the process ends either way, and no early return of main has to join it.
    std::thread([graceMs, finish = std::move(finish)] {
        unsigned char sig = 0;
        for (;;) {
            pollfd p{wakeFds[0], POLLIN, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR) return;
            if (read(wakeFds[0], &sig, 1) == 1) break;
        }
        // The main thread's own way out has the grace to come first.
        std::this_thread::sleep_for(std::chrono::milliseconds(graceMs));
        steps.lock();
        const int done = doneCode;
        const int code = done >= 0 ? done : finish(sig);
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }).detach();
}

void StopWatchdog_Signal(int sig) {
    if (wakeFds[1] < 0) return;
    const unsigned char byte = (unsigned char)sig;
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = write(wakeFds[1], &byte, 1);
    errno = saved;
}

void StopWatchdog_Done(int code) {
    doneCode = code;
}

// Once the watchdog has begun this waits until it ends the process.
StopWatchdogStep::StopWatchdogStep() {
    steps.lock();
}

StopWatchdogStep::~StopWatchdogStep() {
    steps.unlock();
}
