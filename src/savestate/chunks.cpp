// The chunk list of a savestate: every unit's chunk in a fixed order, the field tables of the
// chunks this subsystem frames itself, and the dispatch of the reader.
#include <cstdio>
#include <cstring>
#include <vector>
#include "addons/loaded_rom.h"
#include "addons/slot1.h"
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/divsqrt.h"
#include "core/gamecard.h"
#include "core/gxfifo.h"
#include "core/input.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/spi.h"
#include "core/timers.h"
#include "cpu/armcpu.h"
#include "cpu/bios.h"
#include "cpu/cp15.h"
#include "firmware/flash.h"
#include "gfx3d/render_state.h"
#include "gfx3d/savestate.h"
#include "gpu/display_fifo.h"
#include "gpu/gpu.h"
#include "host/host_interface.h"
#include "host/microphone.h"
#include "rtc/rtc.h"
#include "savestate/chunk_list.h"
#include "savestate/chunks_ext.h"
#include "savestate/savestate.h"
#include "sound/spu_state.h"
#include "utils/calendar_time.h"
#include "utils/chunk_table.h"
#include "utils/emufile.h"
#include "wifi/wifi_savestate.h"

namespace {

// Copies exactly four tag characters without a terminator, so the tag needs at least four. The row
// keeps the data pointer and not the data, which must therefore outlive the table; size times
// count is the number of bytes it covers.
SaveChunkField Field(const char* tag, u32 size, u32 count, void* data) {
    SaveChunkField f{};
    std::memcpy(f.tag, tag, 4);
    f.elementSize = size;
    f.count = count;
    f.data = data;
    return f;
}

// Both processors share this layout and differ by the first tag character: prefix '9' with "REG"
// makes "9REG", prefix '7' makes "7REG". The rows point into the processor passed in, so a read
// changes its registers directly.
std::vector<SaveChunkField> CpuFields(ArmCpu& c, char prefix) {
    auto F = [&](const char* rest, u32 size, u32 count, void* data) {
        // This local array may go away after the call, because Field copies the characters.
        char tag[5] = {prefix, rest[0], rest[1], rest[2], 0};
        return Field(tag, size, count, data);
    };
    return {
        F("INS", 4, 1, &c.instruction),
        F("INA", 4, 1, &c.instructionAddress),
        F("INN", 4, 1, &c.nextFetchAddress),
        F("REG", 4, 16, c.R),
        F("CPS", 4, 1, &c.CPSR),
        F("SPS", 4, 1, &c.SPSR),
        F("DUS", 4, 1, &c.R13_usr),
        F("EUS", 4, 1, &c.R14_usr),
        F("DSV", 4, 1, &c.R13_svc),
        F("ESV", 4, 1, &c.R14_svc),
        F("DAB", 4, 1, &c.R13_abt),
        F("EAB", 4, 1, &c.R14_abt),
        F("DUN", 4, 1, &c.R13_und),
        F("EUN", 4, 1, &c.R14_und),
        F("DIR", 4, 1, &c.R13_irq),
        F("EIR", 4, 1, &c.R14_irq),
        F("8FI", 4, 1, &c.R8_fiq),
        F("9FI", 4, 1, &c.R9_fiq),
        F("AFI", 4, 1, &c.R10_fiq),
        F("BFI", 4, 1, &c.R11_fiq),
        F("CFI", 4, 1, &c.R12_fiq),
        F("DFI", 4, 1, &c.R13_fiq),
        F("EFI", 4, 1, &c.R14_fiq),
        F("SVC", 4, 1, &c.SPSR_svc),
        F("ABT", 4, 1, &c.SPSR_abt),
        F("UND", 4, 1, &c.SPSR_und),
        F("IRQ", 4, 1, &c.SPSR_irq),
        F("FIQ", 4, 1, &c.SPSR_fiq),
        F("int", 4, 1, &c.vectorBase),
        F("LDT", 1, 1, &c.ldtBit),
        F("FRZ", 4, 1, &c.haltFlags),
        F("iws", 1, 1, &c.intrWaitStarted),
        F("SLF", 1, 1, &c.selfBranchTaken),
    };
}

// A BIOS service still under way; written only then, so that other states stay as they were.
std::vector<SaveChunkField> CpuServiceFields(ArmCpu& c, char prefix) {
    // For prefix '9' the tags are "9BSK" and "9BSW". The kind tells WriteCpu whether a service is
    // under way, and the sixteen words are its saved progress.
    const char kind[5] = {prefix, 'B', 'S', 'K', 0}, words[5] = {prefix, 'B', 'S', 'W', 0};
    return {Field(kind, 4, 1, &c.biosProgress.kind), Field(words, 4, 16, c.biosProgress.words)};
}

// Translates the MMU's row type into the one the chunk writer takes. Only the pointers are copied,
// so both tables refer to the same memory.
std::vector<SaveChunkField> FromMmu(const MmuSaveField* f, u32 n) {
    std::vector<SaveChunkField> out;
    for (u32 i = 0; i < n; i++)
        out.push_back(Field(f[i].tag, f[i].size, f[i].count, f[i].data));
    return out;
}

// Timers keep their fields per timer; the chunks carry them as arrays of eight.
struct TimerStaging {
    // Index i stands for timer i % 4 of processor i / 4, so entry 5 is timers[1][1]. Chunk 5
    // carries due and chunk 60 carries the other arrays, which is why a load can put the timers
    // together only after both.
    u16 counter[8];
    u32 mode[8], on[8], run[8];
    u16 reload[8];
    u64 due[8];
} timerStaging;

// Used before a save to collect the values, and before a load to give defaults for fields the
// state lacks. Timers_CatchUp comes before the copy, so that whatever it updates in the timers is
// included.
void FillTimerStaging() {
    Timers_CatchUp();
    for (int i = 0; i < 8; i++) {
        const TimerState& t = timers[i / 4][i % 4];
        timerStaging.counter[i] = t.counter;
        timerStaging.mode[i] = t.mode;
        timerStaging.on[i] = t.on;
        timerStaging.run[i] = t.run;
        timerStaging.reload[i] = t.reload;
        timerStaging.due[i] = t.overflowTime;
    }
}
// Writes back all eight timers at once. Fields that no chunk supplied still hold what
// FillTimerStaging put there before the load, so those members keep their values.
void ApplyTimerStaging() {
    for (int i = 0; i < 8; i++) {
        TimerState& t = timers[i / 4][i % 4];
        t.counter = timerStaging.counter[i];
        t.mode = timerStaging.mode[i];
        t.on = timerStaging.on[i];
        t.run = timerStaging.run[i];
        t.reload = timerStaging.reload[i];
        t.overflowTime = timerStaging.due[i];
    }
}

// Only _TCY goes through the staging arrays; the other rows point at live variables, which change
// as soon as the chunk is read. The sizes given here must match those variables.
std::vector<SaveChunkField> SystemFields() {
    return {
        Field("_WCY", 4, 2, idleCycles),
        Field("_TCY", 8, 8, timerStaging.due),
        Field("_VCT", 4, 1, &lineState.vcount),
        Field("_LRC", 1, 1, &lineState.lineRepeatCount),
        Field("_LIR", 4, 2, lineState.pendingLineIrq),
        Field("_TPX", 2, 1, &touchState.touchAdcX),
        Field("_TPY", 2, 1, &touchState.touchAdcY),
        Field("_STX", 2, 1, &touchState.rawX),
        Field("_STY", 2, 1, &touchState.rawY),
        Field("_TPB", 4, 1, &touchState.touchActive),
        Field("_TPC", 4, 1, &touchState.jitterCounter),
        Field("_IFB", 4, 1, &directBootDone),
        Field("_DBG", 4, 1, &consoleState.debugConsole),
        Field("_ENS", 4, 1, &consoleState.ensataEmulation),
        Field("_TYP", 4, 1, &consoleState.consoleType),
        Field("_ENH", 4, 1, &consoleState.ensataHandshake),
        Field("_ENI", 4, 1, &consoleState.ensataIpcLatch),
        Field("_SLP", 4, 1, &consoleSleeping),
        Field("_STL", 4, 1, &cpuStallMask),
        Field("_PDL", 2, 1, &consoleState.paddlePosition),
        Field("_P00", 1, 1, &spi.power.lcdEnable),
        Field("_P01", 1, 1, &spi.power.engineAEnable),
        Field("_P02", 1, 1, &spi.power.renderEnable),
        Field("_P03", 1, 1, &spi.power.geometryEnable),
        Field("_P04", 1, 1, &spi.power.engineBEnable),
        Field("_P05", 1, 1, &spi.power.displaySwap),
        Field("_P0G", 1, 1, &spi.power.speakerEnable),
        Field("_P0R", 1, 1, &spi.power.wirelessEnable),
        Field("_LAG", 1, 1, &lagFlag),
        Field("_LGS", 4, 1, &lagStreak),
        Field("_IPH", 4, 1, &ipc.handshakeState),
        Field("_IPL", 4, 1, &ipc.debugLatch),
    };
}

// The MMU supplies the first rows and this function appends the rest. The timer rows point at the
// staging arrays, so reading this chunk alone does not yet change the timers.
std::vector<SaveChunkField> MapFields() {
    u32 n = 0;
    // The row count comes back through n, so this call has to be complete before FromMmu uses it.
    const MmuSaveField* m = Mmu_MapChunkFields(n);
    std::vector<SaveChunkField> out = FromMmu(m, n);
    const std::vector<SaveChunkField> more = {
        Field("MTIM", 2, 8, timerStaging.counter),
        Field("MTMO", 4, 8, timerStaging.mode),
        Field("MTON", 4, 8, timerStaging.on),
        Field("MTRN", 4, 8, timerStaging.run),
        Field("MTRL", 2, 8, timerStaging.reload),
        Field("MIME", 4, 2, irq.ime),
        Field("MIE_", 4, 2, irq.ie),
        Field("MIF_", 4, 2, irq.iflags),
        Field("MIFP", 4, 2, irq.ifPending),
        Field("MGXC", 8, 1, &gxFifoDueTime),
        Field("M_SX", 2, 1, &spi.spiCnt),
        Field("M_SC", 2, 1, &spi.spiCommand),
        Field("MASX", 2, 1, &gameCard.auxSpiCnt),
        Field("MDV1", 4, 1, &divSqrt.divRunning),
        Field("MDV2", 8, 1, &divSqrt.divResult),
        Field("MDV3", 8, 1, &divSqrt.divRemainder),
        Field("MDV5", 8, 1, &divSqrt.divReadyTime),
        Field("MSQ1", 4, 1, &divSqrt.sqrtRunning),
        Field("MSQ2", 4, 1, &divSqrt.sqrtResult),
        Field("MSQ4", 8, 1, &divSqrt.sqrtReadyTime),
        Field("BUCO", 1, 1, &firmwareFlash.command),
        Field("BUAD", 4, 1, &firmwareFlash.address),
        Field("BUAS", 1, 1, &firmwareFlash.addressBytesPending),
        Field("BUAZ", 1, 1, &firmwareFlash.addressSize),
        Field("BUWE", 4, 1, &firmwareFlash.writeEnable),
        Field("BUWR", 4, 1, &firmwareFlash.writeable),
        Field("GC0T", 4, 1, &gameCard.transferCount[0]),
        Field("GC0M", 4, 1, &gameCard.transferMode[0]),
        Field("GC1T", 4, 1, &gameCard.transferCount[1]),
        Field("GC1M", 4, 1, &gameCard.transferMode[1]),
        Field("F0TH", 1, 1, &ipc.fifo[0].head),
        Field("F0TL", 1, 1, &ipc.fifo[0].tail),
        Field("F0SZ", 1, 1, &ipc.fifo[0].size),
        Field("F0BF", 4, 16, ipc.fifo[0].data),
        Field("F0LT", 4, 1, &ipc.fifo[0].lastTaken),
        Field("F1TH", 1, 1, &ipc.fifo[1].head),
        Field("F1TL", 1, 1, &ipc.fifo[1].tail),
        Field("F1SZ", 1, 1, &ipc.fifo[1].size),
        Field("F1BF", 4, 16, ipc.fifo[1].data),
        Field("F1LT", 4, 1, &ipc.fifo[1].lastTaken),
        Field("FDHD", 4, 1, &dispFifo.head),
        Field("FDTL", 4, 1, &dispFifo.tail),
        Field("FDBF", 4, DISPFIFO_WORDS, dispFifo.data),
        Field("PMCN", 1, 1, &spi.powerControl),
        Field("PMCW", 4, 1, &spi.powerControlWritten),
        Field("PMCR", 1, 5, spi.powerRegisters),
        Field("TSCH", 4, 1, &spi.tscHalfToggle),
    };
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Restoring frameCount also moves the real-time clock back when it runs on emulated time, since
// Rtc_GetTimeTicks derives its seconds from it.
std::vector<SaveChunkField> CounterFields() {
    return {Field("FRAC", 4, 1, &frameCount), Field("LAGC", 4, 1, &lagFrameCount)};
}

// Game information: written from the running ROM, read into locals for the ROM check.
struct GameInfo {
    // A copy apart from loadedRom, so that reading a state's header cannot alter that of the
    // running ROM and the two can be compared afterwards.
    u8 header[512];
    u32 romSize;
    u8 major, minor, build;
    u32 revision;
    u64 saveTime;
} gameInfo;
std::vector<SaveChunkField> GameInfoFields() {
    return {Field("GINF", 1, 512, gameInfo.header), Field("GRSZ", 1, 4, &gameInfo.romSize),
            Field("DVMJ", 1, 1, &gameInfo.major),   Field("DVMI", 1, 1, &gameInfo.minor),
            Field("DSBD", 1, 1, &gameInfo.build),   Field("GREV", 1, 4, &gameInfo.revision),
            Field("GTIM", 1, 8, &gameInfo.saveTime)};
}
// The three reserved chunks share this byte, so a save writes whatever the last of them loaded
// left in it.
u8 reservedByte;
std::vector<SaveChunkField> ReservedFields() {
    return {Field("RESV", 1, 1, &reservedByte)};
}

// The first list is taken by value and extended, which leaves the caller's own table as it was.
// The processor tables depend on that: the short one is for writing, the joined one for reading.
std::vector<SaveChunkField> Joined(std::vector<SaveChunkField> a, const std::vector<SaveChunkField>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Members are initialised in the order they are declared, so the plain and service tables must
// stay above the joined ones built from them.
struct Tables {
    std::vector<SaveChunkField> arm9 = CpuFields(arm9Cpu, '9');
    std::vector<SaveChunkField> arm7 = CpuFields(arm7Cpu, '7');
    std::vector<SaveChunkField> arm9Service = CpuServiceFields(arm9Cpu, '9');
    std::vector<SaveChunkField> arm7Service = CpuServiceFields(arm7Cpu, '7');
    std::vector<SaveChunkField> arm9Read = Joined(arm9, arm9Service);
    std::vector<SaveChunkField> arm7Read = Joined(arm7, arm7Service);
    // All of main RAM (read, and written on the 16 MB console), the first 8 MB, the first 4 MB.
    std::vector<SaveChunkField> memory, memory8, memory4;
    std::vector<SaveChunkField> system = SystemFields();
    std::vector<SaveChunkField> map = MapFields();
    std::vector<SaveChunkField> counters = CounterFields();
    std::vector<SaveChunkField> game = GameInfoFields();
    std::vector<SaveChunkField> reserved = ReservedFields();
    // The smaller memory tables are the full one with rows left out: memory8 lacks WRA2, and
    // memory4 lacks both WRA2 and WRAX. The other memories appear in all three.
    Tables() {
        u32 n = 0;
        const MmuSaveField* m = Mmu_MemoryChunkFields(n);
        memory = FromMmu(m, n);
        for (const SaveChunkField& f : memory) {
            if (std::memcmp(f.tag, "WRA2", 4) == 0) continue;
            memory8.push_back(f);
            if (std::memcmp(f.tag, "WRAX", 4) != 0) memory4.push_back(f);
        }
    }
};
// Built at the first call and kept for the rest of the run, so every pointer in the rows,
// including those the MMU hands over, has to stay valid from then on.
Tables& T() {
    static Tables t;
    return t;
}

void WriteTable(EMUFILE& os, const std::vector<SaveChunkField>& f) {
    Savestate_WriteTableFields(os, f.data(), (u32)f.size());
}
bool ReadTable(EMUFILE& is, u32 size, const std::vector<SaveChunkField>& f) {
    return Savestate_ReadTableChunk(is, size, f.data(), (u32)f.size());
}

// The service rows follow the normal ones in the same chunk. The reader is given the joined table,
// so one reader handles both forms.
void WriteCpu(EMUFILE& os, const ArmCpu& cpu, const std::vector<SaveChunkField>& f,
              const std::vector<SaveChunkField>& service) {
    WriteTable(os, f);
    if (cpu.biosProgress.kind) WriteTable(os, service);
}
// A state without the service fields has none under way; one with them must hold a state the
// service could have left.
bool ReadCpu(EMUFILE& is, u32 size, ArmCpu& cpu, const std::vector<SaveChunkField>& f) {
    // Cleared first because a chunk without the service tags writes nothing here, and a service
    // from before the load would otherwise seem to be still under way.
    cpu.biosProgress = {};
    return ReadTable(is, size, f) && Bios_ProgressValid(cpu.biosProgress);
}

// Between two instructions a processor is in a mode it has, and its pipeline holds the next
// instruction of the set its T bit names, fetched as the prefetch leaves it. Anything else comes
// from a damaged state; the Thumb step would even index its table with an ARM word.
bool CpuLoadedValid(const ArmCpu& c, const char* name, std::string& error) {
    // The error text is set only when the check fails, so a caller can chain the checks and keep
    // the first message.
    char why[200];
    const bool thumb = (c.CPSR & CPSR_T) != 0;
    // An ARM instruction at 02000000 needs a next fetch at 02000004 and R15 at 02000008; a Thumb
    // one there needs 02000002 and 02000004. The address must be a multiple of the instruction
    // size, and a Thumb instruction must fit 16 bits.
    const u32 size = thumb ? 2 : 4, at = c.instructionAddress;
    if (BankOfMode(c.CPSR) == BANK_NONE) {
        std::snprintf(why, sizeof why, "the savestate's %s processor is in no mode it has (CPSR %08X)", name,
                      c.CPSR);
    } else if ((thumb && c.instruction > 0xFFFF) || (at & (size - 1)) != 0 || c.R[15] != at + 2 * size ||
               c.nextFetchAddress != at + size) {
        std::snprintf(why, sizeof why,
                      "the savestate's %s processor is in %s state (CPSR %08X) but its pipeline is not "
                      "(instruction %08X at %08X, R15 %08X)",
                      name, thumb ? "Thumb" : "ARM", c.CPSR, c.instruction, at, c.R[15]);
    } else {
        return true;
    }
    error = why;
    return false;
}

// The first word of the coprocessor's chunk. The reader refuses a chunk with another value before
// it touches the coprocessor, so a change to the record's layout needs a new number here.
constexpr u32 CP15_CHUNK_VERSION = 1;
// The coprocessor's record reads and writes through read/write.
struct Cp15Stream {
    // Refers to the caller's stream, so the adapter must not outlive the save or load that creates
    // it.
    EMUFILE& s;
    size_t read(void* p, size_t n) { return s.Read(p, n); }
    size_t write(const void* p, size_t n) {
        s.Write(p, n);
        return n;
    }
};

// The 3D control word as chunk 90 carried it (GCTL). The 3D engine rebuilds it from the IO
// array, which lacks the reset's power-on bits until the guest writes the register: put the
// saved word back so a loaded machine renders as the saved one did.
u32 loadedDisp3dControl;
// Cleared at the start of each load, and set only if the game chunk was read whole. Both the ROM
// comparison and the printed information depend on it.
bool gameInfoLoaded = false; // by the last chunk loop

// Runs before every save, because a load leaves the state's own header, size and time in gameInfo,
// and these would otherwise be written into the next state.
void PrepareGameInfo() {
    std::memcpy(gameInfo.header, loadedRom.HeaderBytes(), 512);
    gameInfo.romSize = loadedRom.size;
    gameInfo.major = 0;
    gameInfo.minor = 9;
    gameInfo.build = 13;
    gameInfo.revision = 0;
    gameInfo.saveTime = (u64)CalendarTime::Now().ticks;
}

// The movie's chunk while no movie layer is set: the form of "no movie running".
void NoMovieSave(EMUFILE& os) {
    // The body is these four bytes without a terminator, so the chunk is framed with a size of 4.
    os.Write("NOMO", 4);
}
bool NoMovieLoad(EMUFILE& is, u32 size) {
    // Moves past the whole body, whatever it holds, so that the stream ends exactly where
    // Savestate_ReadAllChunks expects it.
    return is.Seek((s64)size, SEEK_CUR) == 0;
}
// These two always point at a function, so the chunk list calls them without a test.
SavestateChunkSave movieSave = NoMovieSave;
SavestateChunkLoad movieLoad = NoMovieLoad;

// One entry per chunk: its id, the name the reader's messages use, its writer (the body; the
// list frames it with id and size), its reader (the body's size), and what follows once every
// chunk of a state was read. Written in this order; read in any order.
struct SaveChunk {
    SavestateChunkId id;
    const char* name;
    void (*save)(EMUFILE& os);
    // Must return true and leave the stream exactly size bytes further on; otherwise the whole
    // load is refused. Since other chunks may still be to come, work that depends on them belongs
    // in afterLoad.
    bool (*load)(EMUFILE& is, u32 size);
    // Null where nothing has to follow. The hooks run in list order, not in the order the state
    // held its chunks.
    void (*afterLoad)();
};

using Id = SavestateChunkId;
// The position in this array sets the order of writing and of the after-load hooks, and is also
// the index into the reader's seen flags. The table lambdas call T() when they run, so building
// this array does not build the tables.
const SaveChunk CHUNKS[] = {
    {Id::Arm9, "ARM9 processor", [](EMUFILE& os) { WriteCpu(os, arm9Cpu, T().arm9, T().arm9Service); },
     [](EMUFILE& is, u32 n) { return ReadCpu(is, n, arm9Cpu, T().arm9Read); }, nullptr},
    {Id::Arm7, "ARM7 processor", [](EMUFILE& os) { WriteCpu(os, arm7Cpu, T().arm7, T().arm7Service); },
     [](EMUFILE& is, u32 n) { return ReadCpu(is, n, arm7Cpu, T().arm7Read); }, nullptr},
    {Id::Cp15, "CP15 coprocessor",
     [](EMUFILE& os) {
         os.WriteU32(CP15_CHUNK_VERSION);
         Cp15Stream cs{os};
         Cp15_SaveState(cs);
     },
     [](EMUFILE& is, u32) {
         u32 version = 0;
         // A chunk too short to hold the version fails here in the same way as one with a
         // different version.
         if (!is.ReadU32(version) || version != CP15_CHUNK_VERSION) return false;
         Cp15Stream cs{is};
         return Cp15_LoadState(cs);
     },
     nullptr},
    // Only the main RAM the console has: the part beyond it is never reached through the
    // address masks, and a load leaves it as the reset cleared it.
    {Id::Memory, "memories",
     [](EMUFILE& os) {
         // The mask is the size less one: 0x3FFFFF picks the 4 MB table, 0x7FFFFF the 8 MB one and
         // 0xFFFFFF the full one. The reader takes the full table in each case, so it knows the
         // rows of all three.
         const Tables& t = T();
         WriteTable(os, mmu.mainRamMask8 > 0x7FFFFF   ? t.memory
                        : mmu.mainRamMask8 > 0x3FFFFF ? t.memory8
                                                      : t.memory4);
     },
     [](EMUFILE& is, u32 n) { return ReadTable(is, n, T().memory); }, nullptr},
    {Id::System, "system", [](EMUFILE& os) { WriteTable(os, T().system); },
     [](EMUFILE& is, u32 n) { return ReadTable(is, n, T().system); },
     [] {
         // The chunks may arrive in either order, so the staging arrays are complete only here.
         // The check has to follow the copy, because until then the live timers still hold their
         // values from before the load.
         ApplyTimerStaging(); // chunks 5 and 60 carry the timers' fields
         Timers_ValidateLoaded();
     }},
    {Id::TimingInput, "timing and input", SaveInputTimingState, LoadInputTimingState, nullptr},
    // The loaded raw indices are outside data: bring them into range before anything uses them.
    {Id::Map, "memory map and IO units", [](EMUFILE& os) { WriteTable(os, T().map); },
     [](EMUFILE& is, u32 n) { return ReadTable(is, n, T().map); },
     [] {
         // Both queues were filled from chunk rows that store head and tail as raw numbers. This
         // runs as a hook, so it comes before the timer events and the reschedule at the end of
         // Savestate_ApplyLoadedState.
         IpcFifo_ValidateLoaded();
         DispFifo_ValidateLoaded();
     }},
    {Id::MmuExt, "save memory, DMA and caches", Savestate_WriteMmuExtChunk, Savestate_ReadMmuExtChunk,
     [] {
         Mmu_AfterStateLoad();
         // The console type and debug flag come from the system chunk. As a hook this sees the
         // loaded values even if that chunk stood later in the state than this one.
         Mmu_SetMainRamSize(consoleState.consoleType, consoleState.debugConsole != 0);
     }},
    {Id::Gpu2D, "2D graphics",
     [](EMUFILE& os) {
         // Without a gpuCore the chunk is still framed, with a size of 0. Reading is stricter: the
         // chunk is refused when no gpuCore exists.
         if (gpuCore) gpuCore->WriteSavestate(os);
     },
     [](EMUFILE& is, u32 n) { return gpuCore && gpuCore->ReadSavestate(is, n); },
     [] {
         // The hooks also run for chunks the state did not hold, so a missing gpuCore has to be
         // allowed for here too.
         if (gpuCore) gpuCore->AfterStateLoad();
     }},
    {Id::Sound, "sound", Spu_SaveState, [](EMUFILE& is, u32) { return Spu_LoadState(is); }, nullptr},
    {Id::Mic, "microphone", SaveMicState, LoadMicState, nullptr},
    {Id::Gfx3D, "3D engine", Gfx3D_SaveStateTable,
     [](EMUFILE& is, u32 n) {
         loadedDisp3dControl = liveRenderState.disp3dControl;
         if (!Gfx3D_LoadStateTable(is, n)) return false;
         // Taken as soon as the table has been read, before the hook's rebuild can replace the
         // control word in liveRenderState.
         loadedDisp3dControl = liveRenderState.disp3dControl;
         return true;
     },
     [] {
         // The rebuild has to come first, as it would otherwise overwrite the control word put
         // back on the next line.
         Gfx3D_ApplyLoadedState();
         liveRenderState.disp3dControl = loadedDisp3dControl;
         // The shift is in bits 8 to 11 of the control word. Values 0 to 10 are kept and 11 to 15
         // all become 11: a word of 0x0A00 gives 10, and 0x0F00 gives 11.
         const u32 fogShift = (loadedDisp3dControl >> 8) & 0xF;
         liveRenderState.fogShift = (u8)(fogShift > 10 ? 11 : fogShift);
     }},
    {Id::Gfx3DLists, "3D lists", Gfx3D_SaveLists, Gfx3D_LoadState, nullptr},
    {Id::Counters, "frame counters", [](EMUFILE& os) { WriteTable(os, T().counters); },
     [](EMUFILE& is, u32 n) { return ReadTable(is, n, T().counters); }, nullptr},
    {Id::Movie, "movie", [](EMUFILE& os) { movieSave(os); },
     [](EMUFILE& is, u32 n) { return movieLoad(is, n); }, nullptr},
    {Id::Wifi, "wireless", Wifi_SaveState, Wifi_LoadState, nullptr},
    {Id::Rtc, "real-time clock", Rtc_SaveState, Rtc_LoadState, nullptr},
    {Id::GameInfo, "game information", [](EMUFILE& os) { WriteTable(os, T().game); },
     [](EMUFILE& is, u32 n) { return gameInfoLoaded = ReadTable(is, n, T().game); }, nullptr},
    {Id::Slot1, "slot-1 device", Slot1_WriteStateChunk,
     [](EMUFILE& is, u32) { return Slot1_ReadStateChunk(is); }, nullptr},
    {Id::Slot2, "slot-2 device", Slot2_WriteStateChunk,
     [](EMUFILE& is, u32) { return Slot2_ReadStateChunk(is); }, nullptr},
    {Id::Reserved160, "reserved", [](EMUFILE& os) { WriteTable(os, T().reserved); },
     [](EMUFILE& is, u32 n) { return ReadTable(is, n, T().reserved); }, nullptr},
    {Id::Reserved170, "reserved", [](EMUFILE& os) { WriteTable(os, T().reserved); },
     [](EMUFILE& is, u32 n) { return ReadTable(is, n, T().reserved); }, nullptr},
    {Id::Reserved180, "reserved", [](EMUFILE& os) { WriteTable(os, T().reserved); },
     [](EMUFILE& is, u32 n) { return ReadTable(is, n, T().reserved); }, nullptr},
};

// Without these a state would run on from the reset's processors or memory.
constexpr SavestateChunkId REQUIRED_CHUNKS[] = {Id::Arm9, Id::Arm7, Id::Memory};

// The result points into CHUNKS itself and not at a copy, so callers can subtract the array's
// start to get the chunk's index.
const SaveChunk* FindChunk(u32 id) {
    for (const SaveChunk& c : CHUNKS)
        if (static_cast<u32>(c.id) == id) return &c;
    return nullptr;
}

} // namespace

// Writer and reader are replaced separately, and a null for either brings back its "no movie"
// form. The list's lambdas look the pointers up at each call, so a change applies from the next
// save or load.
void Savestate_SetMovieChunk(SavestateChunkSave save, SavestateChunkLoad load) {
    movieSave = save ? save : NoMovieSave;
    movieLoad = load ? load : NoMovieLoad;
}

const char* Savestate_ChunkName(u32 id) {
    const SaveChunk* c = FindChunk(id);
    return c ? c->name : nullptr;
}

void Savestate_WriteAllChunks(EMUFILE& os) {
    // All three preparations come before the loop, because the chunk writers copy from the staging
    // arrays and gameInfo without refreshing them.
    Gfx3D_PrepareStateSave();
    FillTimerStaging();
    PrepareGameInfo();
    for (const SaveChunk& c : CHUNKS) {
        os.WriteU32(static_cast<u32>(c.id));
        const s64 sizeAt = os.Tell();
        // Holds the place of the size, which is unknown until the body has been written.
        os.WriteU32(0);
        c.save(os);
        const s64 end = os.Tell();
        os.Seek(sizeAt, SEEK_SET);
        // The four bytes of the size field do not count. With the field at offset 100 and the body
        // ending at 128, the size is 128 - 100 - 4 = 24.
        os.WriteU32((u32)(end - sizeAt - 4));
        // Back to the end of the body; without this the next chunk's id would overwrite the body
        // just written.
        os.Seek(end, SEEK_SET);
    }
    // Stands where an id would, with no size after it. The reader requires it, so that a state cut
    // between two chunks is not taken for a whole one.
    os.WriteU32(SAVESTATE_TERMINATOR);
}

// Reads the chunks into the live machine and then checks the result as a whole. A false return may
// come after some chunks have already replaced live state. After true, Savestate_ApplyLoadedState
// still has to run, since the hooks are not called here.
bool Savestate_ReadAllChunks(EMUFILE& is, u32 length, std::string& error) {
    FillTimerStaging(); // fields a state lacks keep the reset's values
    // The 3D hook writes this word back even when the state has no chunk 90, so it starts out as
    // the current one.
    loadedDisp3dControl = liveRenderState.disp3dControl;
    gameInfoLoaded = false;
    const s64 bodyEnd = is.Tell() + length;
    bool terminated = false;
    bool seen[std::size(CHUNKS)] = {};
    while (is.Tell() < bodyEnd) {
        u32 id = 0, size = 0;
        if (!is.ReadU32(id)) break;
        if (id == SAVESTATE_TERMINATOR) {
            terminated = true;
            break;
        }
        if (!is.ReadU32(size)) break;
        // Computed in 64 bits, so that a size near 0xFFFFFFFF gives a large end and fails the next
        // test instead of wrapping round.
        const s64 end = is.Tell() + size;
        const SaveChunk* chunk = FindChunk(id);
        // An unknown id is an error and is not skipped, although its size would allow it.
        if (!chunk || end > bodyEnd) {
            error = "the savestate holds an unknown or cut-off chunk (id " + std::to_string(id) + ")";
            return false;
        }
        const auto described = [&] {
            return std::string(chunk->name) + " chunk (id " + std::to_string(id) + ")";
        };
        // Tested before the reader is called, so a second copy cannot overwrite what the first one
        // loaded.
        if (seen[chunk - CHUNKS]) {
            error = "the savestate holds its " + described() + " twice";
            return false;
        }
        seen[chunk - CHUNKS] = true;
        const bool ok = chunk->load(is, size);
        // A reader that stops short or runs on would leave the stream inside another chunk, and
        // the bytes there would be taken for an id. The position is therefore checked even when
        // the reader reports success.
        if (!ok || is.Tell() != end) {
            error = "the savestate's " + described() + " does not fit this build";
            return false;
        }
    }
    // Reached without the marker when the body's length is used up or an id or size cannot be read
    // in full.
    if (!terminated) {
        error = "the savestate ends before its last chunk";
        return false;
    }
    // The ids here are all in CHUNKS, so the FindChunk result can be used without a null test.
    for (const SavestateChunkId id : REQUIRED_CHUNKS)
        if (!seen[FindChunk(static_cast<u32>(id)) - CHUNKS]) {
            error = std::string("the savestate lacks its ") + Savestate_ChunkName(static_cast<u32>(id)) +
                    " chunk (id " + std::to_string(static_cast<u32>(id)) + ")";
            return false;
        }
    // Comes after the test for required chunks, so the registers examined here were read from the
    // state and are not left over from the reset.
    if (!CpuLoadedValid(arm9Cpu, "ARM9", error) || !CpuLoadedValid(arm7Cpu, "ARM7", error)) return false;
    if (!Scheduler_CheckLoaded(error)) return false;
    // A different ROM brings a warning but does not stop the load. Without a game chunk nothing is
    // compared, as gameInfo would not describe the loaded state.
    if (gameInfoLoaded && (gameInfo.romSize != loadedRom.size ||
                           std::memcmp(gameInfo.header, loadedRom.HeaderBytes(), 512) != 0))
        userMessages->warning("The savestate you are loading does not match the ROM you are running.\n"
                              "You should find the correct ROM");
    return true;
}

// Belongs right after a load, because the next save fills gameInfo with its own values.
void Savestate_PrintLoadedInfo() {
    if (!gameInfoLoaded) return;
    std::printf("Savestate info:\n");
    const GameInfo& g = gameInfo;
    // A version of 0.0.0 prints no version line, and a revision with all bits set prints no
    // suffix. Version 0.9.13 with revision 0 reads "0.9.13 svn 0".
    if (g.major || g.minor || g.build) {
        const std::string suffix = g.revision == 0xFFFFFFFF ? "" : " svn " + std::to_string(g.revision);
        std::printf("\tVexLora version: %u.%u.%u%s\n", g.major, g.minor, g.build, suffix.c_str());
    }
    // Dates beyond the year 9999 are no save time of this program.
    const u64 maxTicks = (u64)CalendarTime::DaysBeforeDate(10000, 1, 1) * CalendarTime::TICKS_PER_DAY;
    // Zero means that no time is known. The comparison is unsigned and comes before the cast to
    // s64, so a value with the top bit set is refused here and cannot turn into negative ticks.
    if (g.saveTime != 0 && g.saveTime < maxTicks) {
        static constexpr const char* MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        static constexpr const char* DAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        const CalendarTime t((s64)g.saveTime);
        std::printf("\tSave created: %04d-%.3s-%02d %s %02d:%02d:%02d\n", t.Year(),
                    MONTHS[(t.Month() - 1) % 12], t.Day(), DAYS[t.DayOfWeek()], t.Hour(), t.Minute(),
                    t.Second());
    }
}

// Walks only the framing and changes nothing in the machine, so a cut-off or unknown chunk can be
// found before a load begins. Repeated chunks, missing ones and the contents of the bodies are
// left to Savestate_ReadAllChunks.
bool Savestate_CheckBody(const u8* body, u32 length, std::string& error) {
    u32 pos = 0;
    // The position never passes length, so this unsigned difference cannot wrap. Every step below
    // tests what is left before moving on.
    while (length - pos >= 4) {
        const u32 id = ReadLE32(body, pos);
        pos += 4;
        // Bytes after the marker are not examined.
        if (id == SAVESTATE_TERMINATOR) return true;
        // An id with no room for its size ends the walk and gets the same message as a missing end
        // marker.
        if (length - pos < 4) break;
        const u32 size = ReadLE32(body, pos);
        pos += 4;
        if (!Savestate_ChunkName(id)) {
            error = "the savestate holds an unknown chunk (id " + std::to_string(id) + ")";
            return false;
        }
        // Compares with what is left and does not add to the position, because the sum could wrap:
        // at position 100 a size of 0xFFFFFFF0 would come to 84 and look acceptable.
        if (size > length - pos) {
            error = std::string("the savestate's ") + Savestate_ChunkName(id) + " chunk is cut off";
            return false;
        }
        pos += size;
    }
    error = "the savestate is cut off (no end marker)";
    return false;
}

// The second half of a load, to be called once Savestate_ReadAllChunks has returned true. The
// hooks rely on every chunk having been read, since several combine data from more than one.
void Savestate_ApplyLoadedState() {
    for (const SaveChunk& c : CHUNKS)
        if (c.afterLoad) c.afterLoad();
    // Has to follow the hooks, because the live timers get their loaded values only in the system
    // chunk's hook.
    UpdateTimerEvents();
    RequestReschedule();
}
