/*
 * Lets a debugger on TCP control one processor, with the work split between a listener thread and
 * the emulation thread. The listener assembles bytes into packets with Feed, lets Answer act on
 * them while running_ is false, and sends the framed replies. On the emulation side, Check,
 * StepWatch and BreakNow end in RecordStop, which stalls the processor and stores the reason.
 * AnnounceStop then writes a byte to the wake_ socket pair, on which the listener clears running_
 * and reports the stop. lock_ serialises packet handling and resuming, while the flags shared by
 * both threads are atomic.
 */
#include "debug/gdbstub.h"
#include <arpa/inet.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr char kHex[] = "0123456789abcdef";
// As digits: 16 * 8 for the core registers, 8 * 24 for the floating-point ones, 8 for their status
// and 8 for CPSR, 336 in all.
constexpr u32 kRegisterDigits = 336; // R0-R15, eight 12-byte FP registers, FP status, CPSR

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Parses a hex number at p and advances p past its digits; returns the digit count, 0 when there
// is none and -1 when the number does not fit 32 bits (leading zeros aside).
int ParseHex(const char*& p, u32& value) {
    // The digits are consumed even on overflow, so p still ends on the delimiter. For "123456789"
    // the value before the ninth digit is 0x12345678, whose top four bits the shift would lose,
    // hence -1.
    int n = 0;
    bool overflow = false;
    value = 0;
    for (int d; (d = HexDigit(*p)) >= 0; ++p, ++n) {
        overflow |= (value >> 28) != 0;
        value = (value << 4) | u32(d);
    }
    return overflow ? -1 : n;
}
bool ParsedHex(const char*& p, u32& value) {
    return ParseHex(p, value) > 0;
}
// A range of memory requests: it must not wrap past the top of the address space.
bool RangeFits(u32 address, u32 count) {
    // The sum is taken in 64 bits, where it cannot wrap: address 0xFFFFFFFF with count 1 gives
    // exactly 2^32 and fits, with count 2 it does not.
    return u64(address) + count <= (u64(1) << 32);
}
void AppendByte(std::string& s, u8 b) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
}
// Registers travel in target byte order, lowest byte first: 0x12345678 becomes "78563412". WordAt
// is the inverse.
void AppendWord(std::string& s, u32 v) {
    for (int i = 0; i < 4; ++i)
        AppendByte(s, u8(v >> (8 * i)));
}
// Two digits as a byte; a digit that is not hex counts 0xF, as the debugger's own stubs do.
u8 PairByte(const char* p) {
    const int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
    return u8(((hi < 0 ? 15 : hi) << 4) | (lo < 0 ? 15 : lo));
}
// Reads eight characters without looking for the end of the string, so callers check the length or
// the digits first.
u32 WordAt(const char* p) {
    u32 v = 0;
    for (int i = 0; i < 4; ++i)
        v |= u32(PairByte(p + 2 * i)) << (8 * i);
    return v;
}
// The terminating null is no hex digit, so a string shorter than n ends the scan with false before
// anything past it is read.
bool AllHex(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (HexDigit(p[i]) < 0) return false;
    return true;
}

GdbStub* Self(void* d) {
    return static_cast<GdbStub*>(d);
}
} // namespace

bool GdbStub::Debug() {
    return std::getenv("GDBSTUB_DEBUG") != nullptr;
}
// Arguments are evaluated only when logging is on, so they must not have side effects. Debug() is
// a private member, which limits the macro to the stub's own functions.
#define VL_GDB_LOG(...)                                                                                      \
    do {                                                                                                     \
        if (Debug()) std::printf(__VA_ARGS__);                                                               \
    } while (0)

GdbStub::GdbStub(const GdbCpuInterface& control, const GdbMemoryInterface& direct,
                 GdbMemoryInterface* cpuMemory, GdbHostHooks hooks)
    : control_(control), direct_(direct), cpuMemory_(cpuMemory), hooks_(hooks) {
    // The callbacks capture nothing and find their stub through this pointer, which is why the
    // stub can be neither copied nor moved.
    watch_.data = this;
    // Execution breakpoints are checked here, before the instruction runs. The returned 0 is no
    // opcode: no memory is read.
    watch_.prefetch32 = [](void* d, u32 a) -> u32 {
        Self(d)->Check(Self(d)->exec_, a, 1, STOP_BREAKPOINT);
        return 0;
    };
    watch_.prefetch16 = [](void* d, u32 a) -> u16 {
        Self(d)->Check(Self(d)->exec_, a, 1, STOP_BREAKPOINT);
        return 0;
    };
// The access goes to the processor's own interface first and is checked afterwards, so at a
// watchpoint stop the load or store has already taken place and the debugger sees the new value.
#define VL_WATCH_READ(field, T, size)                                                                        \
    watch_.field = [](void* d, u32 a) -> T {                                                                 \
        GdbStub* s = Self(d);                                                                                \
        const T v = s->cpuMemory_->field(s->cpuMemory_->data, a);                                            \
        s->WatchAccess(a, size, false);                                                                      \
        return v;                                                                                            \
    };
#define VL_WATCH_WRITE(field, T, size)                                                                       \
    watch_.field = [](void* d, u32 a, T v) {                                                                 \
        GdbStub* s = Self(d);                                                                                \
        s->cpuMemory_->field(s->cpuMemory_->data, a, v);                                                     \
        s->WatchAccess(a, size, true);                                                                       \
    };
    VL_WATCH_READ(read8, u8, 1)
    VL_WATCH_READ(read16, u16, 2)
    VL_WATCH_READ(read32, u32, 4)
    VL_WATCH_WRITE(write8, u8, 1)
    VL_WATCH_WRITE(write16, u16, 2)
    VL_WATCH_WRITE(write32, u32, 4)
#undef VL_WATCH_READ
#undef VL_WATCH_WRITE
    active_ = true;
}

GdbStub::~GdbStub() {
    Shutdown();
}

// A state machine fed one byte at a time, so a packet may arrive in pieces: 0 waits for "$", 1
// collects text, 2 and 3 take the checksum digits. For "$g#67" the text is "g" and both sums are
// 0x67. The caller compares the sums; a return of 2 says only that the packet is complete.
int GdbStub::Feed(Reader& r, u8 byte) {
    switch (r.state) {
    case 0:
        if (byte == '$') {
            r.count = 0;
            r.sum = 0;
            r.overflow = false;
            r.state = 1;
        } else if (byte == 0x03) {
            // A break byte counts only between packets; inside one it is ordinary text.
            // Acknowledgements and other stray bytes fall through to the 0 below.
            r.text[0] = 0x03;
            r.text[1] = 0;
            r.count = 1;
            return 3;
        }
        return 0;
    case 1:
        if (byte == '#') {
            r.text[r.count] = 0;
            r.state = 2;
        } else if (r.count < kPacketMax) {
            // The array has one element more than kPacketMax, which leaves room for the null
            // written at "#".
            r.text[r.count++] = char(byte);
            r.sum = u8(r.sum + byte);
        } else {
            r.state = 0; // too long: dropped, the rest ignored until the next "$"
        }
        return 0;
    case 2: {
        const int d = HexDigit(char(byte));
        r.receivedSum = u8((d < 0 ? 15 : d) << 4);
        r.state = 3;
        return 0;
    }
    default: {
        const int d = HexDigit(char(byte));
        r.receivedSum = u8(r.receivedSum | (d < 0 ? 15 : d));
        if (d < 0) r.receivedSum = u8(~r.sum); // a bad digit never matches
        r.state = 0;
        return 2;
    }
    }
}

// The checksum is the sum of the text's bytes modulo 256, without "$" and "#": "OK" is 0x4f + 0x4b
// = 0x9a, sent as "$OK#9a".
std::string GdbStub::Frame(const std::string& text) {
    u8 sum = 0;
    for (char c : text)
        sum = u8(sum + u8(c));
    std::string f = "$" + text + "#";
    AppendByte(f, sum);
    return f;
}

std::string GdbStub::StopReply() const {
    const u32 reason = stopReason_.load();
    char buf[32];
    // Indexed by reason - STOP_WRITE, so the order must follow the enum. A read watch hit at
    // 0x02000010 gives "T05rwatch:02000010;".
    static constexpr const char* kinds[3] = {"watch", "rwatch", "awatch"};
    switch (reason) {
    case STOP_INITIAL:
    case STOP_BREAK:
        return "S02";
    case STOP_STEP:
    case STOP_BREAKPOINT:
        return "S05";
    case STOP_WRITE:
    case STOP_READ:
    case STOP_ACCESS:
        std::snprintf(buf, sizeof buf, "T05%s:%08x;", kinds[reason - STOP_WRITE], stopAddress_.load());
        return buf;
    default:
        return "";
    }
}

// Types '0' and '1' share one list, so a breakpoint set as one can be removed as the other. Insert
// and Remove use the result without a null check; Answer has to turn away other types before
// calling them.
std::vector<GdbBreakpoint>* GdbStub::List(char type) {
    switch (type) {
    case '0':
    case '1':
        return &exec_;
    case '2':
        return &write_;
    case '3':
        return &read_;
    case '4':
        return &access_;
    default:
        return nullptr;
    }
}

bool GdbStub::Insert(char type, u32 address, u32 length) {
    // The limit of kPoolSize holds for the four lists together, not for each of them.
    if (exec_.size() + write_.size() + read_.size() + access_.size() >= kPoolSize) return false;
    List(type)->insert(List(type)->begin(), GdbBreakpoint{address, length});
    VL_GDB_LOG("Breakpoint(%c) added at %08x length %d\n", type, address, int(length));
    return true;
}

// Matches by address alone, ignoring the length, and erases a single entry: the newest, since
// Insert puts new ones in front. Finding none is not an error.
void GdbStub::Remove(char type, u32 address) {
    auto* list = List(type);
    for (auto it = list->begin(); it != list->end(); ++it)
        if (it->address == address) {
            list->erase(it);
            VL_GDB_LOG("Breakpoint(%c) at %08x removed\n", type, address);
            return;
        }
}

// A watch covers [address, address + length): a word watch also sees byte writes inside it.
bool GdbStub::Check(const std::vector<GdbBreakpoint>& list, u32 address, u32 size, u32 reason) {
    // active_ is set at the end of the constructor and cleared by Shutdown, so outside that span
    // accesses pass through without causing stops.
    if (!active_ || list.empty()) return false;
    for (const GdbBreakpoint& b : list) {
        // A watch of length 0 counts as one byte.
        const u32 len = b.length ? b.length : 1;
        // An execution breakpoint needs the exact address, a watch any overlap. With a 4-byte
        // watch at 0x02000010, a halfword at 0x02000012 hits, since 0x12 < 0x14 and 0x10 < 0x14.
        // The 64-bit sums keep a range that ends at the top of memory from wrapping.
        const bool hit = reason == STOP_BREAKPOINT
                             ? address == b.address
                             : u64(address) < u64(b.address) + len && u64(b.address) < u64(address) + size;
        if (hit) {
            VL_GDB_LOG("Breakpoint hit at %08x\n", address);
            // For a watch the first byte common to both ranges is reported: a word access at
            // 0x0200000C that touches a watch at 0x0200000E gives 0x0200000E.
            RecordStop(reason,
                       reason == STOP_BREAKPOINT ? address : (address > b.address ? address : b.address));
            return true;
        }
    }
    return false;
}

// The access list is consulted only when the specific list has no hit, so one access records at
// most one stop.
void GdbStub::WatchAccess(u32 address, u32 size, bool write) {
    if (!Check(write ? write_ : read_, address, size, write ? STOP_WRITE : STOP_READ))
        Check(access_, address, size, STOP_ACCESS);
}

void GdbStub::RecordStop(u32 reason, u32 address) {
    VL_GDB_LOG("STALL\n");
    control_.stall(control_.data);
    // Reason and address are stored before the announcement, because the listener builds the stop
    // reply from them as soon as it wakes.
    stopReason_ = reason;
    stopAddress_ = address;
    // A host holding the machine announces the stop once the instruction is over.
    if (hooks_.stallAll)
        hooks_.stallAll(hooks_.data);
    else
        AnnounceStop();
    if (onStopForTest) onStopForTest(this);
}

void GdbStub::AnnounceStop() {
    const u8 one = 1;
    // The byte 1 tells a stop from the 0 with which Shutdown ends the listener. With a listener,
    // running_ is left for it to clear, since the change from true to false is its cue to send the
    // reply.
    if (wake_[1] >= 0)
        (void)!write(wake_[1], &one, 1);
    else
        running_ = false; // no listener: the stop is simply recorded
}

void GdbStub::StepWatch(void* d, u32 address, int) {
    GdbStub* s = Self(d);
    VL_GDB_LOG("Step watch: waiting for %08x at %08x\n", s->stepAddress_, address);
    // The hook stays installed until it reports the address that register 15 held when the step
    // was asked for; calls for other addresses are ignored.
    if (address != s->stepAddress_) return;
    VL_GDB_LOG("Step hit -> %08x\n", s->Reg(15));
    s->control_.removePostExecHook(s->control_.data);
    s->RecordStop(STOP_STEP, address);
}

void GdbStub::BreakNow(void* d, u32, int) {
    GdbStub* s = Self(d);
    // Clearing the flag and removing the hook cancels both ways a break can arrive, so one request
    // cannot stop the processor twice. The address is 0 because the reply to a break carries none.
    s->breakWanted_ = false;
    s->control_.removePostExecHook(s->control_.data);
    s->RecordStop(STOP_BREAK, 0);
}

void GdbStub::BreakAtRest() {
    // The exchange takes the request just once, and does nothing if the hook has already served
    // it. Otherwise BreakNow also removes the hook, which would fire after the first instruction
    // of the next run.
    if (breakWanted_.exchange(false)) BreakNow(this, 0, 0);
}

// After the processor's next instruction; a host holding it meanwhile stops it where it is.
void GdbStub::RequestBreak() {
    // The flag goes up before the hook is installed: set afterwards, it could outlive a BreakNow
    // that had already run and cause a second stop at the next hold.
    breakWanted_ = true;
    control_.installPostExecHook(control_.data, BreakNow, this);
    if (hooks_.breakRequested) hooks_.breakRequested(hooks_.data);
}

void GdbStub::Resume() {
    // Callers hold lock_. The flag is set before the processor is released: without a listener
    // AnnounceStop clears it directly, and a stop hit at once would be overwritten by a later
    // store.
    running_ = true;
    VL_GDB_LOG("UNSTALL\n");
    control_.unstall(control_.data);
    if (hooks_.resumeAll) hooks_.resumeAll(hooks_.data);
}

bool GdbStub::Handle(const char* packet, std::string& reply) {
    bool detach = false;
    const bool answered = Answer(packet, reply, detach);
    // Answer has released lock_ by now, which matters because Detach takes it again and the mutex
    // is not recursive.
    if (detach) Detach();
    return answered;
}

void GdbStub::Detach() {
    std::lock_guard<std::mutex> hold(lock_);
    // Takes away a step or break hook still installed, which could otherwise stop the processor
    // with no debugger left to continue it.
    control_.removePostExecHook(control_.data);
    Resume();
}

// Returns false when no reply is due now. True with an empty reply is the protocol's way of saying
// that a packet is not supported.
bool GdbStub::Answer(const char* packet, std::string& reply, bool& detach) {
    std::lock_guard<std::mutex> hold(lock_);
    reply.clear();
    VL_GDB_LOG("Processing packet %c\n", packet[0]);
    const char* p = packet + 1;
    const size_t len = std::strlen(packet);
    u32 addr = 0, count = 0;
    switch (packet[0]) {
    case '?':
        reply = StopReply();
        return true;
    case 'g':
        for (u32 i = 0; i < 16; ++i)
            AppendWord(reply, Reg(i));
        // The eight floating-point registers and their status are sent as 200 zero digits, which
        // keeps CPSR at the offset of 328 where 'G' reads it back.
        reply.append(8 * 24 + 8, '0');
        AppendWord(reply, Reg(16));
        VL_GDB_LOG("'g' command PC = %08x\n", Reg(15));
        return true;
    case 'G':
        // Everything is checked before the first register is set, so a rejected packet changes
        // nothing.
        if (len - 1 < kRegisterDigits || !AllHex(p, kRegisterDigits)) {
            reply = "E02";
            return true;
        }
        for (u32 i = 0; i < 16; ++i)
            control_.setRegister(control_.data, i, WordAt(p + 8 * i));
        control_.setRegister(control_.data, 16, WordAt(p + 8 * 16 + 200));
        reply = "OK";
        return true;
    case 'P': {
        u32 n = 0;
        const int digits = ParseHex(p, n);
        if (digits == 0 || *p != '=') return true;
        ++p;
        // The value comes in target byte order: "Pf=00010002" sets R15 to 0x02000100. Number 25
        // (hex 19) is CPSR in the debugger's layout and register 16 in the control interface.
        if (std::strlen(p) < 8 || !AllHex(p, 8)) {
            reply = "E02";
            return true;
        }
        // The core registers and CPSR; the floating-point ones of the layout hold nothing.
        if (digits > 0 && n < 16)
            control_.setRegister(control_.data, n, WordAt(p));
        else if (digits > 0 && n == 25)
            control_.setRegister(control_.data, 16, WordAt(p));
        else {
            reply = "E01";
            return true;
        }
        reply = "OK";
        return true;
    }
    case 'm':
        // The conditions run left to right and move p along, so their order is the packet's
        // syntax. A reply holds at most 2043 / 2 = 1021 bytes, two digits each.
        if (!ParsedHex(p, addr) || *p++ != ',' || !ParsedHex(p, count) || count > kReplyMax / 2 ||
            !RangeFits(addr, count)) {
            reply = "E01";
            return true;
        }
        // Reading through direct_ rather than watch_ keeps the debugger's own accesses from
        // triggering its watchpoints.
        for (u32 i = 0; i < count; ++i)
            AppendByte(reply, direct_.read8(direct_.data, addr + i));
        return true;
    case 'M': {
        // The digits must cover the whole count and all be valid before the first byte is written,
        // so a bad packet leaves memory untouched. "M2000000,2:abcd" writes 0xab, then 0xcd.
        if (!ParsedHex(p, addr) || *p++ != ',' || !ParsedHex(p, count) || *p++ != ':' ||
            std::strlen(p) < size_t(count) * 2 || !AllHex(p, size_t(count) * 2) || !RangeFits(addr, count)) {
            reply = "E02";
            return true;
        }
        VL_GDB_LOG("Memory write of %d bytes to %08x\n", int(count), addr);
        for (u32 i = 0; i < count; ++i)
            direct_.write8(direct_.data, addr + i, PairByte(p + 2 * i));
        reply = "OK";
        return true;
    }
    case 'Z':
    case 'z': {
        const char type = *p;
        if (type < '0' || type > '4') return true; // unsupported kind: empty reply
        ++p;
        if (*p++ != ',' || !ParsedHex(p, addr) || *p++ != ',' || !ParsedHex(p, count)) {
            reply = "E01";
            return true;
        }
        VL_GDB_LOG("%c%c packet %s (remove? %d)\n", packet[0], type, packet, packet[0] == 'z');
        if (packet[0] == 'Z')
            reply = Insert(type, addr, count) ? "OK" : "E01";
        else {
            Remove(type, addr);
            reply = "OK";
        }
        // Execution breakpoints leave the access watch as it is, so the host hears only of types
        // '2' to '4'. The hook runs with lock_ held and must not call Handle.
        if (type >= '2' && hooks_.watchesChanged) hooks_.watchesChanged(hooks_.data);
        return true;
    }
    case 'D': // detach: answered, then the processor runs on
        reply = "OK";
        detach = true;
        return true;
    case 'c':
    case 'k':
        Resume();
        return false;
    case 's':
        // The address and the hook must be in place before Resume, or the instruction to be
        // stepped could run unnoticed.
        stepAddress_ = Reg(15);
        VL_GDB_LOG("Stepping instruction at %08x\n", stepAddress_);
        control_.installPostExecHook(control_.data, StepWatch, this);
        Resume();
        return false;
    case 0x03:
        return false;
    default:
        return true; // not supported: empty reply
    }
}

namespace {
constexpr int kWaitSliceMs = 50;
constexpr int kDebuggerWaitMs = 5000; // for an acknowledgement, or for room to send
constexpr int kExitWaitMs = 1000;     // the same at the shutdown, which never waits long
} // namespace

// Waits in short slices, so that a shutdown never waits on the debugger: false on a failed wait,
// after ms without the socket getting ready, and once Shutdown has begun.
bool GdbStub::WaitReady(int fd, short events, int ms) {
    // An interrupted poll counts as a full slice, so signals can shorten the wait but not prolong
    // it. Clearing active_ ends it within about one slice.
    for (int waited = 0; active_ && waited < ms; waited += kWaitSliceMs) {
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, kWaitSliceMs);
        if (r > 0) return true; // an error or hang-up too: the call that follows fails
        if (r < 0 && errno != EINTR) return false;
    }
    return false;
}

bool GdbStub::SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // The limit applies to each piece, not to the whole: a slow debugger that keeps taking
        // data is not cut off.
        if (!WaitReady(fd, POLLOUT, kDebuggerWaitMs)) return false;
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return in place of a
        // SIGPIPE that would end the process.
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool GdbStub::SendPacket(int fd, const std::string& text) {
    const std::string f = Frame(text);
    // A debugger that never acknowledges is dropped after a bounded number of resends.
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (!SendAll(fd, f.data(), f.size())) return false;
        char c;
        // The reply and its acknowledgement are handled in lockstep; a false return leaves it to
        // the caller to drop the connection.
        if (!WaitReady(fd, POLLIN, kDebuggerWaitMs) || recv(fd, &c, 1, MSG_DONTWAIT) != 1) return false;
        if (c == '+') return true;
        // "-" or anything else: send it again
    }
    return false;
}

bool GdbStub::Listen(u16 port, const std::string& address, std::string* error) {
    auto fail = [&](const char* what) {
        // The message is built before the close, which may change errno.
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (listenFd_ >= 0) close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        if (error) *error = "not an IPv4 address: " + address;
        return false;
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return fail("socket");
    const int on = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return fail("bind");
    if (listen(listenFd_, 5) != 0) return fail("listen");
    socklen_t sl = sizeof sa;
    // Reads the address back, because with port 0 the system has only now chosen the real port.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &sl);
    port_ = ntohs(sa.sin_port);
    // The pair must exist before the thread starts, since the loop polls wake_[0] from its first
    // round.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wake_) != 0) return fail("socketpair");
    thread_ = std::thread([this] { ListenerLoop(); });
    VL_GDB_LOG("Created GDB stub on port %d\n", int(port_));
    return true;
}

void GdbStub::Shutdown(const char* exitReply) {
    // Cleared first, so that a listener waiting on the debugger gives up soon and the join is
    // short. The client socket belongs to the listener until the join, and is used and closed here
    // only after it. A second call finds no thread and no open descriptors and does nothing.
    active_ = false;
    if (thread_.joinable()) {
        const u8 zero = 0;
        (void)!write(wake_[1], &zero, 1);
        thread_.join();
        if (exitReply && clientFd_ >= 0 && awaitingStop_) TellExit(exitReply);
        VL_GDB_LOG("Destroyed GDB stub on port %d\n", int(port_));
    }
    for (int* fd : {&listenFd_, &clientFd_, &wake_[0], &wake_[1]})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

// After the listener has ended: the debugger's wait ends with the run's end in place of a closed
// connection. Its acknowledgement is read before the close, which would otherwise reset the
// connection and could lose the reply on the way.
void GdbStub::TellExit(const char* reply) {
    awaitingStop_ = false;
    const std::string f = Frame(reply);
    pollfd p{clientFd_, POLLOUT, 0};
    // Polls directly because WaitReady returns false at once when active_ is cleared. The two
    // waits take at most about two seconds together.
    if (poll(&p, 1, kExitWaitMs) <= 0 ||
        send(clientFd_, f.data(), f.size(), MSG_NOSIGNAL | MSG_DONTWAIT) <= 0)
        return;
    p = pollfd{clientFd_, POLLIN, 0};
    char c;
    if (poll(&p, 1, kExitWaitMs) > 0) (void)!recv(clientFd_, &c, 1, MSG_DONTWAIT);
}

void GdbStub::ListenerLoop() {
    // Returns the connection state to its start for the next debugger. A connection that did send
    // a packet or a break leaves the processor as it is, stopped or running.
    auto drop = [this] {
        close(clientFd_);
        clientFd_ = -1;
        reader_ = Reader{};
        awaitingStop_ = false;
        // A connection that left without a word never saw the stop it caused: the processor runs on.
        if (attachHeld_ && !clientSpoke_) {
            std::lock_guard<std::mutex> hold(lock_);
            Resume();
        }
        attachHeld_ = false;
    };
    for (;;) {
        pollfd fds[3] = {{wake_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, POLLIN, 0}};
        // While the attach stop is pending the client is left out of the poll; its revents then
        // stay 0 and its packets wait in the socket.
        if (poll(fds, clientFd_ >= 0 && !attachPending_ ? 3 : 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) {
            u8 b = 0;
            // A 0 byte, or a failed read, ends the thread.
            if (read(wake_[0], &b, 1) != 1 || b != 1) return;
            if (attachPending_) {
                // The stop a connection asked for: the debugger asks where it is itself.
                attachPending_ = false;
                attachHeld_ = true;
                // No stop reply is sent here, since this debugger has not continued anything and
                // would take it for an answer to another packet.
                running_ = false;
            } else if (running_.exchange(false)) {
                VL_GDB_LOG("\nBreak from Emulation\n");
                awaitingStop_ = false;
                if (clientFd_ >= 0 && !SendPacket(clientFd_, StopReply())) drop();
            }
            // Polls afresh, because drop may have closed the client to which the remaining results
            // refer.
            continue;
        }
        if (fds[1].revents) {
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                if (clientFd_ >= 0)
                    close(fd); // one debugger at a time
                else {
                    const int on = 1;
                    // Packets are short and each waits for an answer, so delaying small segments
                    // to merge them would only slow the exchange.
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    clientFd_ = fd;
                    clientSpoke_ = false;
                    // A debugger expects a stopped target: stop the running processor first.
                    if (running_) {
                        attachPending_ = true;
                        RequestBreak();
                    }
                }
            }
        }
        if (clientFd_ >= 0 && fds[2].revents) {
            char buf[512];
            const ssize_t n = recv(clientFd_, buf, sizeof buf, 0);
            if (n <= 0) {
                drop();
                continue;
            }
            // One receive may hold several packets or part of one; reader_ keeps the state between
            // rounds. The loop ends early when a packet leads to a drop.
            for (ssize_t i = 0; i < n && clientFd_ >= 0; ++i) {
                const int r = Feed(reader_, u8(buf[i]));
                // Acknowledgements give 0 and do not count as speaking.
                if (r != 0) clientSpoke_ = true;
                if (r == 3 && running_) {
                    VL_GDB_LOG("Breaking execution\n");
                    RequestBreak();
                } else if (r == 2) {
                    // A packet that arrives while the processor runs is refused with "-", just
                    // like one with a wrong checksum.
                    const bool ok = reader_.receivedSum == reader_.sum && !running_;
                    if (!SendAll(clientFd_, ok ? "+" : "-", 1)) {
                        drop();
                        break;
                    }
                    // A detach resumes only once its reply is taken: a processor running on may end
                    // the run, and the shutdown then would cut the reply off.
                    std::string reply;
                    bool detach = false;
                    const bool answered = ok && Answer(reader_.text, reply, detach);
                    // Setting this after the resume is not too late: the stop is handled by this
                    // same thread, in a later round. 'k' also resumes, but its sender waits for no
                    // stop.
                    if (ok && !answered) awaitingStop_ = reader_.text[0] == 'c' || reader_.text[0] == 's';
                    const bool sent = !answered || SendPacket(clientFd_, reply);
                    // Done even when the reply could not be sent, so a debugger lost while
                    // detaching does not leave the processor stopped.
                    if (detach) Detach();
                    if (!sent) drop();
                }
            }
        }
    }
}
