#pragma once
// The firmware's boot code: KEY1-decrypted, LZ77-packed streams copied to both processors' RAM.
#include <memory>
#include "types.h"

struct FirmwareInfo;

bool Firmware_LoadBootCode(FirmwareInfo* info);
// Unpacks the stream at offset of image (imageSize bytes). Returns the unpacked size, 0 when the
// size is 0 or the stream is broken (a reference before the start, a stream past the image).
u32 Firmware_DecryptDecompress(const u8* image, u32 imageSize, u32 offset, std::unique_ptr<u8[]>& out);
u32 Firmware_Decompress(const u8* image, u32 imageSize, u32 offset, std::unique_ptr<u8[]>& out);
