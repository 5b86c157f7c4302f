#pragma once
// Tees everything written to standard output (the guest's debug prints among it) into a
// buffer while still passing it through, so the runner can look for "PASS" and "FAIL".
#include <mutex>
#include <string>
#include <thread>

class StdoutCapture final {
  public:
    StdoutCapture() = default;
    ~StdoutCapture() { Stop(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    bool Start();
    // Flushes, restores standard output and returns once everything was passed through.
    void Stop();
    std::string Text();

  private:
    int savedFd = -1;
    int readFd = -1;
    std::thread reader;
    std::mutex lock;
    std::string text;
};
