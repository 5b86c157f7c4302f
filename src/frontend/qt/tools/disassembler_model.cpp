/*
 * Turns a row position into listing text, and button presses into fields of the processor record.
 * topIndex counts rows, not bytes: the address it stands for is topIndex * Width(), so code that
 * takes an address or changes the row width has to convert. Step, step-over and run-to-return
 * requests are stored in the record before the host is told to run the core. Rows reads memory
 * anew on every call and may itself move topIndex.
 */
#include "frontend/qt/tools/disassembler_model.h"

#include <algorithm>
#include <cstdio>

#include "debug/disasm.h"
#include "debug/memory_peek.h"
#include "frontend/qt/tools/tool_window.h"

// Reads at most the first 15 characters. Beyond eight digits the oldest shift out, so "123456789"
// gives 0x23456789; text without digits gives 0.
u32 ParseDisasmHex(const std::string& text) {
    u32 v = 0;
    for (char c : text.substr(0, 15)) {
        if (c >= '0' && c <= '9')
            v = v << 4 | (u32)(c - '0');
        else if (c >= 'A' && c <= 'F')
            v = v << 4 | (u32)(c - 'A' + 10);
    }
    return v;
}

// When the record has no list, both processors' models share one static vector, so callers still
// get a valid reference.
std::vector<u32>& DisassemblerModel::Breakpoints() const {
    static std::vector<u32> none;
    return Cpu().breakpoints ? *Cpu().breakpoints : none;
}

void DisassemblerModel::Step(ToolHost* host) {
    Cpu().stepOnce = 1;
    Inspect_ReleaseStalls();
    if (host) host->SetCoreRunning(true);
    if (proc == 0) topIndex++;
}

void DisassemblerModel::Continue(ToolHost* host) {
    Inspect_ReleaseStalls();
    if (host) host->SetCoreRunning(true);
}

void DisassemblerModel::StepOver(ToolHost* host) {
    Cpu().stepOverAddress = Cpu().instructionAddress + 4;
    if (host) {
        host->SetCoreRunning(true);
        host->ClearCorePaused();
    }
}

void DisassemblerModel::RunToReturn(ToolHost* host) {
    Cpu().runToReturnArmed = 1;
    if (host) host->SetCoreRunning(true);
}

void DisassemblerModel::GoTo(const std::string& text) {
    // The division drops the remainder: in ARM rows both 02000100 and 02000102 list from row
    // 0x800040, address 0x02000100.
    topIndex = ParseDisasmHex(text) / Width();
}

void DisassemblerModel::SetDisplayMode(u16 mode) {
    // Compares the effective row size rather than the mode number, because Auto follows the
    // processor's Thumb bit. ARM row 0x800040 becomes Thumb row 0x1000080, both address
    // 0x02000100.
    const bool thumbBefore = ThumbRows();
    displayMode = mode;
    const bool thumbAfter = ThumbRows();
    if (!thumbBefore && thumbAfter) topIndex *= 2;
    if (thumbBefore && !thumbAfter) topIndex /= 2;
}

void DisassemblerModel::AddBreakpoint(const std::string& text) {
    Breakpoints().push_back(ParseDisasmHex(text));
}

void DisassemblerModel::DeleteBreakpoint() {
    std::vector<u32>& list = Breakpoints();
    if (breakpointIndex >= 0 && (size_t)breakpointIndex < list.size())
        list.erase(list.begin() + breakpointIndex);
}

void DisassemblerModel::MoveBreakpointPanel(int by) {
    breakpointIndex = std::max(0, breakpointIndex + by);
}

void DisassemblerModel::UpdateRegisters(const std::array<std::string, 15>& fields) {
    for (int i = 0; i < 15; i++)
        Cpu().R[i] = ParseDisasmHex(fields[(size_t)i]);
}

void DisassemblerModel::Wheel(int delta) {
    // One wheel notch is 120: a delta of 240 moves up two rows, and anything under 120 truncates
    // to no movement.
    topIndex += (u32)(-(delta / 120));
}

void DisassemblerModel::ScrollBy(Scroll request, int rows) {
    // Both limits stay below address 0x10000000; the processor's state picks one.
    const s32 limit = (Cpu().CPSR & 0x20) ? 0x7FFFFEE : 0x3FFFFF7;
    // Signed, so that a page up near the top goes negative and is caught: 5 - 20 gives -15, then
    // 0.
    s32 t = (s32)topIndex;
    switch (request) {
    case LINE_UP:
        t = std::max(t - 1, 0);
        break;
    case LINE_DOWN:
        t = std::min(t + 1, limit);
        break;
    case PAGE_UP:
        t = std::max(t - rows, 0);
        break;
    case PAGE_DOWN:
        t = std::min(t + rows, limit);
        break;
    }
    topIndex = (u32)t;
}

std::array<u32, 8> DisassemblerModel::BreakpointPanel() const {
    std::array<u32, 8> panel{};
    const std::vector<u32>& list = Breakpoints();
    for (size_t k = 0; k < 8; k++) {
        const size_t i = (size_t)breakpointIndex + k;
        panel[k] = i < list.size() ? list[i] : 0;
    }
    return panel;
}

namespace {
u32 ReadInstruction(int proc, u32 a, bool thumb) {
    // The debugger's peek: listing an address never trips its read breakpoint.
    return thumb ? Debug_Peek16(proc, a) : Debug_Peek32(proc, a);
}

std::string Line(u32 high, u32 low, u32 instruction, bool thumb, const char* text) {
    char line[160];
    if (thumb)
        std::snprintf(line, sizeof(line), "%04X:%04X  %04X  %s", high, low, instruction & 0xFFFF, text);
    else
        std::snprintf(line, sizeof(line), "%04X:%04X  %08X  %s", high, low, instruction, text);
    return line;
}

const char* Format(u32 address, u32 instruction, bool thumb, char* buffer) {
    if (thumb) return ThumbDisasmTable()[(instruction >> 6) & 0x3FF](address, instruction & 0xFFFF, buffer);
    // Bits 27-20 and 7-4 form the 12-bit table index: 0xE3A00001 selects entry 0x3A0.
    return ArmDisasmTable()[((instruction >> 16) & 0xFF0) | ((instruction >> 4) & 0xF)](address, instruction,
                                                                                        buffer);
}
} // namespace

std::vector<DisassemblerModel::Row> DisassemblerModel::Rows(int rows) {
    std::vector<Row> out;
    if (rows <= 0) return out;
    const ArmCpu& cpu = Cpu();
    const bool thumb = ThumbRows();
    const u32 w = Width();
    // Places the executing instruction on row topIndex % rows: an old top of 45 with 20 rows puts
    // it on row 5. The early return above keeps the divisor from being zero.
    if (thumb && autoUpdate) topIndex = (cpu.instructionAddress >> 1) - (topIndex % (u32)rows);
    const std::vector<u32>& bps = Breakpoints();
    char buffer[DisasmBufferSize];
    for (int r = 0; r < rows; r++) {
        const u32 a = topIndex * w + (u32)r * w;
        Background back = WHITE;
        if (std::find(bps.begin(), bps.end(), a) != bps.end()) back = RED;
        if (a == cpu.instructionAddress) back = GREEN;
        const u32 i = ReadInstruction(proc, a, thumb);
        out.push_back({Line(a >> 16, a & 0xFFFF, i, thumb, Format(a, i, thumb, buffer)), back});
    }
    // The executing instruction's row, from the processor record rather than from memory.
    const u32 p = cpu.instructionAddress & 0x0FFFFFFF;
    if ((u64)topIndex * w <= p && p <= ((u64)topIndex + (u64)rows) * w) {
        const u32 r = p / w - topIndex;
        // The range test above also admits the address just past the last row, where r equals
        // rows; this check keeps out[r] in bounds.
        if (r < (u32)rows) {
            const u32 a = cpu.instructionAddress;
            out[r] = {Line((a >> 16) & 0xFFF, a & 0xFFFF, cpu.instruction, thumb,
                           Format(a, cpu.instruction, thumb, buffer)),
                      YELLOW};
        }
    }
    return out;
}
