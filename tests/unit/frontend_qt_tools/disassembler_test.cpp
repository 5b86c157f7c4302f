// The disassembler windows: their model's listing, fields and requests, and a window that steps
// a program and stops at a breakpoint set through its own buttons.
#include <gtest/gtest.h>

#include "core/MMU.h"
#include "core/corestate.h"
#include "cpu/armcpu.h"
#include "frontend/qt/tools/disassembler_window.h"
#include "support/image_builder.h"
#include "support/temp_dir.h"
#include "system/system.h"

#include <fstream>
#include "unit/frontend_qt_tools/console_fixture.h"
#include "unit/frontend_qt_tools/fake_host.h"
#include "unit/frontend_qt_tools/qt_app.h"

class DisassemblerTest : public ConsoleTest {};

TEST(DisassemblerFields, HexDigitsOnlyUpperCase) {
    static const struct {
        const char* text;
        u32 value;
    } cases[] = {{"2000000", 0x2000000}, {"2a00", 0x200}, {"0x1F", 0x1F}, {"", 0}, {"123456789", 0x23456789}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDisasmHex(c.text), c.value) << c.text;
}

TEST_F(DisassemblerTest, ModesKeepTheFirstAddressAndGoUsesTheRowWidth) {
    DisassemblerModel m(0);
    arm9Cpu.CPSR &= ~0x20u;
    m.GoTo("2000000");
    EXPECT_EQ(m.topIndex, 0x800000u);
    m.SetDisplayMode(2); // Thumb
    EXPECT_EQ(m.topIndex, 0x1000000u);
    m.SetDisplayMode(1); // ARM
    EXPECT_EQ(m.topIndex, 0x800000u);
    m.SetDisplayMode(0);
    EXPECT_EQ(m.topIndex, 0x800000u);
    // Scrolling stops at the last index below 0x10000000, by the processor's state.
    m.topIndex = 0x3FFFFF6;
    m.ScrollBy(DisassemblerModel::LINE_DOWN, 10);
    m.ScrollBy(DisassemblerModel::LINE_DOWN, 10);
    EXPECT_EQ(m.topIndex, 0x3FFFFF7u);
    m.topIndex = 3;
    m.ScrollBy(DisassemblerModel::PAGE_UP, 10);
    EXPECT_EQ(m.topIndex, 0u);
    m.Wheel(-240);
    EXPECT_EQ(m.topIndex, 2u);
}

TEST_F(DisassemblerTest, ListingRowsFormatMemoryAndColourBreakpointsAndTheExecutingRow) {
    // Three ARM instructions at 0x02000000: mov r0, #1; add r0, r0, #2; b .
    Mmu_Write32_Arm9(0x02000000, 0xE3A00001);
    Mmu_Write32_Arm9(0x02000004, 0xE2800002);
    Mmu_Write32_Arm9(0x02000008, 0xEAFFFFFE);
    ArmCpu& cpu = arm9Cpu;
    cpu.CPSR &= ~0x20u;
    cpu.instructionAddress = 0x02000004;
    cpu.instruction = 0xE2800002;
    DisassemblerModel m(0);
    m.GoTo("2000000");
    m.Breakpoints() = {0x02000008, 0x02000004};
    const auto rows = m.Rows(4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text.substr(0, 25), "0200:0000  E3A00001  MOV ");
    EXPECT_EQ(rows[0].background, DisassemblerModel::WHITE);
    EXPECT_EQ(rows[1].background, DisassemblerModel::YELLOW); // executing, breakpoint too
    EXPECT_EQ(rows[2].background, DisassemblerModel::RED);
    EXPECT_EQ(rows[2].text.substr(0, 20), "0200:0008  EAFFFFFE ");
    m.Breakpoints().clear();
}

TEST_F(DisassemblerTest, RequestsSetTheProcessorFieldsAndTheRunFlag) {
    ToolTestApp();
    TempDir dir;
    FakeToolHost host(dir / "vexlora.ini");
    DisassemblerModel a9(0), a7(1);
    arm9Cpu.stalled = arm7Cpu.stalled = 1;
    a9.Step(&host);
    EXPECT_EQ(arm9Cpu.stepOnce, 1);
    EXPECT_EQ(arm9Cpu.stalled, 0u);
    EXPECT_EQ(arm7Cpu.stalled, 0u);
    EXPECT_TRUE(host.coreRunning);
    EXPECT_EQ(a9.topIndex, 1u); // the ARM9 window moves one row a step
    arm9Cpu.stepOnce = 0;
    a7.Step(&host);
    EXPECT_EQ(a7.topIndex, 0u);
    arm7Cpu.stepOnce = 0;
    arm7Cpu.instructionAddress = 0x03800010;
    a7.StepOver(&host);
    EXPECT_EQ(arm7Cpu.stepOverAddress, 0x03800014u);
    EXPECT_TRUE(host.corePausedCleared);
    arm7Cpu.stepOverAddress = 0;
    a7.RunToReturn(&host);
    EXPECT_EQ(arm7Cpu.runToReturnArmed, 1);
    arm7Cpu.runToReturnArmed = 0;
    // Update Registers writes R0-R14, never R15.
    const u32 pc = arm9Cpu.R[15];
    std::array<std::string, 15> fields;
    fields.fill("12AB");
    a9.UpdateRegisters(fields);
    EXPECT_EQ(arm9Cpu.R[0], 0x12ABu);
    EXPECT_EQ(arm9Cpu.R[14], 0x12ABu);
    EXPECT_EQ(arm9Cpu.R[15], pc);
    // The breakpoint panel: zeros past the end, the index without an upper limit.
    a9.AddBreakpoint("2000010");
    a9.MoveBreakpointPanel(5);
    EXPECT_EQ(a9.BreakpointPanel()[0], 0u);
    a9.DeleteBreakpoint(); // beyond the list: nothing
    EXPECT_EQ(a9.Breakpoints().size(), 1u);
    a9.MoveBreakpointPanel(-9);
    EXPECT_EQ(a9.breakpointIndex, 0);
    EXPECT_EQ(a9.BreakpointPanel()[0], 0x02000010u);
    a9.DeleteBreakpoint();
    EXPECT_TRUE(a9.Breakpoints().empty());
}

TEST_F(DisassemblerTest, WindowShowsRegistersAndFlags) {
    ToolTestApp();
    // Each window opens its listing at its processor's executing instruction.
    arm9Cpu.CPSR &= ~0x20u;
    arm9Cpu.instructionAddress = 0x02000040;
    arm7Cpu.CPSR |= 0x20u;
    arm7Cpu.instructionAddress = 0x037F8012;
    DisassemblerWindow* w7 = DisassemblerWindow::Open(1);
    ASSERT_NE(w7, nullptr);
    EXPECT_EQ(w7->Model().topIndex * 2, 0x037F8012u);
    w7->close();
    DisassemblerWindow* w = DisassemblerWindow::Open(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Model().topIndex * 4, 0x02000040u);
    EXPECT_EQ(DisassemblerWindow::Open(0), w); // one window per processor
    EXPECT_EQ(w->windowTitle(), "ARM9 Disassembler");
    arm9Cpu.R[3] = 0xDEADBEEF;
    arm9Cpu.CPSR = 0x8000001F; // N set, I clear
    w->Refresh();
    EXPECT_EQ(w->RegisterField(3), "DEADBEEF");
    EXPECT_TRUE(w->FlagsHtml().startsWith("<span style='color:#ff0000'>N</span>"));
    EXPECT_TRUE(w->FlagsHtml().contains("<span style='color:#ff0000'>I</span>"));
    EXPECT_TRUE(w->FlagsHtml().contains("<span style='color:#464646'>Z</span>"));
    w->resize(900, 500);
    w->show();
    QCoreApplication::processEvents();
    w->Listing()->repaint();
    EXPECT_EQ(w->Listing()->LastRows().size(), (size_t)w->Listing()->VisibleRows());
    w->close();
    FlushDeletes();
    EXPECT_EQ(DisassemblerWindow::Find(0), nullptr);
}

TEST_F(DisassemblerTest, WindowStepsAProgramAndStopsAtItsBreakpoint) {
    ToolTestApp();
    TempDir dir;
    FakeToolHost host(dir / "vexlora.ini");
    host.driveCore = true;
    // mov r0, #0; loop: add r0, r0, #1; b loop
    support::ImageSpec spec;
    spec.arm9Code = {0xE3A00000, 0xE2800001, 0xEAFFFFFD};
    const std::vector<u8> image = support::MakeImage(spec);
    const std::string path = dir / "count.nds";
    std::ofstream(path, std::ios::binary).write((const char*)image.data(), (std::streamsize)image.size());
    ASSERT_GT(LoadRom(path.c_str()), 0);
    DisassemblerWindow* w = DisassemblerWindow::Open(0);
    w->AddBreakpoint("2000004");
    w->Continue(); // sets the run flag; the program runs until the add
    ExecuteCoreFrame();
    EXPECT_EQ(executeEnabled.load(), 0);
    EXPECT_EQ(arm9Cpu.instructionAddress, 0x02000004u);
    EXPECT_EQ(arm9Cpu.R[0], 0u);
    QCoreApplication::processEvents(); // the hit reaches the window after the frame
    EXPECT_EQ(w->Model().topIndex, 0x02000004u / 4);
    // Step: the add at the breakpoint runs, the run stops before the branch.
    w->Step();
    ExecuteCoreFrame();
    EXPECT_EQ(arm9Cpu.R[0], 1u);
    EXPECT_EQ(arm9Cpu.instructionAddress, 0x02000008u);
    EXPECT_EQ(executeEnabled.load(), 0);
    // Continue: round the loop once and stop at the add again.
    w->Continue();
    ExecuteCoreFrame();
    EXPECT_EQ(arm9Cpu.instructionAddress, 0x02000004u);
    EXPECT_EQ(arm9Cpu.R[0], 1u);
    w->Refresh();
    EXPECT_EQ(w->RegisterField(0), "00000001");
    arm9Cpu.breakpoints->clear();
    w->close();
    FlushDeletes();
}
