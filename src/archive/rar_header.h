#pragma once
// The file headers of a RAR 4 archive, read by us beside libarchive: libarchive 3.6 checks no
// CRC-32 of a stored member and lists split entries and packing versions it cannot unpack.
#include "archive/archive_reader.h"

struct RarFileHeader {
    u32 crc = 0;
    u16 flags = 0;
    u8 unpackVersion = 0;

    // Continued from the volume before or into the next one.
    bool Split() const { return (flags & 0x03) != 0; }
    bool Unpackable() const { return !Split() && unpackVersion >= 13 && unpackVersion <= 29; }
};

// A RAR 4 archive (not RAR 5) by its signature at the reader's start.
bool Rar4_IsArchive(FileReader& reader);
// The first file header at or after the block at offset (the signature passed over); false when
// there is none. The reader's position is kept.
bool Rar4_FileHeaderFrom(FileReader& reader, s64 offset, RarFileHeader& out);
