/*
 * Precomputes what the channel mixer looks up: ADPCM differences and index moves, and the weights
 * for Catmull-Rom and cosine interpolation. Only the step table is constant data; Spu_BuildTables
 * derives the others and has to run before they are read.
 */
#include "sound/spu_tables.h"

#include <cmath>

// The IMA ADPCM step table.
const u16 SpuAdpcmStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

s32 SpuAdpcmDiffTable[89][16];
u8 SpuAdpcmIndexTable[89][8];
u16 SpuCatmullRomTable[2048][4];
u16 SpuCosineTable[8192];

void Spu_BuildTables() {
    static const int INDEX_MOVE[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    for (int i = 0; i < 89; i++) {
        for (int n = 0; n < 16; n++) {
            // Step times (2 * magnitude + 1) / 8, rounded down: step 7 with code 3 gives 49 >> 3 =
            // 6, and code 11, the same with the sign bit, gives -6.
            const s32 d = (s32)(((u32)SpuAdpcmStepTable[i] * (2u * (n & 7) + 1)) >> 3);
            SpuAdpcmDiffTable[i][n] = (n & 8) ? -d : d;
        }
        for (int m = 0; m < 8; m++) {
            // Held within 0 to 88, so a looked-up index is always a valid row: 87 + 8 gives 88.
            int next = i + INDEX_MOVE[m];
            SpuAdpcmIndexTable[i][m] = (u8)(next < 0 ? 0 : (next > 88 ? 88 : next));
        }
    }
    // Catmull-Rom weights x 32768 between the two middle points; the outer weights are stored
    // positive and subtracted by the mixer.
    for (int i = 0; i < 2048; i++) {
        // x = i / 2048. At x = 0.5 the weights are 2048, 18432, 18432 and 2048, and -2048 + 18432
        // + 18432 - 2048 = 32768.
        const double x = i * 0.00048828125;
        const double x2 = i * i * 2.384185791015625e-7;
        SpuCatmullRomTable[i][0] = (u16)std::floor(((2 - x) * x - 1) * x * (-16384));
        SpuCatmullRomTable[i][1] = (u16)std::floor((3 * x - 5) * x2 * 16384 + 32768);
        SpuCatmullRomTable[i][2] = (u16)std::floor(((4 - 3 * x) * x + 1) * x * 16384);
        SpuCatmullRomTable[i][3] = (u16)std::floor((x - 1) * x2 * (-16384));
    }
    // The angle stops one step short of pi, so the last entry is 65535 and still fits 16 bits.
    for (int j = 0; j < 8192; j++)
        SpuCosineTable[j] = (u16)std::floor((1 - std::cos(j * 0.0003834951969714103)) * 32768);
}
