#pragma once
// Tables of the channel mixer, built once by Spu_Init and read only afterwards.
#include "types.h"

extern const u16 SpuAdpcmStepTable[89];
extern s32 SpuAdpcmDiffTable[89][16];
extern u8 SpuAdpcmIndexTable[89][8];
extern u16 SpuCatmullRomTable[2048][4];
extern u16 SpuCosineTable[8192];

void Spu_BuildTables();
