/*
 * Keeps the handler tables that PortRead and PortWrite call with no null test, so every slot must
 * always hold a function.
 */
#include "core/bus_common.h"

namespace {
u32 ReadNothing(u32) {
    return 0;
}
void WriteNothing(u32, u32) {}
constexpr BusPort QUIET_PORT = {{ReadNothing, ReadNothing, ReadNothing},
                                {WriteNothing, WriteNothing, WriteNothing}};

const u32 insideBios = 0;
} // namespace

BusPorts busPorts = {{QUIET_PORT, QUIET_PORT}, {QUIET_PORT, QUIET_PORT}};
// Never null, because OutsideBios dereferences it; the 0 it finds here is not above 0x3FFF.
const u32* arm7InstructionAddress = &insideBios;

void Mmu_SetBusPorts(const BusPorts& ports) {
    busPorts = ports;
    // Nulls are replaced after the copy, so the caller's table stays untouched.
    for (BusPort* set : {busPorts.io, busPorts.slot2})
        for (int p = 0; p < 2; p++)
            for (int w = 0; w < 3; w++) {
                if (!set[p].read[w]) set[p].read[w] = ReadNothing;
                if (!set[p].write[w]) set[p].write[w] = WriteNothing;
            }
}

void Mmu_SetArm7InstructionAddress(const u32* address) {
    arm7InstructionAddress = address ? address : &insideBios;
}
