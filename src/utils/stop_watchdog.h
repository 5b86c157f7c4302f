#pragma once
// The last word of a stop signal. A program's main thread meets a stop between frames and in a
// script's count hook, but script code that runs with hooks off (a hook function or a __gc that
// never returns, a message handler for an error of its own hook) would keep it from its shut-down
// for ever. A thread of its own hears the signal too: when the program has not ended graceMs
// after it, that thread finishes the run's files itself (finish(sig), which returns the exit
// code) and ends the process.
#include <functional>

void StopWatchdog_Start(int graceMs, std::function<int(int sig)> finish);
// From the stop-signal handler: only a write to a pipe.
void StopWatchdog_Signal(int sig);

// The main thread's shut-down is over, its files finished: a watchdog that comes later only ends
// the process, with this code, should the program not have ended by then. May be called inside
// a step.
void StopWatchdog_Done(int code);

// Held by the main thread around a step of its shut-down that finishes files: the watchdog
// waits for the step rather than finish beside it, and once the watchdog has begun, a step that
// comes waits for the process to end.
class StopWatchdogStep final {
  public:
    StopWatchdogStep();
    ~StopWatchdogStep();
    StopWatchdogStep(const StopWatchdogStep&) = delete;
    StopWatchdogStep& operator=(const StopWatchdogStep&) = delete;
};
