#include "debug/gdb_session.h"

#include <chrono>
#include <vector>

#include "core/corestate.h"
#include "core/machine.h"
#include "core/memhooks.h"
#include "cpu/armcpu.h"
#include "cpu/cpu_control.h"

namespace {
ArmCpu& Cpu(int proc) {
    return proc == 0 ? arm9Cpu : arm7Cpu;
}
GdbStub* StubOf(void* data) {
    return static_cast<GdbStub*>(data);
}
} // namespace

bool GdbSession::Start(const GdbSessionOptions& options, std::string& error) {
    Stop();
    for (int proc = 0; proc < 2; proc++) {
        if (options.ports[proc] < 0) continue;
        ArmCpu& cpu = Cpu(proc);
        Slot& slot = slots_[proc];
        slot.session = this;
        slot.proc = proc;
        GdbHostHooks hooks;
        hooks.stallAll = OnStop;
        hooks.resumeAll = OnResume;
        hooks.watchesChanged = OnWatchesChanged;
        hooks.breakRequested = OnBreakRequested;
        hooks.data = &slot;
        // The stub's own reads and writes go the side-effect-free way of the processor's interface.
        slot.stub = std::make_unique<GdbStub>(cpu.controlInterface, cpu.ownMemoryInterface,
                                              &cpu.ownMemoryInterface, hooks);
        std::string why;
        if (!slot.stub->Listen((u16)options.ports[proc], options.address, &why)) {
            error = std::string("cannot open the ") + (proc == 0 ? "ARM9" : "ARM7") + " debugger port " +
                    std::to_string(options.ports[proc]) + " on " + options.address + ": " + why;
            Stop();
            return false;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    for (int proc = 0; proc < 2; proc++) {
        Slot& slot = slots_[proc];
        if (!slot.stub) continue;
        ArmCpu& cpu = Cpu(proc);
        memDebugWatch[proc].data = slot.stub.get();
        memDebugWatch[proc].access = [](void* d, u32 addr, u32 size, int kind) {
            StubOf(d)->WatchAccess(addr, size, kind == MEMHOOK_WRITE);
        };
        ArmCpu_SetMemoryInterface(&cpu, slot.stub->WatchMemory());
        if (options.waitForDebugger)
            slot.stopped = true;
        else
            slot.stub->StartRunning();
    }
    gdbHold.data = this;
    gdbHold.wait = [](void* d) { static_cast<GdbSession*>(d)->HoldWhileStopped(); };
    return true;
}

void GdbSession::Stop(const char* exitReply) {
    for (int proc = 0; proc < 2; proc++) {
        Slot& slot = slots_[proc];
        if (!slot.stub) continue;
        slot.stub->Shutdown(exitReply);
        ArmCpu& cpu = Cpu(proc);
        ArmCpu_ResetMemoryInterfaceToOwn(&cpu);
        ArmCpu_ClearPostExecHook(&cpu);
        memDebugWatch[proc] = MemDebugWatch{};
        slot.stub.reset();
        slot.pending = slot.stopped = false;
    }
    if (gdbHold.data == this) {
        gdbHold.wait = nullptr;
        gdbHold.data = nullptr;
        gdbHold.pending.store(0, std::memory_order_release);
        MemHook_SetDebuggerRanges(MEMHOOK_READ, {});
        MemHook_SetDebuggerRanges(MEMHOOK_WRITE, {});
        __atomic_store_n(&arm9Cpu.stalled, 0u, __ATOMIC_RELAXED);
        __atomic_store_n(&arm7Cpu.stalled, 0u, __ATOMIC_RELAXED);
    }
}

// On the emulation thread, inside the instruction (or before it, at a breakpoint).
void GdbSession::OnStop(void* data) {
    Slot& slot = *static_cast<Slot*>(data);
    std::lock_guard<std::mutex> hold(slot.session->lock_);
    slot.pending = true;
    StallCpus();
    gdbHold.pending.store(1, std::memory_order_release);
}

// On a listener thread: continue, step or detach.
void GdbSession::OnResume(void* data) {
    Slot& slot = *static_cast<Slot*>(data);
    GdbSession& s = *slot.session;
    std::lock_guard<std::mutex> hold(s.lock_);
    slot.stopped = false;
    if (!s.AnyStopped()) {
        __atomic_store_n(&arm9Cpu.stalled, 0u, __ATOMIC_RELAXED);
        __atomic_store_n(&arm7Cpu.stalled, 0u, __ATOMIC_RELAXED);
    }
    s.resumed_.notify_all();
}

// On a listener thread: a hold in progress looks at the request at once.
void GdbSession::OnBreakRequested(void* data) {
    GdbSession& s = *static_cast<Slot*>(data)->session;
    std::lock_guard<std::mutex> hold(s.lock_);
    s.resumed_.notify_all();
}

// On a listener thread, while its processor is stopped and so the machine held: the access path
// reads the ranges without a lock.
void GdbSession::OnWatchesChanged(void* data) {
    GdbSession& s = *static_cast<Slot*>(data)->session;
    std::vector<MemHookIsland> reads, writes;
    for (const Slot& slot : s.slots_) {
        if (!slot.stub) continue;
        for (char type : {'2', '3', '4'})
            for (const GdbBreakpoint& b : slot.stub->Watches(type)) {
                const u64 end = (u64)b.address + (b.length ? b.length : 1);
                const MemHookIsland island{b.address, end > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)end};
                if (type != '3') writes.push_back(island);
                if (type != '2') reads.push_back(island);
            }
    }
    MemHook_SetDebuggerRanges(MEMHOOK_READ, reads);
    MemHook_SetDebuggerRanges(MEMHOOK_WRITE, writes);
}

void GdbSession::HoldWhileStopped() {
    std::unique_lock<std::mutex> hold(lock_);
    gdbHold.pending.store(0, std::memory_order_relaxed);
    for (;;) {
        // The instruction is over: only now may the debugger look at the processor.
        for (Slot& slot : slots_)
            if (slot.pending) {
                slot.pending = false;
                slot.stopped = true;
                slot.stub->AnnounceStop();
            }
        if (!AnyStopped()) break;
        // A processor the hold keeps from running never reaches the instruction its break waits
        // for: it stops here (the stop takes the lock itself).
        bool broke = false;
        for (Slot& slot : slots_)
            if (slot.stub && !slot.stopped && slot.stub->BreakWanted()) {
                hold.unlock();
                slot.stub->BreakAtRest();
                hold.lock();
                broke = true;
            }
        if (broke) continue;
        resumed_.wait_for(hold, std::chrono::milliseconds(100));
        if (quit && quit()) {
            // The run ends: nothing more runs, and the frame loop is left.
            for (Slot& slot : slots_)
                slot.stopped = false;
            ClearExecuteEnabled();
            break;
        }
    }
}
