#pragma once
// The GDB remote stub as the console core sees it. Until the debugging services are built
// no stub can be created: no port is opened and nothing attaches to the processors.
#include "cpu/gdb_interfaces.h"

struct GdbStub;

// Returns the stub for one processor, or null when none can run.
GdbStub* GdbStub_Create(GdbCpuInterface* cpu, GdbMemoryInterface* memory, u16 port);
void GdbStub_Destroy(GdbStub* stub);
