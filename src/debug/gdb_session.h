#pragma once
// The debugger stubs of a run: one per processor asked for, each on its own port, attached to
// that processor's steps and data accesses. A stop of either stub holds the whole machine (both
// processors, emulated time) at an instruction boundary until every stopped stub is continued.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include "debug/gdbstub.h"

struct GdbSessionOptions {
    int ports[2] = {-1, -1};           // ARM9, ARM7; -1: no stub, 0: any free port
    bool waitForDebugger = false;      // hold at the first instruction until a debugger continues
    std::string address = "127.0.0.1"; // another address is the user's explicit choice
};

class GdbSession {
  public:
    GdbSession() = default;
    ~GdbSession() { Stop(); }
    GdbSession(const GdbSession&) = delete;
    GdbSession& operator=(const GdbSession&) = delete;

    // Creates the stubs and attaches them to the processors (after the console is started);
    // false with the reason, nothing attached.
    bool Start(const GdbSessionOptions& options, std::string& error);
    // Detaches: the processors run on their own memory interface again, the ports close.
    // exitReply tells a debugger waiting for a stop how the run ended (GdbStub::Shutdown).
    void Stop(const char* exitReply = nullptr);
    u16 Port(int proc) const { return slots_[proc].stub ? slots_[proc].stub->Port() : 0; }
    // Holds the machine while a stub is stopped (at the first instruction with waitForDebugger);
    // returns once all are continued, or when quit says so (it is asked every 100 ms).
    void HoldWhileStopped();
    bool (*quit)() = nullptr;

  private:
    struct Slot {
        GdbSession* session = nullptr;
        int proc = 0;
        std::unique_ptr<GdbStub> stub;
        bool pending = false; // a stop recorded in the current instruction
        bool stopped = false; // announced, not yet continued
    };
    static void OnStop(void* slot);
    static void OnResume(void* slot);
    static void OnWatchesChanged(void* slot);
    static void OnBreakRequested(void* slot);
    bool AnyStopped() const { return slots_[0].stopped || slots_[1].stopped; }

    Slot slots_[2];
    std::mutex lock_;
    std::condition_variable resumed_;
};
