#pragma once
// The I/O registers the register viewer shows, per processor: headings that group registers and
// registers with their address, size and bit fields, in the order of the viewer's list. Each
// table ends with an IOREG_END entry.
#include <string>
#include <vector>
#include "types.h"

enum IoRegKind : int {
    IOREG_END = 0,
    IOREG_ALL = 1,      // lists every register of the table
    IOREG_CATEGORY = 2, // lists the registers up to the next heading
    IOREG_REGISTER = 3,
};

struct IoRegBitField {
    const char* description;
    int firstBit;
    int width;
};

struct IoRegEntry {
    IoRegKind kind;
    const char* name;
    u32 address;     // 0 in headings
    int sizeOrCount; // a register's size in bytes; a heading's number of registers
    std::vector<IoRegBitField> fields;
};

// cpu 0 ARM9, 1 ARM7.
const std::vector<IoRegEntry>& IoRegTable(int cpu);
// Lines the viewer gives an entry: a heading count + 2, a register fields + 3.
int IoReg_EntryLines(const IoRegEntry& e);

// What the register viewer shows of one entry, line by line: a title, for a register its value,
// the column header and one row per bit field (or per register of a heading) with its three
// columns. Values are read through the processor's bus at the register's size.
struct IoRegLine {
    enum Kind { TITLE, VALUE, HEADER, ROW } kind;
    std::string left, middle, right;
};
std::vector<IoRegLine> IoReg_Lines(int cpu, int entry);
// The entry list's text of an entry ("* All registers", "*** 0x04000000 - [A]DISPCNT").
std::string IoReg_ListText(const IoRegEntry& e);
u32 IoReg_Read(int cpu, const IoRegEntry& e);
