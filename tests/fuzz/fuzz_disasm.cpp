// Random words through the disassembler as the debugger views call it, in ARM and in Thumb state:
// eight bytes a step, an address and an instruction. Every text must end inside the views'
// buffer; a Thumb long branch's second half reads whatever the last first half left.
#include <cstring>
#include "debug/disasm.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    char buf[DisasmBufferSize + 16];
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const u32 address = ReadLE32(data, (u32)i), word = ReadLE32(data, (u32)i + 4);
        const DisasmFormatter formatters[4] = {
            ArmDisasmTable()[((word >> 16) & 0xFF0) | ((word >> 4) & 0xF)],
            ThumbDisasmTable()[(word >> 6) & 0x3FF],
            DisassembleArm,
            DisassembleThumb,
        };
        for (int f = 0; f < 4; f++) {
            std::memset(buf, 0x55, sizeof buf);
            // The Thumb table takes the halfword, as the views hand it.
            const u32 instruction = f == 1 ? (word & 0xFFFF) : word;
            if (formatters[f](address, instruction, buf) != buf) __builtin_trap();
            if (std::memchr(buf, 0, DisasmBufferSize) == nullptr) __builtin_trap();
        }
    }
    return 0;
}
