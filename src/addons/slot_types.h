#pragma once
// The slot-1 and slot-2 devices by their index in the device tables (the ini's numbers).
#include "types.h"

enum NDS_SLOT1_TYPE : u32 {
    NDS_SLOT1_NONE = 0,
    NDS_SLOT1_RETAIL_AUTO = 1,
    NDS_SLOT1_R4 = 2,
    NDS_SLOT1_RETAIL_NAND = 3,
    NDS_SLOT1_RETAIL_MCROM = 4,
    NDS_SLOT1_RETAIL_DEBUG = 5,
    NDS_SLOT1_COUNT = 6,
};

enum NDS_SLOT2_TYPE : u32 {
    NDS_SLOT2_NONE = 0,
    NDS_SLOT2_AUTO = 1,
    NDS_SLOT2_CFLASH = 2,
    NDS_SLOT2_RUMBLEPAK = 3,
    NDS_SLOT2_GBACART = 4,
    NDS_SLOT2_GUITARGRIP = 5,
    NDS_SLOT2_EXPMEMORY = 6,
    NDS_SLOT2_EASYPIANO = 7,
    NDS_SLOT2_PADDLE = 8,
    NDS_SLOT2_PASSME = 9,
    NDS_SLOT2_HCV1000 = 10,
    NDS_SLOT2_COUNT = 11,
};
