#pragma once
// What a disassembler window shows of its processor and what its buttons do: the listing from
// topIndex in ARM or Thumb rows, the breakpoint panel, and the requests (step, continue, step
// over, run to return) that the processor runners act on. Free of widgets.
#include <array>
#include <string>
#include <vector>

#include "inspect/cpu_view.h"
#include "types.h"

class ToolHost;

// Hex digits of a field: '0'-'9' and 'A'-'F' shift in, every other character is skipped.
u32 ParseDisasmHex(const std::string& text);

class DisassemblerModel {
  public:
    enum Background { WHITE, RED, GREEN, YELLOW };
    struct Row {
        std::string text;
        Background background;
    };
    enum Scroll { LINE_UP, LINE_DOWN, PAGE_UP, PAGE_DOWN };

    explicit DisassemblerModel(int procNum) : proc(procNum) {}
    ArmCpu& Cpu() const { return Inspect_Cpu(proc); }
    bool ThumbRows() const { return displayMode == 2 || (displayMode == 0 && (Cpu().CPSR & 0x20)); }
    u32 Width() const { return ThumbRows() ? 2 : 4; }
    std::vector<u32>& Breakpoints() const;

    // The buttons. host sets the core's run flag.
    void Step(ToolHost* host);
    void Continue(ToolHost* host);
    void StepOver(ToolHost* host);
    void RunToReturn(ToolHost* host);
    void GoTo(const std::string& text);
    void BreakpointHit(u32 address) { topIndex = address / Width(); }
    // 0 Auto, 1 ARM, 2 Thumb; the first listed address stays where it can.
    void SetDisplayMode(u16 mode);
    void AddBreakpoint(const std::string& text);
    void DeleteBreakpoint();
    void MoveBreakpointPanel(int by);
    // Fields of R0 to R14 (R15 is not written back).
    void UpdateRegisters(const std::array<std::string, 15>& fields);
    void Wheel(int delta);
    void ScrollBy(Scroll request, int rows);
    // The listing's rows (with auto-update on, Thumb rows follow the executing instruction).
    std::vector<Row> Rows(int rows);
    // "%08X" of the breakpoint panel's eight places (0 past the list's end).
    std::array<u32, 8> BreakpointPanel() const;

    int proc;
    u32 topIndex = 0;
    u16 displayMode = 0;
    s32 breakpointIndex = 0;
    bool autoUpdate = false;
};
