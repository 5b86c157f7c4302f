// The helper tables of compiled loads, stores, block transfers, swaps and doubleword transfers,
// and the compile-time region guess that picks a table cell.
#include "recompiler/mem_helpers.h"

// Maps a load or store being compiled to the helper that will run it. Jit_ClassifyAddress turns
// the address seen at compile time into a region class, the two getters turn a load kind or store
// width into a table, and processor and class together pick the cell. The tables are constant and
// hold instances of the header's templates; a null cell marks a combination without an instance,
// which must not be called.
constexpr int A9 = ARMCPU_ARM9;
constexpr int A7 = ARMCPU_ARM7;

// The data TCM is tested first because its window can lie over main RAM and then takes the access.
// noWorkRam doubles as the store flag: it selects the write window and keeps the result below
// JIT_STORE_CLASSES, so no store row is indexed past its processor's cells.
u32 Jit_ClassifyAddress(int cpu, u32 address, bool noWorkRam) {
    // Loads see the data TCM through its read window, stores through its write window.
    if (cpu == A9 && (noWorkRam ? jit_mem::InDtcmWrite(address) : jit_mem::InDtcmRead(address)))
        return JIT_REGION_DTCM;
    // Only bits 24-27 count here, so 0x12000000 is main RAM too; the work-RAM tests below compare
    // the whole address and leave 0x13800000 to JIT_REGION_ANY.
    if ((address & 0x0F000000) == 0x02000000) return JIT_REGION_MAIN_RAM;
    if (cpu != A7 || noWorkRam) return JIT_REGION_ANY;
    if (address >= 0x03800000 && address <= 0x03FFFFFF) return JIT_REGION_ARM7_WRAM;
    if (address >= 0x03000000 && address <= 0x037FFFFF) return JIT_REGION_SHARED_WRAM;
    return JIT_REGION_ANY;
}

// The order within each half must follow JitRegionClass: ARM7 with JIT_REGION_ARM7_WRAM is 1 * 5 +
// 3 = cell 8. Cells are null where the static_assert in jit_mem::Read would refuse the instance.
#define VL_LOAD_ROW(K, BASE)                                                                                 \
    {                                                                                                        \
        &JitHelper_Load<A9, K, JIT_REGION_ANY, BASE>, &JitHelper_Load<A9, K, JIT_REGION_MAIN_RAM, BASE>,     \
            &JitHelper_Load<A9, K, JIT_REGION_DTCM, BASE>, nullptr, nullptr,                                 \
            &JitHelper_Load<A7, K, JIT_REGION_ANY, BASE>, &JitHelper_Load<A7, K, JIT_REGION_MAIN_RAM, BASE>, \
            nullptr, &JitHelper_Load<A7, K, JIT_REGION_ARM7_WRAM, BASE>,                                     \
            &JitHelper_Load<A7, K, JIT_REGION_SHARED_WRAM, BASE>                                             \
    }
const JitLoadHelper JitLoadSigned8HelperTable[2 * JIT_LOAD_CLASSES] = VL_LOAD_ROW(JIT_LOAD_S8, 3);
const JitLoadHelper JitLoad8HelperTable[2 * JIT_LOAD_CLASSES] = VL_LOAD_ROW(JIT_LOAD_U8, 3);
const JitLoadHelper JitLoadSigned16HelperTable[2 * JIT_LOAD_CLASSES] = VL_LOAD_ROW(JIT_LOAD_S16, 3);
const JitLoadHelper JitLoad16HelperTable[2 * JIT_LOAD_CLASSES] = VL_LOAD_ROW(JIT_LOAD_U16, 3);
const JitLoadHelper JitLoad32HelperTable[2 * JIT_LOAD_CLASSES] = VL_LOAD_ROW(JIT_LOAD_32, 3);
// Jit_LoadHelperTable never returns this table; code that loads R15 has to name it itself.
const JitLoadHelper JitLoadPcHelperTable[2 * JIT_LOAD_CLASSES] = VL_LOAD_ROW(JIT_LOAD_32, 5);
#undef VL_LOAD_ROW

// ARM7 main RAM is 1 * 3 + 1 = cell 4.
#define VL_STORE_ROW(W)                                                                                      \
    {                                                                                                        \
        &JitHelper_Store<A9, W, JIT_REGION_ANY>, &JitHelper_Store<A9, W, JIT_REGION_MAIN_RAM>,               \
            &JitHelper_Store<A9, W, JIT_REGION_DTCM>, &JitHelper_Store<A7, W, JIT_REGION_ANY>,               \
            &JitHelper_Store<A7, W, JIT_REGION_MAIN_RAM>, nullptr                                            \
    }
const JitStoreHelper JitStore8HelperTable[2 * JIT_STORE_CLASSES] = VL_STORE_ROW(1);
const JitStoreHelper JitStore16HelperTable[2 * JIT_STORE_CLASSES] = VL_STORE_ROW(2);
const JitStoreHelper JitStore32HelperTable[2 * JIT_STORE_CLASSES] = VL_STORE_ROW(4);
#undef VL_STORE_ROW

const JitBlockTransferHelper JitBlockTransferHelperTable[8] = {
    &JitHelper_LoadMultiple<A9, false>,  &JitHelper_LoadMultiple<A9, true>,
    &JitHelper_StoreMultiple<A9, false>, &JitHelper_StoreMultiple<A9, true>,
    &JitHelper_LoadMultiple<A7, false>,  &JitHelper_LoadMultiple<A7, true>,
    &JitHelper_StoreMultiple<A7, false>, &JitHelper_StoreMultiple<A7, true>,
};

const JitSwapHelper JitSwapHelperTable[4] = {&JitHelper_Swap<A9, 4>, &JitHelper_Swap<A7, 4>,
                                             &JitHelper_Swap<A9, 1>, &JitHelper_Swap<A7, 1>};

// Sixteen cells without braces, so that two rows fill one table: ARM7 with Rd 4 is entry 20. The
// null cells are the Rd values the helpers' static_assert rejects.
#define VL_PAIR_ROW(NAME, P)                                                                                 \
    &NAME<P, 0>, nullptr, &NAME<P, 2>, nullptr, &NAME<P, 4>, nullptr, &NAME<P, 6>, nullptr, &NAME<P, 8>,     \
        nullptr, &NAME<P, 10>, nullptr, &NAME<P, 12>, nullptr, nullptr, nullptr
const JitDoublewordHelper JitLdrdHelperTable[32] = {VL_PAIR_ROW(JitHelper_Ldrd, A9),
                                                    VL_PAIR_ROW(JitHelper_Ldrd, A7)};
const JitDoublewordHelper JitStrdHelperTable[32] = {VL_PAIR_ROW(JitHelper_Strd, A9),
                                                    VL_PAIR_ROW(JitHelper_Strd, A7)};
#undef VL_PAIR_ROW

const JitLoadHelper* Jit_LoadHelperTable(JitLoadKind kind) {
    switch (kind) {
    case JIT_LOAD_S8:
        return JitLoadSigned8HelperTable;
    case JIT_LOAD_U8:
        return JitLoad8HelperTable;
    case JIT_LOAD_S16:
        return JitLoadSigned16HelperTable;
    case JIT_LOAD_U16:
        return JitLoad16HelperTable;
    default:
        return JitLoad32HelperTable;
    }
}

// Any width other than 1 or 2 gets the word table.
const JitStoreHelper* Jit_StoreHelperTable(u32 width) {
    return width == 1 ? JitStore8HelperTable : width == 2 ? JitStore16HelperTable : JitStore32HelperTable;
}
