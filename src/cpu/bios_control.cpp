// BIOS service tables and the control services: halting, interrupt waits, the delay loop and
// the small register services.
#include "core/io_registers.h"
#include "core/machine.h"
#include "cpu/bios.h"
#include "cpu/bios_services.h"
#include "cpu/cp15.h"

namespace bios {

namespace {
constexpr u32 ARM7_IRQ_CHECK_WORD = 0x0380FFF8;

// On the ARM9 the word sits in the data TCM and moves with it, so the address is worked out afresh
// at each call: a dtcmRegion of 0x027C000A loses its low 12 bits and gives 0x027C3FF8.
template <int P> u32 IrqCheckWordAddress() {
    if constexpr (P == ARMCPU_ARM9)
        return (cp15.dtcmRegion & ~0xFFFu) + 0x3FF8;
    else
        return ARM7_IRQ_CHECK_WORD;
}

bool ConsoleIsDebug() {
    return consoleState.debugConsole != 0;
}
} // namespace

template <int P> u32 SoftReset() {
    return 1;
}

// Fills the table slots that have no service of their own, so that each of the 32 numbers has a
// routine to call; registers and memory stay as they were.
template <int P> u32 bios_nop() {
    return 3;
}

template <int P> u32 Halt() {
    CpuOf<P>().haltFlags = 3;
    RequestRunnerCheck();
    return 1;
}

// Waits by repetition: unless an awaited bit is already set, it halts with R15 back on the SWI, so
// each wake-up runs the whole routine again. intrWaitStarted tells these later passes from the
// first.
template <int P> u32 IntrWait() {
    ArmCpu& cpu = CpuOf<P>();
    Write32<P>(IoAddress(REG_IME), 1);
    const u32 checkAddr = IrqCheckWordAddress<P>();
    const u32 w = Read32<P>(checkAddr);
    const u32 awaited = cpu.R[1];
    // R0 is still 1 on a repeated pass. Without the intrWaitStarted test, that pass would discard
    // the very request that woke the processor and the wait would not end.
    if (!cpu.intrWaitStarted && cpu.R[0] == 1) {
        // First pass with discard: forget requests that came before the call.
        Write32<P>(checkAddr, w & ~awaited);
        cpu.intrWaitStarted = 1;
    } else {
        cpu.intrWaitStarted = 1;
        if (w & awaited) {
            // Only the awaited bits are used up: with w = 5 and awaited = 1, 4 is written back and
            // stays for a later wait. R15 is left alone here, so execution goes on after the SWI.
            Write32<P>(checkAddr, w & ~awaited);
            cpu.intrWaitStarted = 0;
            return 1;
        }
    }
    // Run this SWI again once the processor wakes up.
    cpu.R[15] = cpu.instructionAddress;
    cpu.nextFetchAddress = cpu.instructionAddress;
    cpu.haltFlags = 3;
    RequestRunnerCheck();
    return 1;
}

// Bit 0 of the mask is the V-blank interrupt. A repeated pass comes through here again and sets
// the same two values.
template <int P> u32 VBlankIntrWait() {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[0] = 1;
    cpu.R[1] = 1;
    return IntrWait<P>();
}

template <int P> u32 WaitByLoop() {
    ArmCpu& cpu = CpuOf<P>();
    // 64 bits keep the product exact before it is saturated: 0xFFFFFFFF loops of 8 cycles do not
    // fit in 32.
    const u64 n = cpu.R[0];
    cpu.R[0] = 0;
    u64 perLoop;
    if constexpr (P == ARMCPU_ARM9)
        perLoop = (cp15.control & (CP15_CTRL_DTCM_ENABLE | CP15_CTRL_ITCM_ENABLE)) ? 2 : 8;
    else
        perLoop = 4;
    return SaturateCycles(n * perLoop);
}

template <int P> u32 IsDebugger() {
    CpuOf<P>().R[0] = ConsoleIsDebug() ? 1 : 0;
    return 1;
}

template <int P> u32 GetBootProcs() {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[0] = 0x00000A2E;
    cpu.R[1] = 0x00002C3C;
    cpu.R[3] = 0x000005FF;
    return 1;
}

template <int P> u32 CustomHalt() {
    Write8<P>(IoAddress(REG_HALTCNT), (u8)CpuOf<P>().R[2]);
    return 1;
}

template <int P> u32 Sleep() {
    Write8<P>(IoAddress(REG_HALTCNT), HALTCNT_SLEEP);
    return 1;
}

template <int P> u32 CustomPost() {
    Write8<P>(IoAddress(REG_POSTFLG), (u8)CpuOf<P>().R[0]);
    return 1;
}

// Moves the bias to the level R0 asks for (0, or 200h for any other value) at once; the time
// taken is that of the BIOS's ramp of R1 per step.
template <int P> u32 SoundBias() {
    // The old level must be read before the write, as the cost is the distance times R1: from 0 to
    // 200h with R1 = 8 takes 512 * 8 = 4096 cycles, and none if the level is already right.
    const u32 c = Read32<P>(IoAddress(REG_SOUNDBIAS));
    const u32 b = CpuOf<P>().R[0] ? SOUNDBIAS_DEFAULT : 0;
    Write32<P>(IoAddress(REG_SOUNDBIAS), b);
    const u64 diff = b > c ? b - c : c - b;
    return SaturateCycles(diff * CpuOf<P>().R[1]);
}

BIOS_CONTROL_SERVICES(BIOS_INSTANTIATE)

} // namespace bios

using namespace bios;

#define ARM9(name) &name<ARMCPU_ARM9>
#define ARM7(name) &name<ARMCPU_ARM7>

// The first index is the processor number, the second the service number, so the position of an
// entry is its meaning: CpuSet must stay at 11 in both rows.
const SwiRoutine SwiTable[2][32] = {
    {
        ARM9(SoftReset),
        ARM9(bios_nop),
        ARM9(bios_nop),
        ARM9(WaitByLoop),
        ARM9(IntrWait),
        ARM9(VBlankIntrWait),
        ARM9(Halt),
        ARM9(bios_nop),
        ARM9(bios_nop),
        ARM9(Div),
        ARM9(bios_nop),
        ARM9(CpuSet),
        ARM9(CpuFastSet),
        ARM9(Sqrt),
        ARM9(GetCRC16),
        ARM9(IsDebugger),
        ARM9(BitUnPack),
        ARM9(LZ77UnCompWram),
        ARM9(LZ77UnCompVram),
        ARM9(HuffUnComp),
        ARM9(RLUnCompWram),
        ARM9(RLUnCompVram),
        ARM9(Diff8bitUnFilterWram),
        ARM9(bios_nop),
        ARM9(Diff16bitUnFilter),
        ARM9(bios_nop),
        ARM9(bios_nop),
        ARM9(bios_nop),
        ARM9(bios_nop),
        ARM9(bios_nop),
        ARM9(bios_nop),
        ARM9(CustomPost),
    },
    {
        ARM7(SoftReset),      ARM7(bios_nop),
        ARM7(bios_nop),       ARM7(WaitByLoop),
        ARM7(IntrWait),       ARM7(VBlankIntrWait),
        ARM7(Halt),           ARM7(Sleep),
        ARM7(SoundBias),      ARM7(Div),
        ARM7(bios_nop),       ARM7(CpuSet),
        ARM7(CpuFastSet),     ARM7(Sqrt),
        ARM7(GetCRC16),       ARM7(IsDebugger),
        ARM7(BitUnPack),      ARM7(LZ77UnCompWram),
        ARM7(LZ77UnCompVram), ARM7(HuffUnComp),
        ARM7(RLUnCompWram),   ARM7(RLUnCompVram),
        ARM7(bios_nop),       ARM7(bios_nop),
        ARM7(bios_nop),       ARM7(bios_nop),
        ARM7(GetSineTable),   ARM7(GetPitchTable),
        ARM7(GetVolumeTable), ARM7(GetBootProcs),
        ARM7(bios_nop),       ARM7(CustomHalt),
    },
};

// Relies on the order of the kinds: those up to SLICED_CRC16 belong to the copy services, later
// ones to decompression. Bios_ProgressValid splits them at the same point.
template <int P> u32 Bios_ContinueService() {
    const u32 kind = CpuOf<P>().biosProgress.kind;
    return kind <= SLICED_CRC16 ? ContinueCopyService<P>(kind) : ContinueDecompService<P>(kind);
}
template u32 Bios_ContinueService<ARMCPU_ARM9>();
template u32 Bios_ContinueService<ARMCPU_ARM7>();

bool Bios_ProgressValid(const BiosProgress& p) {
    // No service under way is valid. Kinds out of range must be refused here, because
    // DecompProgressValid would take an unknown one for an LZ77 or run-length stream.
    if (p.kind == SLICED_NONE || p.kind >= SLICED_COUNT) return p.kind == SLICED_NONE;
    return p.kind <= SLICED_CRC16 ? CopyProgressValid(p) : DecompProgressValid(p);
}
