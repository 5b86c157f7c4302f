/*
 * Holds the condition and register names used by both the ARM and the Thumb formatters, and turns
 * a register mask into list text.
 */
#include <cstring>
#include "debug/disasm.h"

const std::array<char[3], 16> DisasmConditionNames = {"EQ", "NE", "CS", "CC", "MI", "PL", "VS", "VC",
                                                      "HI", "LS", "GE", "LT", "GT", "LE", "",   ""};
const std::array<char[4], 16> DisasmRegisterNames = {"R0", "R1", "R2",  "R3",  "R4",  "R5", "R6", "R7",
                                                     "R8", "R9", "R10", "R11", "R12", "SP", "LR", "PC"};

char* FormatRegisterList(u32 mask, int count, char* out) {
    out[0] = 0;
    // True while a range is open, its first register and dash already written. Mask 0x2F gives
    // R0-, then R3, and R5, before the final trim.
    bool run = false;
    for (int i = 0; i < count; ++i) {
        // Bits from count upward are ignored, so a range still open closes at the last register.
        const bool last = i == count - 1;
        const bool next = !last && (mask >> (i + 1)) & 1;
        if (run) {
            if (!next) {
                std::strcat(out, DisasmRegisterNames[i]);
                std::strcat(out, ",");
                run = false;
            }
        } else if ((mask >> i) & 1) {
            std::strcat(out, DisasmRegisterNames[i]);
            std::strcat(out, next ? "-" : ",");
            run = next;
        }
    }
    // Drops the trailing comma; an empty mask has none and stays an empty string.
    if (const size_t n = std::strlen(out)) out[n - 1] = 0;
    return out;
}
