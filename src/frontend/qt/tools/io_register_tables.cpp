/*
 * Describes the I/O registers of both processors as constant tables and turns a table entry into
 * the text that shows it. Bit-field lists are joined with addresses and sizes by the Add
 * functions, which BuildArm9 and BuildArm7 call in display order; IoRegTable builds both tables
 * once and returns references. IoReg_Lines takes an index into such a table, reads the registers
 * through IoReg_Read and formats them. The counts in the headings are typed by hand and must agree
 * with what is appended, because IoReg_EntryLines uses the counts while IoReg_Lines walks the
 * entries.
 */
#include "frontend/qt/tools/io_register_tables.h"

#include <cstdio>
#include <deque>
#include <string>

#include "debug/memory_peek.h"

namespace {
using Fields = std::vector<IoRegBitField>;

const Fields DISPSTAT = {{"VBlank", 0, 1},
                         {"HBlank", 1, 1},
                         {"VCount match", 2, 1},
                         {"Enable VBlank IRQ", 3, 1},
                         {"Enable HBlank IRQ", 4, 1},
                         {"Enable VCount match IRQ", 5, 1},
                         {"VCount MSb", 7, 1},
                         {"VCount LSb's", 8, 8}};
const Fields VCOUNT = {{"VCount", 0, 9}};
const Fields DISPCNT_A = {{"BG mode", 0, 3},
                          {"BG0 -> 3D", 3, 1},
                          {"Tile OBJ mapping", 4, 1},
                          {"Bitmap OBJ 2D size", 5, 1},
                          {"Bitmap OBJ mapping", 6, 1},
                          {"Forced blank", 7, 1},
                          {"Display BG0", 8, 1},
                          {"Display BG1", 9, 1},
                          {"Display BG2", 10, 1},
                          {"Display BG3", 11, 1},
                          {"Display OBJ", 12, 1},
                          {"Display window 0", 13, 1},
                          {"Display window 1", 14, 1},
                          {"Display OBJ window", 15, 1},
                          {"Display mode", 16, 2},
                          {"VRAM bank", 18, 2},
                          {"Tile OBJ 1D boundary", 20, 2},
                          {"Bitmap OBJ 1D boundary", 22, 1},
                          {"Process OBJs during HBlank", 23, 1},
                          {"Character base", 24, 3},
                          {"Screen base", 27, 3},
                          {"Enable BG ext. palettes", 30, 1},
                          {"Enable OBJ ext. palettes", 31, 1}};
// Leaves out five fields of engine A: BG0 -> 3D, VRAM bank, bitmap OBJ 1D boundary, character base
// and screen base. The others have the same positions in both lists, so a change to a shared field
// has to be made twice.
const Fields DISPCNT_B = {{"BG mode", 0, 3},
                          {"Tile OBJ mapping", 4, 1},
                          {"Bitmap OBJ 2D size", 5, 1},
                          {"Bitmap OBJ mapping", 6, 1},
                          {"Forced blank", 7, 1},
                          {"Display BG0", 8, 1},
                          {"Display BG1", 9, 1},
                          {"Display BG2", 10, 1},
                          {"Display BG3", 11, 1},
                          {"Display OBJ", 12, 1},
                          {"Display window 0", 13, 1},
                          {"Display window 1", 14, 1},
                          {"Display OBJ window", 15, 1},
                          {"Display mode", 16, 2},
                          {"Tile OBJ 1D boundary", 20, 2},
                          {"Process OBJs during HBlank", 23, 1},
                          {"Enable BG ext. palettes", 30, 1},
                          {"Enable OBJ ext. palettes", 31, 1}};
const Fields BGCNT_01 = {{"Priority", 0, 2},     {"Character base", 2, 4}, {"Mosaic", 6, 1},
                         {"Palette mode", 7, 1}, {"Screen base", 8, 5},    {"Ext. palette slot", 13, 1},
                         {"Screen size", 14, 2}};
// Differs from BGCNT_01 only in bit 13, which is the extended palette slot for BG0 and BG1 and the
// overflow mode for BG2 and BG3.
const Fields BGCNT_23 = {{"Priority", 0, 2},     {"Character base", 2, 4}, {"Mosaic", 6, 1},
                         {"Palette mode", 7, 1}, {"Screen base", 8, 5},    {"Display area overflow", 13, 1},
                         {"Screen size", 14, 2}};
const Fields OFFSET = {{"Offset", 0, 9}};
// Fixed point with 8 fraction bits, shown as raw bits and not as a signed number. 0x0180, which is
// 1.5, gives fraction 80, integer 01, sign 0; 0xFF00, which is -1.0 in two's complement, gives
// fraction 00, integer 7F, sign 1.
const Fields AFFINE16 = {{"Fractional part", 0, 8}, {"Integer part", 8, 7}, {"Sign", 15, 1}};
// The same form in 28 bits, with the sign in bit 27. Bits 28 to 31 get no row, though the value
// line still prints all 32 bits.
const Fields REFPOINT = {{"Fractional part", 0, 8}, {"Integer part", 8, 19}, {"Sign", 27, 1}};
// The second coordinate is in the low byte and the first in the high byte, so 0x10F0 reads as X2
// F0 and X1 10.
const Fields WINH = {{"X2", 0, 8}, {"X1", 8, 8}};
const Fields WINV = {{"Y2", 0, 8}, {"Y1", 8, 8}};
const Fields WININ = {
    {"Enable WIN0 on BG0", 0, 1},  {"Enable WIN0 on BG1", 1, 1},  {"Enable WIN0 on BG2", 2, 1},
    {"Enable WIN0 on BG3", 3, 1},  {"Enable WIN0 on OBJ", 4, 1},  {"Enable color effect on WIN0", 5, 1},
    {"Enable WIN1 on BG0", 8, 1},  {"Enable WIN1 on BG1", 9, 1},  {"Enable WIN1 on BG2", 10, 1},
    {"Enable WIN1 on BG3", 11, 1}, {"Enable WIN1 on OBJ", 12, 1}, {"Enable color effect on WIN1", 13, 1}};
const Fields WINOUT = {{"Enable win. out. on BG0", 0, 1}, {"Enable win. out. on BG1", 1, 1},
                       {"Enable win. out. on BG2", 2, 1}, {"Enable win. out. on BG3", 3, 1},
                       {"Enable win. out. on OBJ", 4, 1}, {"Enable color effect on win. out.", 5, 1},
                       {"Enable OBJ win. on BG0", 8, 1},  {"Enable OBJ win. on BG1", 9, 1},
                       {"Enable OBJ win. on BG2", 10, 1}, {"Enable OBJ win. on BG3", 11, 1},
                       {"Enable OBJ win. on OBJ", 12, 1}, {"Enable color effect on OBJ win.", 13, 1}};
const Fields MOSAIC = {{"BG mosaic width", 0, 4},
                       {"BG mosaic height", 4, 4},
                       {"OBJ mosaic width", 8, 4},
                       {"OBJ mosaic height", 12, 4}};
const Fields BLDCNT = {
    {"BG0 -> 1st target", 0, 1},      {"BG1 -> 1st target", 1, 1},  {"BG2 -> 1st target", 2, 1},
    {"BG3 -> 1st target", 3, 1},      {"OBJ -> 1st target", 4, 1},  {"Backdrop -> 1st target", 5, 1},
    {"Color effect", 6, 2},           {"BG0 -> 2nd target", 8, 1},  {"BG1 -> 2nd target", 9, 1},
    {"BG2 -> 2nd target", 10, 1},     {"BG3 -> 2nd target", 11, 1}, {"OBJ -> 2nd target", 12, 1},
    {"Backdrop -> 2nd target", 13, 1}};
const Fields BLDALPHA = {{"EVA", 0, 5}, {"EVB", 8, 5}};
const Fields BLDY = {{"EVY", 0, 5}};
const Fields DISPCAPCNT = {{"EVA", 0, 5},
                           {"EVB", 8, 5},
                           {"VRAM write bank", 16, 2},
                           {"VRAM write offset", 18, 2},
                           {"Capture size", 20, 2},
                           {"Source A", 24, 1},
                           {"Source B", 25, 1},
                           {"VRAM read offset", 26, 2},
                           {"Capture source", 29, 2},
                           {"Capture enable", 31, 1}};
const Fields MASTER_BRIGHT = {{"Factor", 0, 5}, {"Mode", 14, 2}};
// Bits without a field, such as 2 to 7 here, just get no row. The order of a list is the order of
// the rows.
const Fields GXSTAT = {
    {"Box/Pos/Vec-test busy", 0, 1}, {"Box-test result", 1, 1}, {"Pos&Vec mtx stack level", 8, 5},
    {"Proj mtx stack level", 13, 1}, {"Mtx stack busy", 14, 1}, {"Mtx stack over/under-flow", 15, 1},
    {"GX FIFO level", 16, 9},        {"GX FIFO full", 24, 1},   {"GX FIFO less than half full", 25, 1},
    {"GX FIFO empty", 26, 1},        {"GX busy", 27, 1},        {"GX FIFO IRQ condition", 30, 2}};
const Fields DMA_ADDRESS_9 = {{"Value", 0, 28}};
const Fields DMA_ADDRESS_7 = {{"Value", 0, 27}};
// Word count and control bits are described as one 32-bit register, so the control fields start at
// bit 21 and AddDma gives the entry a size of 4.
const Fields DMACNT_9 = {{"Word Count", 0, 21},         {"Dest update method", 21, 2},
                         {"Src  update method", 23, 2}, {"Repeat Flag", 25, 1},
                         {"32bit Width Enable", 26, 1}, {"Start Mode", 27, 3},
                         {"IRQ Enable", 30, 1},         {"Enabled", 31, 1}};
// Differs from DMACNT_9 only in the start mode, 2 bits from bit 28 instead of 3 bits from bit 27.
// The word 0x28000000 therefore shows start mode 5 on the ARM9 and 2 on the ARM7.
const Fields DMACNT_7 = {{"Word Count", 0, 21},         {"Dest update method", 21, 2},
                         {"Src  update method", 23, 2}, {"Repeat Flag", 25, 1},
                         {"32bit Width Enable", 26, 1}, {"Start Mode", 28, 2},
                         {"IRQ Enable", 30, 1},         {"Enabled", 31, 1}};
const Fields IPCSYNC = {
    {"Data input from remote", 0, 4}, {"Data output to remote", 8, 4}, {"Enable IRQ from remote", 14, 1}};
const Fields IPCFIFOCNT = {{"Send FIFO empty", 0, 1},
                           {"Send FIFO full", 1, 1},
                           {"Enable send FIFO empty IRQ", 2, 1},
                           {"Recv FIFO empty", 8, 1},
                           {"Recv FIFO full", 9, 1},
                           {"Enable recv FIFO not empty IRQ", 10, 1},
                           {"Recv empty/Send full", 14, 1},
                           {"Enable send/recv FIFO", 15, 1}};
const Fields IME = {{"Enable IRQs", 0, 1}};
// Serves both IE and IF, whose bits correspond one to one.
const Fields IRQ_9 = {{"VBlank", 0, 1},
                      {"HBlank", 1, 1},
                      {"VCount match", 2, 1},
                      {"Timer 0", 3, 1},
                      {"Timer 1", 4, 1},
                      {"Timer 2", 5, 1},
                      {"Timer 3", 6, 1},
                      {"DMA 0", 8, 1},
                      {"DMA 1", 9, 1},
                      {"DMA 2", 10, 1},
                      {"DMA 3", 11, 1},
                      {"Keypad", 12, 1},
                      {"Game Pak", 13, 1},
                      {"IPC sync", 16, 1},
                      {"IPC send FIFO empty", 17, 1},
                      {"IPC recv FIFO not empty", 18, 1},
                      {"Gamecard transfer", 19, 1},
                      {"Gamecard IREQ_MC", 20, 1},
                      {"GX FIFO", 21, 1}};
// Adds RTC, lid, SPI and Wifi to the ARM9's sources and has no GX FIFO at bit 21; the sources
// common to both lists share their bit positions.
const Fields IRQ_7 = {{"VBlank", 0, 1},
                      {"HBlank", 1, 1},
                      {"VCount match", 2, 1},
                      {"Timer 0", 3, 1},
                      {"Timer 1", 4, 1},
                      {"Timer 2", 5, 1},
                      {"Timer 3", 6, 1},
                      {"RTC", 7, 1},
                      {"DMA 0", 8, 1},
                      {"DMA 1", 9, 1},
                      {"DMA 2", 10, 1},
                      {"DMA 3", 11, 1},
                      {"Keypad", 12, 1},
                      {"Game Pak", 13, 1},
                      {"IPC sync", 16, 1},
                      {"IPC send FIFO empty", 17, 1},
                      {"IPC recv FIFO not empty", 18, 1},
                      {"Gamecard transfer", 19, 1},
                      {"Gamecard IREQ_MC", 20, 1},
                      {"Lid opened", 22, 1},
                      {"SPI bus", 23, 1},
                      {"Wifi", 24, 1}};

// The count is the number of register entries that follow under the heading. It shares a member
// with a register's byte size, so code has to check kind before using that member.
IoRegEntry Heading(IoRegKind kind, const char* name, int count) {
    return {kind, name, 0, count, {}};
}
// The bit-field list is copied into the entry, but the name stays a bare pointer: it must be a
// string literal or come from Keep.
IoRegEntry Reg(const char* name, u32 address, int size, const Fields& fields) {
    return {IOREG_REGISTER, name, address, size, fields};
}

// Names of the engine registers live as long as the tables.
const char* Keep(const std::string& s) {
    // A short string may hold its characters inside the object, so a growing vector would move
    // them and leave the tables' pointers dangling. The deque is first constructed while BuildArm9
    // runs, and is therefore destroyed after the tables that point into it.
    static std::deque<std::string> names; // a deque keeps its elements in place
    names.push_back(s);
    return names.back().c_str();
}

// Appends 37 registers for engine A and 36 for engine B, which must match the headings BuildArm9
// puts before the calls. Both engines use the same offsets from their base, so BG3CNT is at
// 0x0400000E for A and 0x0400100E for B.
void AddEngine(std::vector<IoRegEntry>& t, char engine) {
    const u32 base = engine == 'A' ? 0x04000000 : 0x04001000;
    const std::string p = std::string("[") + engine + "]";
    // Keep copies the joined name, so callers may pass the c_str() of a temporary that dies at the
    // end of the statement.
    auto name = [&](const char* n) { return Keep(p + n); };
    t.push_back(Reg(name("DISPCNT"), base, 4, engine == 'A' ? DISPCNT_A : DISPCNT_B));
    for (int i = 0; i < 4; i++)
        t.push_back(Reg(name(("BG" + std::to_string(i) + "CNT").c_str()), base + 8 + 2 * (u32)i, 2,
                        i < 2 ? BGCNT_01 : BGCNT_23));
    // Horizontal and vertical offsets alternate, 4 bytes per background: BG3HOFS is at base + 0x1C
    // and BG3VOFS at base + 0x1E.
    for (int i = 0; i < 4; i++) {
        t.push_back(
            Reg(name(("BG" + std::to_string(i) + "HOFS").c_str()), base + 0x10 + 4 * (u32)i, 2, OFFSET));
        t.push_back(
            Reg(name(("BG" + std::to_string(i) + "VOFS").c_str()), base + 0x12 + 4 * (u32)i, 2, OFFSET));
    }
    // Each of the two affine backgrounds has a 16-byte block: four 2-byte parameters, then two
    // 4-byte reference points at +8 and +12. BG3Y of engine A is thus at 0x0400003C.
    for (int bg = 2; bg <= 3; bg++) {
        const u32 at = base + (bg == 2 ? 0x20 : 0x30);
        const std::string b = "BG" + std::to_string(bg);
        const char* params[4] = {"PA", "PB", "PC", "PD"};
        for (u32 k = 0; k < 4; k++)
            t.push_back(Reg(name((b + params[k]).c_str()), at + 2 * k, 2, AFFINE16));
        t.push_back(Reg(name((b + "X").c_str()), at + 8, 4, REFPOINT));
        t.push_back(Reg(name((b + "Y").c_str()), at + 12, 4, REFPOINT));
    }
    t.push_back(Reg(name("WIN0H"), base + 0x40, 2, WINH));
    t.push_back(Reg(name("WIN1H"), base + 0x42, 2, WINH));
    t.push_back(Reg(name("WIN0V"), base + 0x44, 2, WINV));
    t.push_back(Reg(name("WIN1V"), base + 0x46, 2, WINV));
    t.push_back(Reg(name("WININ"), base + 0x48, 2, WININ));
    t.push_back(Reg(name("WINOUT"), base + 0x4A, 2, WINOUT));
    t.push_back(Reg(name("MOSAIC"), base + 0x4C, 2, MOSAIC));
    t.push_back(Reg(name("BLDCNT"), base + 0x50, 2, BLDCNT));
    t.push_back(Reg(name("BLDALPHA"), base + 0x52, 2, BLDALPHA));
    t.push_back(Reg(name("BLDY"), base + 0x54, 2, BLDY));
    // This register makes engine A's count one higher than engine B's. Its name is a literal
    // without the engine prefix, so it needs no Keep.
    if (engine == 'A') t.push_back(Reg("DISPCAPCNT", base + 0x64, 4, DISPCAPCNT));
    t.push_back(Reg(name("MASTER_BRIGHT"), base + 0x6C, 2, MASTER_BRIGHT));
}

void AddDma(std::vector<IoRegEntry>& t, bool arm9) {
    static const char* names[4][3] = {{"DMA0SAD", "DMA0DAD", "DMA0CNT"},
                                      {"DMA1SAD", "DMA1DAD", "DMA1CNT"},
                                      {"DMA2SAD", "DMA2DAD", "DMA2CNT"},
                                      {"DMA3SAD", "DMA3DAD", "DMA3CNT"}};
    t.push_back(Heading(IOREG_CATEGORY, "DMA registers", 12));
    for (u32 n = 0; n < 4; n++) {
        // A channel takes 12 bytes, so channel 3 starts at 0x040000D4 and its control register is
        // at 0x040000DC.
        const u32 at = 0x040000B0 + 12 * n;
        const Fields& address = arm9 ? DMA_ADDRESS_9 : DMA_ADDRESS_7;
        t.push_back(Reg(names[n][0], at, 4, address));
        t.push_back(Reg(names[n][1], at + 4, 4, address));
        t.push_back(Reg(names[n][2], at + 8, 4, arm9 ? DMACNT_9 : DMACNT_7));
    }
}

// Both processors' tables use this group. Adding a register here means raising the 2 in the
// heading and also both totals, 93 in BuildArm9 and 17 in BuildArm7.
void AddIpc(std::vector<IoRegEntry>& t) {
    t.push_back(Heading(IOREG_CATEGORY, "IPC registers", 2));
    t.push_back(Reg("IPCSYNC", 0x04000180, 2, IPCSYNC));
    t.push_back(Reg("IPCFIFOCNT", 0x04000184, 2, IPCFIFOCNT));
}

void AddIrq(std::vector<IoRegEntry>& t, bool arm9) {
    t.push_back(Heading(IOREG_CATEGORY, "IRQ control registers", 3));
    t.push_back(Reg("IME", 0x04000208, 2, IME));
    t.push_back(Reg("IE", 0x04000210, 4, arm9 ? IRQ_9 : IRQ_7));
    t.push_back(Reg("IF", 0x04000214, 4, arm9 ? IRQ_9 : IRQ_7));
}

std::vector<IoRegEntry> BuildArm9() {
    std::vector<IoRegEntry> t;
    // The total is the sum of the category counts below: 2 + 37 + 36 + 1 + 12 + 2 + 3 = 93.
    // Category headings are not counted.
    t.push_back(Heading(IOREG_ALL, "All registers", 93));
    t.push_back(Heading(IOREG_CATEGORY, "General video registers", 2));
    t.push_back(Reg("DISPSTAT", 0x04000004, 2, DISPSTAT));
    t.push_back(Reg("VCOUNT", 0x04000006, 2, VCOUNT));
    t.push_back(Heading(IOREG_CATEGORY, "Video engine A registers", 37));
    AddEngine(t, 'A');
    t.push_back(Heading(IOREG_CATEGORY, "Video engine B registers", 36));
    AddEngine(t, 'B');
    t.push_back(Heading(IOREG_CATEGORY, "3D video engine registers", 1));
    t.push_back(Reg("GXSTAT", 0x04000600, 4, GXSTAT));
    AddDma(t, true);
    AddIpc(t);
    AddIrq(t, true);
    t.push_back(Heading(IOREG_END, "", 0));
    return t;
}

std::vector<IoRegEntry> BuildArm7() {
    std::vector<IoRegEntry> t;
    // 2 IPC, 3 IRQ and 12 DMA registers.
    t.push_back(Heading(IOREG_ALL, "All registers", 17));
    AddIpc(t);
    AddIrq(t, false);
    AddDma(t, false);
    t.push_back(Heading(IOREG_END, "", 0));
    return t;
}
} // namespace

// The first call builds both tables and copies the bit-field lists above, so it has to come after
// those are initialized and not from a static initializer in another source file. The references
// stay valid until program exit. Any cpu other than 0 selects the ARM7.
const std::vector<IoRegEntry>& IoRegTable(int cpu) {
    static const std::vector<IoRegEntry> arm9 = BuildArm9();
    static const std::vector<IoRegEntry> arm7 = BuildArm7();
    return cpu ? arm7 : arm9;
}

// Must equal the number of lines IoReg_Lines returns for the entry, since the viewer derives its
// scroll range from it. The fixed lines are the title and the column header, plus the value line
// of a register; the ARM9's first entry needs 93 + 2 = 95 lines. The end marker needs none.
int IoReg_EntryLines(const IoRegEntry& e) {
    if (e.kind == IOREG_REGISTER) return (int)e.fields.size() + 3;
    if (e.kind == IOREG_ALL || e.kind == IOREG_CATEGORY) return e.sizeOrCount + 2;
    return 0;
}

// Meant for registers only, because a heading has a count in place of a size and no address. Sizes
// other than 1 and 2 are read as 32 bits.
u32 IoReg_Read(int cpu, const IoRegEntry& e) {
    switch (e.sizeOrCount) {
    case 1:
        return Debug_Peek8(cpu, e.address);
    case 2:
        return Debug_Peek16(cpu, e.address);
    default:
        return Debug_Peek32(cpu, e.address);
    }
}

std::string IoReg_ListText(const IoRegEntry& e) {
    char text[96];
    if (e.kind == IOREG_ALL)
        std::snprintf(text, sizeof(text), "* %s", e.name);
    else if (e.kind == IOREG_CATEGORY)
        std::snprintf(text, sizeof(text), "** %s", e.name);
    else
        std::snprintf(text, sizeof(text), "*** 0x%08X - %s", e.address, e.name);
    return text;
}

namespace {
// Two hex digits per byte with leading zeros, so 0x1F in a 2-byte register shows as 001F. Other
// sizes get eight digits, in line with the 32-bit default of IoReg_Read.
std::string ValueText(u32 value, int size) {
    char text[16];
    std::snprintf(text, sizeof(text), "%0*X", size == 1 ? 2 : (size == 2 ? 4 : 8), value);
    return text;
}
} // namespace

// An index outside the table or on the end marker gives an empty list, so callers may pass one
// unchecked.
std::vector<IoRegLine> IoReg_Lines(int cpu, int entry) {
    const std::vector<IoRegEntry>& table = IoRegTable(cpu);
    std::vector<IoRegLine> lines;
    if (entry < 0 || entry >= (int)table.size() || table[(size_t)entry].kind == IOREG_END) return lines;
    const IoRegEntry& e = table[(size_t)entry];
    char text[128];
    if (e.kind == IOREG_REGISTER) {
        std::snprintf(text, sizeof(text), "%08X - %s", e.address, e.name);
        lines.push_back({IoRegLine::TITLE, text, "", ""});
        // One read serves the value line and all field rows, so they agree with each other even
        // for a register that changes between reads.
        const u32 value = IoReg_Read(cpu, e);
        // The padding makes all three forms 15 characters long, which aligns the last digits in a
        // fixed-width font.
        static const char* const FORMATS[3] = {"Value:       %02X", "Value:     %04X", "Value: %08X"};
        std::snprintf(text, sizeof(text), FORMATS[e.sizeOrCount == 1 ? 0 : (e.sizeOrCount == 2 ? 1 : 2)],
                      value);
        lines.push_back({IoRegLine::VALUE, text, "", ""});
        lines.push_back({IoRegLine::HEADER, "Bits", "Description", "Value"});
        for (const IoRegBitField& f : e.fields) {
            char bits[24], field[16];
            // The printed range is inclusive: first bit 8 with width 8 gives Bit8-15.
            if (f.width == 1)
                std::snprintf(bits, sizeof(bits), "Bit%i", f.firstBit);
            else
                std::snprintf(bits, sizeof(bits), "Bit%i-%i", f.firstBit, f.firstBit + f.width - 1);
            // Shifting a 32-bit value by 32 is undefined, so a full-width field gets its mask
            // directly. The digit count rounds up to whole hex digits: a 9-bit field has mask
            // 0x1FF and (9 + 3) / 4 = 3 digits, so a VCOUNT of 0x0106 shows as 106.
            const u32 mask = f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1;
            std::snprintf(field, sizeof(field), "%0*X", (f.width + 3) / 4, (value >> f.firstBit) & mask);
            lines.push_back({IoRegLine::ROW, bits, f.description, field});
        }
        return lines;
    }
    lines.push_back({IoRegLine::TITLE, e.name, "", ""});
    lines.push_back({IoRegLine::HEADER, "Address", "Name", "Value"});
    // Rows come from walking the table, not from the heading's count. The heading for all
    // registers skips the category headings and runs to the end marker, while a category stops at
    // the next category.
    for (size_t i = (size_t)entry + 1; i < table.size(); i++) {
        const IoRegEntry& r = table[i];
        if (r.kind == IOREG_END) break;
        if (r.kind == IOREG_CATEGORY) {
            if (e.kind == IOREG_CATEGORY) break;
            continue;
        }
        std::snprintf(text, sizeof(text), "%08X", r.address);
        lines.push_back({IoRegLine::ROW, text, r.name, ValueText(IoReg_Read(cpu, r), r.sizeOrCount)});
    }
    return lines;
}
