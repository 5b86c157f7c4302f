/*
 * Refuses every stub by returning null, so destruction frees nothing.
 */
#include "core/neighbours/gdbstub.h"

GdbStub* GdbStub_Create(GdbCpuInterface*, GdbMemoryInterface*, u16) {
    return nullptr;
}
void GdbStub_Destroy(GdbStub*) {}
