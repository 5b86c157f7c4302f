#pragma once
// A line record with the fields the pixel rules read, for tests that drive them without an engine.
#include "gpu/color_effect_tables.h"
#include "types.h"

struct TestLineState {
    int colorEffect = 0;
    u8 blendEva = 16, blendEvb = 0, brightnessEvy = 0;
    const u8* blendTable = nullptr;
    const u16* brightUpTable16 = nullptr;
    const u16* brightDownTable16 = nullptr;
    const u32* brightUpTable6665 = nullptr;
    const u32* brightDownTable6665 = nullptr;
    const u32* brightUpTable8888 = nullptr;
    const u32* brightDownTable8888 = nullptr;
    u8 firstTarget[6] = {};
    u8 secondTarget[6] = {};
    s32 currentLayerId = 0;
    u16* colorCursor16 = nullptr;
    u32* colorCursor32 = nullptr;
    u8* layerIdCursor = nullptr;

    // Points the table rows at the factors, as the register latches do.
    void Latch() {
        blendTable = BlendTableBlock(blendEva, blendEvb);
        brightUpTable16 = brightUpTables16[brightnessEvy];
        brightDownTable16 = brightDownTables16[brightnessEvy];
        brightUpTable6665 = brightUpTables6665[brightnessEvy];
        brightDownTable6665 = brightDownTables6665[brightnessEvy];
        brightUpTable8888 = brightUpTables8888[brightnessEvy];
        brightDownTable8888 = brightDownTables8888[brightnessEvy];
    }
};
