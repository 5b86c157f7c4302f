/*
 * Computes which run of scaled pixels each of the 256 native pixels covers, for the table-driven
 * widening and narrowing.
 */
#include "gpu/line_expand.h"

u32 ScaledPixelIndexTable[LINE_NATIVE_WIDTH] = {};
u32 ScaledPixelCountTable[LINE_NATIVE_WIDTH] = {};

void RebuildScaledPixelTables(u64 scaledWidth) {
    u64 sum = 0;
    for (u64 i = 0; i < LINE_NATIVE_WIDTH; ++i) {
        // This is the rounded-up end of pixel i's run and the start of the next. At width 384,
        // pixel 0 gets start 0 and count 2, pixel 1 start 2 and count 1.
        const u64 next = ((i + 1) * scaledWidth + LINE_NATIVE_WIDTH - 1) / LINE_NATIVE_WIDTH;
        ScaledPixelIndexTable[i] = static_cast<u32>(sum);
        ScaledPixelCountTable[i] = static_cast<u32>(next - sum);
        sum = next;
    }
}
