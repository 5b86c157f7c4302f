#pragma once
// Installs the DLDI driver of the program's flash-card devices into a homebrew image.
#include "types.h"

enum : int { DLDI_SLOT2 = 0, DLDI_SLOT1 = 1 };

// Finds the image's DLDI area and replaces it in place with the driver for the R4 (slot 1) or
// the CompactFlash adapter (slot 2). False, and nothing changed, when the image has no DLDI
// area or the area is damaged, too small or reaches past the image.
bool Dldi_AutoPatch(u8* image, u32 size, int slot);

// Offset of the first DLDI area in the image, or -1.
s64 Dldi_FindArea(const u8* image, u32 size);
