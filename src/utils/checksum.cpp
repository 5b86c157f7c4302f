/*
 * Computes a CRC-16 bit by bit, without a table, and leaves the CRC-32 to zlib.
 */
#include "utils/checksum.h"

#include <zlib.h>

u16 Crc16(const u8* data, size_t length, u16 initial) {
    u32 crc = initial;
    for (size_t i = 0; i < length; i++) {
        crc ^= data[i];
        for (int b = 0; b < 8; b++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<u16>(crc);
}

u32 Crc32(const u8* data, size_t length) {
    // The inner call, with a null buffer, yields zlib's starting value.
    return static_cast<u32>(crc32_z(crc32_z(0, nullptr, 0), data, length));
}
