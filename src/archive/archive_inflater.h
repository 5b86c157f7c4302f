#pragma once
// zlib's inflate (raw deflate or the gzip wrapper) or a plain copy over bytes pulled through a
// refill callback; shared by the zip and gzip extractors.
#include <vector>

#include <zlib.h>

#include "archive/archive_reader.h"

class ArchiveInflater {
  public:
    // Fills up to count bytes; count becomes what arrived (0 at the end of the input).
    using Refill = ArchiveError (*)(void* user, u8* buffer, s64& count);
    enum Mode { COPY, RAW_DEFLATE, GZIP, AUTO };
    static constexpr s64 BUFFER_SIZE = 16384;

    ~ArchiveInflater() { End(); }
    ArchiveError Start(Refill refill, void* user);
    // AUTO looks at the buffered input: gzip data when it holds 18 bytes or more beginning 1F 8B,
    // or fewer that begin 1F 8B 08 (a gzip file cut short).
    ArchiveError SetMode(Mode mode);
    Mode CurrentMode() const { return mode; }
    // Produces up to count bytes; count becomes what was produced.
    ArchiveError Read(u8* out, s64& count);
    // After the last expected byte: the compressed stream must end there (it checks the gzip
    // trailer's CRC-32 and length on the way).
    ArchiveError ExpectEnd();
    // The compressed input ran out before its stream's end.
    bool CutShort() const { return mode != COPY && !streamEnded && inputEnded && inAvail == 0; }
    void End();

  private:
    ArchiveError FillInput();

    Refill refill = nullptr;
    void* user = nullptr;
    std::vector<u8> buffer;
    size_t inPos = 0, inAvail = 0;
    bool inputEnded = false, streamEnded = false, inflating = false;
    Mode mode = COPY;
    z_stream zs{};
};

ArchiveError Archive_MapZlibError(int status);
