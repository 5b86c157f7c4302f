#pragma once
// The checksums the console's formats use.
#include <cstddef>
#include "types.h"

// CRC-16 with the reflected polynomial 0xA001, least significant bit first, no final inversion
// (initial 0xFFFF: the cartridge header's and the firmware's user settings; 0: the wireless data).
u16 Crc16(const u8* data, size_t length, u16 initial = 0xFFFF);
// The Ethernet frame check sequence (zlib's CRC-32).
u32 Crc32(const u8* data, size_t length);
