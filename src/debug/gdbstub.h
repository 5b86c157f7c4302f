#pragma once
// GDB remote serial protocol stub for one processor: a debugger on TCP reads and writes its
// registers and memory, sets breakpoints and watchpoints, steps, continues, breaks and detaches.
// The protocol core (Feed, Handle) works without sockets; Listen() adds the listener thread.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "cpu/gdb_interfaces.h"
#include "types.h"

struct GdbBreakpoint {
    u32 address;
    u32 length;
};

// Optional host side: what a stop and a resume do to the rest of the machine. With stallAll set
// the host also tells the stub when the processor has reached the stop (AnnounceStop).
struct GdbHostHooks {
    void (*stallAll)(void* data) = nullptr;       // stop both processors and leave the instruction loop
    void (*resumeAll)(void* data) = nullptr;      // clear both stall flags and let the frame loop run
    void (*watchesChanged)(void* data) = nullptr; // a watchpoint was inserted or removed
    // A break was asked for while running (Ctrl-C, a debugger connecting): a host that may be
    // holding the machine for another stub calls BreakAtRest from its hold.
    void (*breakRequested)(void* data) = nullptr;
    void* data = nullptr;
};

class GdbStub {
  public:
    enum StopReason : u32 {
        STOP_INITIAL = 0,
        STOP_BREAK,
        STOP_STEP,
        STOP_BREAKPOINT,
        STOP_WRITE,
        STOP_READ,
        STOP_ACCESS
    };
    static constexpr u32 kPacketMax = 2047; // characters of packet text
    static constexpr u32 kReplyMax = 2043;  // characters of reply text
    static constexpr u32 kPoolSize = 100;

    // control and direct are the processor's; direct must be the side-effect-free debug path.
    // cpuMemory is the interface the watching one forwards to (the processor's own).
    GdbStub(const GdbCpuInterface& control, const GdbMemoryInterface& direct, GdbMemoryInterface* cpuMemory,
            GdbHostHooks hooks = {});
    ~GdbStub();
    GdbStub(const GdbStub&) = delete;
    GdbStub& operator=(const GdbStub&) = delete;

    // Binds address:port (port 0 picks a free one) and starts the listener; false with a message.
    bool Listen(u16 port, const std::string& address = "127.0.0.1", std::string* error = nullptr);
    u16 Port() const { return port_; }
    // Ends the listener and closes the ports. exitReply ("W00", "X0f"): how the run ended, told
    // to a debugger that waits for a continue or step to stop (a bounded wait for its taking).
    void Shutdown(const char* exitReply = nullptr);

    // Packet receiving state; Feed returns 0 (nothing yet), 2 (whole packet in text), 3 (break byte).
    struct Reader {
        u32 state = 0;
        u32 count = 0;
        u8 sum = 0;
        u8 receivedSum = 0;
        bool overflow = false;
        char text[kPacketMax + 1] = {};
    };
    static int Feed(Reader& r, u8 byte);
    // Handles one packet text; false when the packet has no reply (continue, step).
    bool Handle(const char* packet, std::string& reply);
    std::string StopReply() const;
    static std::string Frame(const std::string& text);

    // Emulation side.
    GdbMemoryInterface* WatchMemory() { return &watch_; }
    // The processor calls this before each instruction (through prefetch) and after (post hook).
    void RecordStop(u32 reason, u32 address);
    // A load or store of size bytes by the processor (the access path's watch): checks the
    // write or read list, then the access list.
    void WatchAccess(u32 address, u32 size, bool write);
    // The processor has come to rest at the recorded stop: the listener sends the stop reply.
    void AnnounceStop();
    // The processor runs from the start (no stop at the first instruction): a debugger that
    // connects stops it first.
    void StartRunning() { running_ = true; }
    // On the emulation thread, while the host holds the machine at an instruction boundary: a
    // break asked for stops the processor there, since it runs no instruction to stop after.
    bool BreakWanted() const { return breakWanted_.load(); }
    void BreakAtRest();
    // Watchpoints of a Z type ('2' write, '3' read, '4' access), for the host's access watch.
    // Only while the processor is stopped.
    const std::vector<GdbBreakpoint>& Watches(char type) { return *List(type); }
    bool running() const { return running_.load(); }
    // Test hook: the listener's wake-up after a stop.
    void (*onStopForTest)(GdbStub*) = nullptr;

  private:
    // Handle without the detach's resume, which the caller does (Detach) once the reply is out.
    bool Answer(const char* packet, std::string& reply, bool& detach);
    void Detach();
    bool Insert(char type, u32 address, u32 length);
    void Remove(char type, u32 address);
    std::vector<GdbBreakpoint>* List(char type);
    bool Check(const std::vector<GdbBreakpoint>& list, u32 address, u32 size, u32 reason);
    void Resume();
    void ListenerLoop();
    void TellExit(const char* reply);
    void RequestBreak();
    bool WaitReady(int fd, short events, int ms);
    bool SendAll(int fd, const char* data, size_t size);
    bool SendPacket(int fd, const std::string& text);
    static bool Debug();
    static void StepWatch(void* stub, u32 address, int);
    static void BreakNow(void* stub, u32 address, int);
    u32 Reg(u32 i) const { return control_.readRegister(control_.data, i); }

    GdbCpuInterface control_;
    GdbMemoryInterface direct_;
    GdbMemoryInterface* cpuMemory_;
    GdbMemoryInterface watch_;
    GdbHostHooks hooks_;
    std::vector<GdbBreakpoint> exec_, write_, read_, access_;
    std::mutex lock_;
    u32 stepAddress_ = 0;
    std::atomic<u32> stopReason_{STOP_INITIAL};
    std::atomic<u32> stopAddress_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> breakWanted_{false}; // set by the listener, taken on the emulation thread
    bool attachPending_ = false; // a debugger connected while running: its packets wait for the stop
    bool attachHeld_ = false;    // the processor is stopped for the connection's sake
    bool clientSpoke_ = false;   // the connection sent a packet or a break
    bool awaitingStop_ = false;  // the debugger continued or stepped and waits for the stop
    Reader reader_;
    int listenFd_ = -1, clientFd_ = -1;
    int wake_[2] = {-1, -1}; // emulation side writes 1 (stop) or 0 (quit); listener reads
    u16 port_ = 0;
    std::thread thread_;
};
