#pragma once
// Raw dump of the processor memories for outside tools, at fixed offsets.
class EMUFILE;

// Main RAM (first 8 MB) at 0, ARM9 DTCM at 0x900000, ITCM at 0xA00000, VRAM (0xA4000 bytes) at
// 0xB00000, palette at 0xC00000, ARM7 work RAM at 0xD00000, the ARM7 memory at 0x04800000 at
// 0xE00000 and shared work RAM at 0xF00000. Returns false when a write failed.
bool DebugDumpMemory(EMUFILE& file);
