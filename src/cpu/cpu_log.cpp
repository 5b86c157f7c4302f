#include "cpu/cpu_log.h"

#include <cstdarg>
#include "core/machine.h"
#include "cpu/cpu_control.h"
#include "cpu/debug_print.h"
#include "utils/log.h"

void CpuLog(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Log_MessageV(LOG_CHANNEL_CORE, "armcpu", 0, fmt, ap);
    va_end(ap);
}

void CpuLogAt(const char* file, int line, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Log_MessageV(LOG_CHANNEL_CORE, file, line, fmt, ap);
    va_end(ap);
}

void CpuStopEmulation(u32 reason, u32 value) {
    StopEmulation(reason, value);
}

void CpuDebugPrint(ArmCpu* cpu) {
    DebugPrintGuestString(cpu);
}

void CpuDebugFormat(ArmCpu* cpu, u32 offset) {
    DebugFormatMessage(cpu, offset);
}
