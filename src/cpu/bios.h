#pragma once
// High-level BIOS services: 32 routines per processor, reached through a software interrupt
// when the processor's swiTable points at its table. Each works on R0-R3 of its processor,
// reaches memory through the data access path and returns its cycles (the SWI adds 3).
#include "cpu/armcpu.h"

extern const SwiRoutine SwiTable[2][32];

// Lookup tables of the ARM7 services, exposed for tests and tools.
extern const u16 BiosSineTable[64];
extern const u16 BiosPitchTable[768];
extern const u8 BiosVolumeTable[724];

// The next slice of the long BIOS service under way on processor P (its biosProgress.kind is
// set); returns its cycles.
template <int P> u32 Bios_ContinueService();
// Whether a progress record read from a savestate is one the services could have left.
bool Bios_ProgressValid(const BiosProgress& p);
