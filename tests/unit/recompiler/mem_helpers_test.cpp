// The memory helpers of compiled code against the interpreter's handlers of the same access:
// each case runs the handler and the helper (every table cell that may serve it) from one
// snapshot and compares the register written, the cycles, the timing state and the memories.
#include <gtest/gtest.h>

#include "cpu/arm_table.h"
#include "cpu/thumb.h"
#include "recompiler/block_tables.h"
#include "recompiler/mem_helpers.h"
#include "unit/recompiler/jit_checker.h"

namespace {

// Data addresses in every memory, aligned and not, at the edges of 16 KB pages and of the data
// TCM (0x027C0000, 16 KB, over main RAM), in main-RAM mirrors, and in the TCM the code runs from.
constexpr u32 ADDRESSES[] = {0x02100000, 0x02100001, 0x02100003, 0x02103FFE, 0x02103FFF, 0x02104002,
                             0x12100005, 0x02500006, 0x027C0000, 0x027C3FFD, 0x027C4000, 0x027BFFFF,
                             0x00001006, 0x03000102, 0x03007FFF, 0x03800103, 0x0380FFFE, 0x03FF0001};

struct Snapshot {
    ArmCpu cpu[2];
    MemTimingState timing;
    std::vector<u8> memory;
};

class MemHelpers : public ::testing::Test {
  public:
    jit_check::Checker init; // the machine as the checker sets it up

    void SetUp() override {
        mmu.wramCnt = 1;
        Reset(false);
    }
    static void Reset(bool advanced) {
        coreSettings.advancedTiming = advanced;
        memTiming = MemTimingState{};
        // A timing state with history: a last data address and some cached lines.
        memTiming.lastDataAddress9 = 0x02100000;
        memTiming.lastDataAddress7 = 0x027BFFFC;
        memTiming.dcache.sets[0].tag[1] = 0x02100000;
        memTiming.dcache.lastSet = 0x3E0;
        std::mt19937 fill(3);
        for (u32 k = 0; k < 0x20000; ++k)
            mmu.mainRam[0xF0000 + k] = (u8)fill();
        for (u32 k = 0; k < 0x20000; ++k)
            mmu.mainRam[0x3B0000 + k] = (u8)fill(); // under the DTCM, 0x027B0000-0x027CFFFF
        for (u8& b : mmu.dtcm)
            b = (u8)fill();
        for (u8& b : mmu.itcm)
            b = (u8)fill();
        for (u8& b : mmu.sharedWram)
            b = (u8)fill();
        for (u8& b : mmu.arm7Wram)
            b = (u8)fill();
        for (int p = 0; p < 2; ++p) {
            ArmCpu& cpu = p == 0 ? arm9Cpu : arm7Cpu;
            for (u32 r = 0; r < 16; ++r)
                cpu.R[r] = 0x11111111u * r;
        }
    }
    // The memories a case may touch, in one order for taking and restoring.
    template <class F> static void EachMemory(F&& f) {
        f(mmu.mainRam + 0xF0000, 0x20000);
        f(mmu.mainRam + 0x3B0000, 0x20000);
        f(mmu.dtcm, sizeof mmu.dtcm);
        f(mmu.itcm, sizeof mmu.itcm);
        f(mmu.sharedWram, sizeof mmu.sharedWram);
        f(mmu.arm7Wram, sizeof mmu.arm7Wram);
    }
    static Snapshot Take() {
        Snapshot s{{arm9Cpu, arm7Cpu}, memTiming, {}};
        EachMemory([&](const u8* p, size_t n) { s.memory.insert(s.memory.end(), p, p + n); });
        return s;
    }
    static void Restore(const Snapshot& s) {
        arm9Cpu = s.cpu[0];
        arm7Cpu = s.cpu[1];
        memTiming = s.timing;
        size_t k = 0;
        EachMemory([&](u8* p, size_t n) {
            std::memcpy(p, s.memory.data() + k, n);
            k += n;
        });
    }
    static std::string Differs(const Snapshot& a, const Snapshot& b) {
        std::string d;
        for (int p = 0; p < 2; ++p)
            for (int r = 0; r < 16; ++r)
                if (a.cpu[p].R[r] != b.cpu[p].R[r])
                    d += " ARM" + std::to_string(p ? 7 : 9) + " R" + std::to_string(r) + " " +
                         std::to_string(a.cpu[p].R[r]) + "/" + std::to_string(b.cpu[p].R[r]);
        if (std::memcmp(&a.timing, &b.timing, sizeof a.timing) != 0) d += " timing state";
        if (a.memory != b.memory) d += " memory";
        return d;
    }
    // Runs the reference and the helper from the same state; both return cycles.
    template <class Ref, class Helper> static std::string Compare(Ref&& ref, Helper&& helper) {
        const Snapshot start = Take();
        const u32 refCycles = ref();
        const Snapshot want = Take();
        Restore(start);
        const u32 gotCycles = helper();
        const Snapshot got = Take();
        Restore(start);
        std::string d = Differs(want, got);
        if (refCycles != gotCycles)
            d += " cycles " + std::to_string(refCycles) + "/" + std::to_string(gotCycles);
        return d;
    }
};

template <int P> ArmCpu& Cpu() {
    return CpuOf<P>();
}

// Thumb register-offset forms (Rd R0, Rb R1, Ro R2 = 0) and their helper tables.
struct SingleForm {
    u32 word;
    bool store;
    JitLoadKind kind; // loads
    u32 width;        // stores
};
constexpr SingleForm FORMS[] = {
    {0x5888, false, JIT_LOAD_32, 4}, {0x5A88, false, JIT_LOAD_U16, 2}, {0x5E88, false, JIT_LOAD_S16, 2},
    {0x5C88, false, JIT_LOAD_U8, 1}, {0x5688, false, JIT_LOAD_S8, 1},  {0x5088, true, JIT_LOAD_32, 4},
    {0x5288, true, JIT_LOAD_32, 2},  {0x5488, true, JIT_LOAD_32, 1},
};

template <int P> void CheckSingle(MemHelpers* t, u32 address, bool advanced, int& failures) {
    for (const SingleForm& f : FORMS) {
        const u32 classes = f.store ? JIT_STORE_CLASSES : JIT_LOAD_CLASSES;
        for (u32 cls = 0; cls < classes; ++cls) {
            const u32 cell = P * classes + cls;
            const JitLoadHelper load = f.store ? nullptr : Jit_LoadHelperTable(f.kind)[cell];
            const JitStoreHelper store = f.store ? Jit_StoreHelperTable(f.width)[cell] : nullptr;
            if (!load && !store) continue;
            ArmCpu& cpu = Cpu<P>();
            cpu.R[0] = 0x8091A2B3; // stored value, with every byte distinct
            cpu.R[1] = address;
            cpu.R[2] = 0;
            coreSettings.advancedTiming = advanced;
            const std::string d =
                t->Compare([&] { return ThumbHandlerTable[P][f.word >> 6](f.word); },
                           [&] { return load ? load(address, &cpu.R[0]) : store(address, cpu.R[0]); });
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << "ARM" << (P ? 7 : 9) << " Thumb " << std::hex << f.word << " at " << address
                              << " class " << cls << (advanced ? " advanced" : " basic") << ":" << d;
        }
    }
}

TEST_F(MemHelpers, EveryLoadAndStoreCellMatchesTheInterpreter) {
    int failures = 0;
    for (bool advanced : {false, true})
        for (u32 a : ADDRESSES) {
            CheckSingle<ARMCPU_ARM9>(this, a, advanced, failures);
            CheckSingle<ARMCPU_ARM7>(this, a, advanced, failures);
        }
    EXPECT_EQ(failures, 0);
}

// ARM swaps, doubleword and block transfers, from the words of their handlers.
template <int P> u32 ArmHandler(u32 word) {
    return ArmHandlerTable[P][ArmInstructionIndex(word)](word);
}
template <int P> u32 Combine(u32 base, u32 access) {
    return P == ARMCPU_ARM9 ? std::max(base, access) : base + access;
}

template <int P> void CheckPairs(MemHelpers* t, u32 address, int& failures) {
    ArmCpu& cpu = Cpu<P>();
    auto report = [&](const char* what, const std::string& d) {
        if (!d.empty() && ++failures <= 10)
            ADD_FAILURE() << "ARM" << (P ? 7 : 9) << " " << what << " at " << std::hex << address << ":" << d;
    };
    cpu.R[4] = address;
    // SWP R3, R5, [R4] and SWPB R3, R3, [R4] (Rd = Rm).
    report("SWP",
           t->Compare([&] { return ArmHandler<P>(0xE1043095); },
                      [&] { return Combine<P>(4, JitSwapHelperTable[P](address, &cpu.R[3], cpu.R[5])); }));
    report(
        "SWPB",
        t->Compare([&] { return ArmHandler<P>(0xE1443093); },
                   [&] { return Combine<P>(4, JitSwapHelperTable[P + 2](address, &cpu.R[3], cpu.R[3])); }));
    if (P == ARMCPU_ARM9) {
        // LDRD/STRD R2, [R4] and R12, [R4].
        for (u32 rd : {2u, 12u}) {
            const u32 offsetForm = 0xE1C400D0 | rd << 12;
            report("LDRD",
                   t->Compare([&] { return ArmHandler<P>(offsetForm); },
                              [&] { return Combine<P>(3, JitLdrdHelperTable[P * 16 + rd](address)); }));
            report("STRD",
                   t->Compare([&] { return ArmHandler<P>(offsetForm | 0x20); },
                              [&] { return Combine<P>(3, JitStrdHelperTable[P * 16 + rd](address)); }));
        }
    }
    // LDM/STM without writeback, R4 unlisted, in all four modes; the helper's first word is the
    // lowest address going up, the highest going down.
    struct Mode {
        u32 bits;
        bool up;
        s32 first;
    };
    const Mode modes[] = {
        {0x00800000, true, 0}, {0x01800000, true, 4}, {0x00000000, false, 0}, {0x01000000, false, -4}};
    for (u32 list : {0x0001u, 0x00EBu, 0x5FE9u})
        for (const Mode& m : modes)
            for (bool store : {false, true}) {
                const u32 word = 0xE8040000 | m.bits | (store ? 0 : 1u << 20) | list;
                u32 count = 0;
                const u64 packed = Jit_PackRegisterList(list, m.up, count);
                const JitBlockTransferHelper h = JitBlockTransferHelperTable[(P * 2 + store) * 2 + m.up];
                report(store ? "STM" : "LDM",
                       t->Compare([&] { return ArmHandler<P>(word); },
                                  [&] {
                                      return Combine<P>(store ? 1 : 2,
                                                        h(address + (u32)m.first, packed, count));
                                  }));
            }
}

TEST_F(MemHelpers, SwapDoublewordAndBlockTransfersMatchTheInterpreter) {
    int failures = 0;
    for (bool advanced : {false, true})
        for (u32 a : ADDRESSES) {
            Reset(advanced);
            CheckPairs<ARMCPU_ARM9>(this, a, failures);
            CheckPairs<ARMCPU_ARM7>(this, a, failures);
        }
    EXPECT_EQ(failures, 0);
}

// Stores clear the compiled-block entries of the halfwords they write, through every path.
TEST_F(MemHelpers, StoresClearTheEntriesOfTheHalfwordsWritten) {
    Jit_Reset(true, true);
    JitBlock dummy;
    void** t = jit_detail::mainRamTable;
    struct Case {
        u32 address;
        u32 width;
        u32 cleared[2]; // entry indices (0xFFFFFFFF: none)
    };
    const Case cases[] = {{0x02100003, 4, {0x80000, 0x80001}},
                          {0x02100001, 1, {0x80000, ~0u}},
                          {0x02100003, 2, {0x80001, ~0u}},
                          {0x12500004, 4, {0x80002, 0x80003}}};
    for (const Case& c : cases)
        for (int p = 0; p < 2; ++p)
            for (u32 cls = 0; cls < 2; ++cls) {
                for (u32 k = 0x80000 - 2; k < 0x80006; ++k)
                    Jit_StoreEntry(&t[k], &dummy);
                Jit_StoreHelperTable(c.width)[p * JIT_STORE_CLASSES + cls](c.address, 0x12345678);
                for (u32 k = 0x80000 - 2; k < 0x80006; ++k) {
                    const bool want = k == c.cleared[0] || k == c.cleared[1];
                    EXPECT_EQ(t[k] == nullptr, want)
                        << std::hex << c.address << " width " << c.width << " entry " << k;
                }
            }
    // Block transfers and swaps too; the data TCM has no entries.
    for (u32 k = 0x80000; k < 0x80008; ++k)
        Jit_StoreEntry(&t[k], &dummy);
    u32 count = 0;
    const u64 packed = Jit_PackRegisterList(0x3, true, count);
    JitBlockTransferHelperTable[3](0x02100000, packed, count);
    EXPECT_EQ(t[0x80000], nullptr);
    EXPECT_EQ(t[0x80003], nullptr);
    EXPECT_NE(t[0x80004], nullptr);
    JitSwapHelperTable[1](0x02100009, &arm7Cpu.R[0], 0);
    EXPECT_EQ(t[0x80004], nullptr);
    EXPECT_NE(t[0x80006], nullptr);
    for (u32 k = 0x80000 - 2; k < 0x80008; ++k)
        t[k] = nullptr;
    Jit_Reset(false, true);
}

TEST_F(MemHelpers, RegionGuess) {
    struct Case {
        int cpu;
        u32 address;
        bool store;
        u32 want;
    };
    const Case cases[] = {
        {0, 0x027C0000, false, JIT_REGION_DTCM},        {0, 0x027C3FFF, true, JIT_REGION_DTCM},
        {0, 0x027C4000, false, JIT_REGION_MAIN_RAM},    {1, 0x027C0000, false, JIT_REGION_MAIN_RAM},
        {0, 0x03000000, false, JIT_REGION_ANY},         {0, 0x03800000, false, JIT_REGION_ANY},
        {1, 0x03800000, false, JIT_REGION_ARM7_WRAM},   {1, 0x03FFFFFF, false, JIT_REGION_ARM7_WRAM},
        {1, 0x03000000, false, JIT_REGION_SHARED_WRAM}, {1, 0x037FFFFF, false, JIT_REGION_SHARED_WRAM},
        {1, 0x04000000, false, JIT_REGION_ANY},         {1, 0x13800000, false, JIT_REGION_ANY},
        {1, 0x03800000, true, JIT_REGION_ANY},          {1, 0x12000000, true, JIT_REGION_MAIN_RAM},
        {0, 0x12000000, false, JIT_REGION_MAIN_RAM},    {0, 0x01000000, false, JIT_REGION_ANY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Jit_ClassifyAddress(c.cpu, c.address, c.store), c.want)
            << c.cpu << " " << std::hex << c.address;
}

} // namespace
