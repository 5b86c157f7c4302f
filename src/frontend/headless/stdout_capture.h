#pragma once
// Tees everything written to standard output (the guest's debug prints among it) through while
// watching it for the verdict lines "PASS" and "FAIL". Only what the verdict needs is kept (the
// start of the line being written), so a guest that prints without end costs no memory.
#include <mutex>
#include <string>
#include <thread>

// Whole lines: a line "PASS" passes, a line whose first word is "FAIL" fails ("BYPASS" or
// "FAILED_TO..." inside a line are neither); blanks at a line's end do not count.
struct GuestVerdict {
    bool pass = false, fail = false;
};

class GuestVerdictReader final {
  public:
    void Feed(const char* text, size_t length);
    // The verdict with the last line counted even without its newline.
    GuestVerdict Verdict() const;
    // Something was written and the last of it was no newline.
    bool EndsMidLine() const { return lineLength > 0; }

  private:
    void EndLine(GuestVerdict& v) const;

    GuestVerdict done;
    char head[5] = {};
    size_t lineLength = 0;
    bool restBlank = true; // every character from the fifth on is a blank
};

class StdoutCapture final {
  public:
    StdoutCapture() = default;
    ~StdoutCapture() { Stop(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    bool Start();
    // Flushes, restores standard output and returns once everything the run wrote was passed
    // through; a program it started that still holds the pipe is not waited for.
    void Stop();
    GuestVerdict Verdict();
    bool EndsMidLine();

  private:
    int savedFd = -1;
    int readFd = -1;
    // A byte here ends the reader once it has taken what the pipe holds.
    int wakeRead = -1, wakeWrite = -1;
    std::thread reader;
    std::mutex lock;
    GuestVerdictReader watched;
};
