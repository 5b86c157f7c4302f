#pragma once
// What the machine asks of both processors together: taking pending interrupts, holding and
// letting them go, and the stop that records where they stand.
#include "core/machine.h"

void StopEmulation(u32 reason, u32 value);
// Copies where both processors stand into info.
void FillStopRegisters(EmulationStopInfo& info);
void StallCpus();
void ResumeCpus();
void CheckPendingIrqs();
