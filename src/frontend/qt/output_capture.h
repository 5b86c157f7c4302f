#pragma once
// Every line the program writes to its standard output and standard error (C stdio, C++ streams,
// Qt's messages, other libraries' writes alike), for the console window. Both descriptors are
// turned into pipes that a reader thread empties: it writes what it reads on to where the stream
// went before (a terminal, a file, a pipe; nowhere when the descriptor was closed) and hands every
// whole line to a sink, and a line not ended as far as it goes once it has waited a moment (a
// progress line, a prompt). Writers never wait for the sink, only for the pipe as they would for
// a terminal.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

class OutputCapture {
  public:
    // Receives one line with its line feed (a line longer than `MAX_PIECE` bytes comes in pieces,
    // as does a line not ended after LINE_WAIT; a last line without one comes at Stop), on the
    // reader thread. A piece never ends inside a UTF-8 character.
    using LineSink = void (*)(const char* text);
    static constexpr size_t MAX_PIECE = 1000;
    static constexpr std::chrono::milliseconds LINE_WAIT{100};

    OutputCapture() = default;
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture() { Stop(); }

    // false (the streams left as they were) when the pipes or the thread cannot be had, or when
    // already started.
    bool Start(LineSink sink);
    // The streams back to their own places. Whatever was written before the call is passed on
    // and handed to the sink before it returns; a later write goes straight to the old place.
    void Stop();
    bool Active() const { return reader.joinable(); }
    // Starts the program at argv[0] (a path) with its arguments, detached in a session of its own,
    // with the standard output and error the streams had before the capture that holds them now
    // (with this program's own when none does): a program that may outlive this one (an editor)
    // must not be left writing into pipes whose reader is gone. false when it could not be
    // started. From the thread that starts and stops the capture.
    static bool StartDetached(const std::vector<std::string>& argv);
    // From a handler of a signal that ends the program (an abort, a crash): what the pipes hold
    // goes on to the old places, which take the streams back. Only calls that are safe there.
    void PassOnAtFatalSignal();

  private:
    struct Stream {
        int fd = -1;      // 1 or 2
        int saved = -1;   // where it went before, or -1
        int readEnd = -1; // this stream's pipe (-1: it shares the other's)
        bool sharesPipe = false;
        std::string partial;  // the line begun (reader thread only)
        bool waiting = false; // partial holds bytes since begun
        std::chrono::steady_clock::time_point begun;
    };
    void Read();
    void Pass(Stream& s, const char* data, size_t n);
    void Flush(Stream& s);
    // Hands on the lines begun that have waited LINE_WAIT; how long until the next one has (ms,
    // -1: none waits).
    int FlushWaited();

    Stream streams[2];
    int wakeRead = -1, wakeWrite = -1;
    LineSink sink = nullptr;
    std::thread reader;
};
