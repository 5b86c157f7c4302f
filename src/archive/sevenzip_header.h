#pragma once
// The headers of a 7-zip archive, walked before libarchive reads them: libarchive allocates the
// sizes and counts a header claims before it can know they are false, so an archive whose
// header reaches past the file, fails its CRC, or claims more entries, streams or bytes than its
// header could describe, or whose coders ask more memory than their data could need, is refused
// here first. A header coded with LZMA or LZMA2 (as 7-Zip writes them) is decoded to be walked
// too; other header coders are refused.
#include "archive/archive_reader.h"

// Headers (the coded one, and the one it decodes to) above this size are refused.
inline constexpr u64 SEVENZIP_HEADER_LIMIT = 64ull << 20;

// Null when the archive's headers are sound, else the reason.
ArchiveError SevenZip_CheckHeaders(FileReader& reader);
