/*
 * Turns input pulled through a callback into output bytes, inflated by zlib or merely copied.
 * Start resets the state and loads the first block, SetMode then picks the treatment, and Read may
 * follow as often as needed. ExpectEnd closes the sequence by checking that the stream is over.
 * Both treatments share one buffer, whose unread part is inAvail bytes from inPos.
 */
#include "archive/archive_inflater.h"

#include <algorithm>
#include <cstring>

ArchiveError Archive_MapZlibError(int status) {
    switch (status) {
    case Z_MEM_ERROR:
        return ARCHIVE_OUT_OF_MEMORY;
    case Z_DATA_ERROR:
        return ARCHIVE_CORRUPT;
    case Z_STREAM_ERROR:
        return " operation failed; zlib stream error";
    case Z_BUF_ERROR:
        return " operation failed; zlib buffer error";
    case Z_VERSION_ERROR:
        return " operation failed; incompatible zlib version";
    default:
        return " operation failed; problem unzipping data";
    }
}

// The inflating flag is set only after a successful inflateInit2, so inflateEnd runs once per
// initialised stream and End may be called repeatedly.
void ArchiveInflater::End() {
    if (inflating) inflateEnd(&zs);
    inflating = false;
    zs = z_stream{};
    buffer.clear();
    buffer.shrink_to_fit();
    inPos = inAvail = 0;
    inputEnded = streamEnded = false;
    mode = COPY;
}

ArchiveError ArchiveInflater::FillInput() {
    // The buffer's size is the amount requested, so Start must size it first: an empty buffer
    // would request 0 bytes and look like the end of input.
    s64 n = (s64)buffer.size();
    if (ArchiveError e = refill(user, buffer.data(), n)) return e;
    inPos = 0;
    inAvail = (size_t)n;
    if (n == 0) inputEnded = true;
    return nullptr;
}

ArchiveError ArchiveInflater::Start(Refill r, void* u) {
    End();
    refill = r;
    user = u;
    buffer.resize((size_t)BUFFER_SIZE);
    return FillInput();
}

ArchiveError ArchiveInflater::SetMode(Mode m) {
    if (m == AUTO) {
        // The test for 3 bytes guards the look at the third. Ten bytes beginning 1F 8B 08 count as
        // gzip, ten beginning 1F 8B 00 are copied.
        const bool magic = inAvail >= 3 && buffer[inPos] == 0x1F && buffer[inPos + 1] == 0x8B;
        m = magic && (inAvail >= 18 || buffer[inPos + 2] == 8) ? GZIP : COPY;
    }
    mode = m;
    if (m == COPY) return nullptr;
    zs = z_stream{};
    // For zlib, -15 means raw deflate with a 32 KiB window and 31 is 15 + 16, the same window
    // inside a gzip wrapper.
    const int status = inflateInit2(&zs, m == RAW_DEFLATE ? -15 : 31);
    if (status != Z_OK) {
        inAvail = 0;
        return Archive_MapZlibError(status);
    }
    inflating = true;
    return nullptr;
}

// Running out of input is no error here: count just comes back smaller. On an error, count still
// tells how many bytes came out before it.
ArchiveError ArchiveInflater::Read(u8* out, s64& count) {
    const s64 wanted = count;
    s64 done = 0;
    if (mode == COPY) {
        while (done < wanted) {
            if (inAvail == 0) {
                if (inputEnded) break;
                if (ArchiveError e = FillInput()) {
                    count = done;
                    return e;
                }
                continue;
            }
            const size_t n = (size_t)std::min<s64>((s64)inAvail, wanted - done);
            std::memcpy(out + done, buffer.data() + inPos, n);
            inPos += n;
            inAvail -= n;
            done += (s64)n;
        }
        count = done;
        return nullptr;
    }
    while (done < wanted && !streamEnded) {
        if (inAvail == 0 && !inputEnded)
            if (ArchiveError e = FillInput()) {
                count = done;
                return e;
            }
        zs.next_in = buffer.data() + inPos;
        zs.avail_in = (uInt)inAvail;
        // avail_out is a uInt, narrower than s64, so a large request is split: 3 GiB takes at
        // least three passes.
        const s64 chunk = std::min<s64>(wanted - done, 1 << 30);
        zs.next_out = out + done;
        zs.avail_out = (uInt)chunk;
        const int status = inflate(&zs, Z_NO_FLUSH);
        const s64 produced = chunk - (s64)zs.avail_out;
        done += produced;
        // If 16384 bytes were offered and zlib leaves 384, inPos moves on by 16000.
        inPos += inAvail - zs.avail_in;
        inAvail = zs.avail_in;
        if (status == Z_STREAM_END) {
            streamEnded = true;
            break;
        }
        if (status == Z_BUF_ERROR && inAvail == 0 && inputEnded) break; // the data stops short
        if (status != Z_OK && status != Z_BUF_ERROR) {
            count = done;
            return Archive_MapZlibError(status);
        }
        if (produced == 0 && inAvail == 0 && inputEnded) break;
    }
    count = done;
    return nullptr;
}

ArchiveError ArchiveInflater::ExpectEnd() {
    if (mode == COPY || streamEnded) return nullptr;
    u8 extra;
    // Asking for one byte more makes zlib run through the end of the stream. A member stated as
    // 100 bytes that holds 101 yields that byte and is refused; no byte and no stream end means
    // the input stopped early.
    s64 n = 1;
    if (ArchiveError e = Read(&extra, n)) return e;
    if (n != 0) return " corrupt file; data longer than its stated size";
    return streamEnded ? nullptr : ARCHIVE_CORRUPT;
}
