/*
 * Checks the headers of a 7-zip file for false offsets, counts, sizes and memory demands.
 * SevenZip_CheckHeaders verifies the fixed start header and the CRCs, loads the main header into
 * memory and has DecodeHeader unpack it if it is coded. ReadHeader then walks the structure with a
 * Cursor, descending through ReadStreams into the packing, folder and substream sections, each of
 * which reads up to its own end mark. The first problem is returned as a text and null means
 * success; the parsed values serve only the checks and are not handed to the caller.
 */
#include "archive/sevenzip_header.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr u8 SIGNATURE[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// The offsets stored in the file count from the end of these 32 bytes, so this is added before
// each seek to them.
constexpr u64 SIGNATURE_HEADER_SIZE = 32;
constexpr u64 MAX_CODERS = 64; // per folder, and streams per coder

// Property ids of the header's structure.
enum : u8 {
    K_END = 0x00,
    K_HEADER = 0x01,
    K_ARCHIVE_PROPERTIES = 0x02,
    K_ADDITIONAL_STREAMS = 0x03,
    K_MAIN_STREAMS = 0x04,
    K_FILES_INFO = 0x05,
    K_PACK_INFO = 0x06,
    K_UNPACK_INFO = 0x07,
    K_SUBSTREAMS_INFO = 0x08,
    K_SIZE = 0x09,
    K_CRC = 0x0A,
    K_FOLDER = 0x0B,
    K_CODERS_UNPACK_SIZE = 0x0C,
    K_NUM_UNPACK_STREAM = 0x0D,
    K_ENCODED_HEADER = 0x17,
};

constexpr ArchiveError DAMAGED = " corrupt file; the 7-zip header is damaged";
constexpr ArchiveError PAST_END = " corrupt file; the 7-zip header reaches past the end of the file";
constexpr ArchiveError BAD_CRC = " corrupt file; the 7-zip header fails its CRC";
constexpr ArchiveError TOO_LARGE = " exceeded limitation; the 7-zip header is larger than 64 MiB";
constexpr ArchiveError TOO_MANY = " corrupt file; the 7-zip header claims more entries than it holds";
constexpr ArchiveError MEMORY =
    " unsupported file feature; the 7-zip archive asks more memory to unpack than it could need";
constexpr ArchiveError CODER =
    " unsupported file feature; the 7-zip header is coded in a way this program does not read";

// A bounds-checked view of bytes it does not own, so the buffer must outlive it. Reads return
// false instead of passing the end; a failed Number may already have used up bytes, so callers
// give up at that point.
class Cursor {
  public:
    Cursor(const u8* data, size_t size) : p(data), end(data + size) {}
    u64 Left() const { return (u64)(end - p); }
    bool Byte(u8& v) {
        if (p == end) return false;
        v = *p++;
        return true;
    }
    // The format's numbers: the high bits of the first byte say how many bytes follow.
    bool Number(u64& v) {
        u8 first;
        if (!Byte(first)) return false;
        v = 0;
        u8 mask = 0x80;
        // Each set high bit adds one following byte, lowest first, and the bits below the first
        // clear one become the top of the value: 0x81 0x05 takes 5, then adds 1 << 8, which gives
        // 261.
        for (int i = 0; i < 8; i++, mask >>= 1) {
            if (!(first & mask)) {
                v |= (u64)(first & (mask - 1)) << (8 * i);
                return true;
            }
            u8 b;
            if (!Byte(b)) return false;
            v |= (u64)b << (8 * i);
        }
        // Reached only with a first byte of 0xFF: all eight following bytes make up the value.
        return true;
    }
    bool Skip(u64 n) {
        // Compared before p moves, because n can be any 64-bit number and p + n could wrap. In
        // Bytes the same test also keeps the copy no larger than the header.
        if (n > Left()) return false;
        p += n;
        return true;
    }
    bool Bytes(u64 n, std::vector<u8>& out) {
        if (n > Left()) return false;
        out.assign(p, p + n);
        p += n;
        return true;
    }

  private:
    const u8* p;
    const u8* end;
};

struct Coder {
    std::vector<u8> id, props;
    u64 firstOut = 0; // its first output stream among the folder's
};
struct Folder {
    std::vector<Coder> coders;
    // One size per output stream of all coders together, indexed by Coder::firstOut.
    std::vector<u64> unpackSizes;
    bool crcDefined = false;
};
struct Streams {
    u64 packPos = 0;
    std::vector<u64> packSizes;
    std::vector<Folder> folders;
};

// Everything a count describes takes at least a byte of the header: a count beyond what is left
// is false, and would only make libarchive allocate for it.
ArchiveError Count(Cursor& c, u64& n) {
    if (!c.Number(n)) return DAMAGED;
    return n > c.Left() ? TOO_MANY : nullptr;
}

// CRCs of n items: all defined, or a bit for each; four bytes per defined one.
ArchiveError Digests(Cursor& c, u64 n, std::vector<bool>* defined) {
    u8 all;
    if (!c.Byte(all)) return DAMAGED;
    u64 count = n;
    if (defined) defined->assign(n, all != 0);
    if (!all) {
        // Checks that the bitmap fits before walking it: 10 items need (10 + 7) / 8 = 2 bytes.
        if ((n + 7) / 8 > c.Left()) return TOO_MANY;
        count = 0;
        u8 bits = 0;
        for (u64 i = 0; i < n; i++) {
            if (i % 8 == 0 && !c.Byte(bits)) return DAMAGED;
            // The highest bit comes first: item 0 is bit 7 of the first byte, item 8 is bit 7 of
            // the second.
            const bool set = (bits >> (7 - i % 8)) & 1;
            count += set;
            if (defined) (*defined)[i] = set;
        }
    }
    // Testing against a quarter of what is left first keeps 4 * count from overflowing. The CRC
    // values themselves are skipped.
    return count > c.Left() / 4 || !c.Skip(4 * count) ? DAMAGED : nullptr;
}

ArchiveError ReadPackInfo(Cursor& c, Streams& s, u64 dataSize) {
    u64 n;
    if (!c.Number(s.packPos)) return DAMAGED;
    if (ArchiveError e = Count(c, n)) return e;
    for (;;) {
        u8 t;
        if (!c.Byte(t)) return DAMAGED;
        if (t == K_END) break;
        if (t == K_SIZE) {
            // Count has already limited n to the bytes left, so this allocation stays in
            // proportion to the header.
            s.packSizes.resize(n);
            for (u64& v : s.packSizes)
                if (!c.Number(v)) return DAMAGED;
        } else if (t == K_CRC) {
            if (ArchiveError e = Digests(c, n, nullptr)) return e;
        } else {
            return DAMAGED;
        }
    }
    // The packed streams lie between the signature header and the end of the file.
    if (s.packPos > dataSize) return PAST_END;
    // end never exceeds dataSize, so the subtraction below cannot wrap, as adding v first could.
    // With 100 bytes of data, packPos 40 and sizes 50 and 20, end reaches 90 and the 20 is refused
    // because only 10 remain.
    u64 end = s.packPos;
    for (u64 v : s.packSizes) {
        if (v > dataSize - end) return PAST_END;
        end += v;
    }
    return nullptr;
}

ArchiveError ReadFolder(Cursor& c, Folder& f) {
    u64 numCoders, totalIn = 0, totalOut = 0;
    if (!c.Number(numCoders)) return DAMAGED;
    if (numCoders == 0 || numCoders > MAX_CODERS) return DAMAGED;
    f.coders.resize(numCoders);
    for (Coder& coder : f.coders) {
        u8 flags;
        // The low four bits give the id's length, 0x10 says that stream counts follow and 0x20
        // that properties do.
        if (!c.Byte(flags) || (flags & 0x80)) return DAMAGED;
        if (!c.Bytes(flags & 0x0F, coder.id)) return DAMAGED;
        u64 in = 1, out = 1;
        // Without the 0x10 flag a coder has one input and one output. The limits also keep a
        // folder's total at 64 * 64 output streams.
        if ((flags & 0x10) && (!c.Number(in) || !c.Number(out) || in > MAX_CODERS || out > MAX_CODERS))
            return DAMAGED;
        u64 propsSize = 0;
        if ((flags & 0x20) && (!c.Number(propsSize) || !c.Bytes(propsSize, coder.props))) return DAMAGED;
        coder.firstOut = totalOut;
        totalIn += in;
        totalOut += out;
    }
    // All outputs but one feed another coder's input, so totalOut - 1 pairs follow and the inputs
    // left over read packed streams. The test keeps both subtractions from going below zero. Two
    // simple coders have 2 inputs and 2 outputs: 1 pair, 1 packed stream.
    if (totalOut == 0 || totalIn < totalOut - 1) return DAMAGED;
    const u64 bindPairs = totalOut - 1, packed = totalIn - bindPairs;
    for (u64 i = 0; i < bindPairs; i++) {
        u64 in, out;
        if (!c.Number(in) || !c.Number(out) || in >= totalIn || out >= totalOut) return DAMAGED;
    }
    // A single packed stream has no index written, as only one input is left for it.
    if (packed > 1)
        for (u64 i = 0; i < packed; i++) {
            u64 index;
            if (!c.Number(index) || index >= totalIn) return DAMAGED;
        }
    // Only the room is made here; the sizes come after the definitions of all folders and are
    // filled in by ReadUnpackInfo.
    f.unpackSizes.resize(totalOut);
    return nullptr;
}

bool SameId(const std::vector<u8>& id, std::initializer_list<u8> want) {
    return id.size() == want.size() && std::equal(id.begin(), id.end(), want.begin());
}

// The memory a coder's decoder allocates from its properties: the LZMA and LZMA2 dictionary,
// the PPMd model. 7-Zip sizes them down to the data they code, so more than twice the coder's
// output (or 16 MiB for small outputs), or more than 7-Zip's own largest (1536 MiB), is false.
ArchiveError CheckCoderMemory(const Coder& coder, u64 output) {
    u64 need = 0;
    const std::vector<u8>& p = coder.props;
    // Both kinds keep the size as four little-endian bytes after the first property byte. A coder
    // that matches neither test here keeps need at 0 and passes.
    if ((SameId(coder.id, {0x03, 0x01, 0x01}) || SameId(coder.id, {0x03, 0x04, 0x01})) && p.size() >= 5)
        need = ReadLE32(p.data(), 1);
    else if (SameId(coder.id, {0x21}) && p.size() >= 1)
        need = p[0] >= 40 ? 0xFFFFFFFFull : (u64)(2 | (p[0] & 1)) << (p[0] / 2 + 11);
    // The two rules meet at an output of 8 MiB, where both allow 16 MiB; an output of 100 MiB
    // allows 200 MiB.
    const u64 allowed = output < (8ull << 20) ? 16ull << 20 : 2 * output;
    if (need > allowed || need > (1536ull << 20)) return MEMORY;
    return nullptr;
}

ArchiveError ReadUnpackInfo(Cursor& c, Streams& s) {
    u8 t, external;
    u64 n;
    if (!c.Byte(t) || t != K_FOLDER) return DAMAGED;
    if (ArchiveError e = Count(c, n)) return e;
    // Folder definitions kept outside this place in the header are not accepted.
    if (!c.Byte(external) || external != 0) return DAMAGED;
    s.folders.resize(n);
    for (Folder& f : s.folders)
        if (ArchiveError e = ReadFolder(c, f)) return e;
    if (!c.Byte(t) || t != K_CODERS_UNPACK_SIZE) return DAMAGED;
    for (Folder& f : s.folders) {
        for (u64& v : f.unpackSizes)
            if (!c.Number(v)) return DAMAGED;
        // The memory check has to wait for the sizes just read. A last coder without outputs has
        // firstOut equal to the number of sizes, hence the test before indexing.
        for (const Coder& coder : f.coders)
            if (coder.firstOut < f.unpackSizes.size())
                if (ArchiveError e = CheckCoderMemory(coder, f.unpackSizes[coder.firstOut])) return e;
    }
    for (;;) {
        if (!c.Byte(t)) return DAMAGED;
        if (t == K_END) return nullptr;
        if (t != K_CRC) return DAMAGED;
        std::vector<bool> defined;
        if (ArchiveError e = Digests(c, n, &defined)) return e;
        // ReadSubStreamsInfo uses these flags to tell which streams still need a CRC of their own.
        for (u64 i = 0; i < n; i++)
            s.folders[i].crcDefined = defined[i];
    }
}

ArchiveError ReadSubStreamsInfo(Cursor& c, const Streams& s) {
    // A folder holds one stream unless the section gives other counts.
    std::vector<u64> num(s.folders.size(), 1);
    u8 t;
    if (!c.Byte(t)) return DAMAGED;
    if (t == K_NUM_UNPACK_STREAM) {
        // Every stream after a folder's first has its size written: the count is bounded by the bytes.
        u64 extra = 0;
        for (u64& v : num) {
            if (!c.Number(v)) return DAMAGED;
            // v is limited before it enters the sum, so extra cannot wrap, and a folder with 0
            // streams is kept away from v - 1. Folders of 3 and 1 streams need 2 written sizes.
            if (v > c.Left() + 1 || (v > 0 && (extra += v - 1) > c.Left())) return TOO_MANY;
        }
        if (!c.Byte(t)) return DAMAGED;
    }
    if (t == K_SIZE) {
        for (u64 v : num)
            for (u64 j = 1; j < v; j++) {
                u64 size;
                if (!c.Number(size)) return DAMAGED;
            }
        if (!c.Byte(t)) return DAMAGED;
    }
    u64 unknownCrcs = 0;
    // A folder with a single stream and a known CRC has that stream covered already. Next to it, a
    // folder of 3 streams makes 3 the number of digests to expect.
    for (size_t i = 0; i < num.size(); i++)
        if (!(num[i] == 1 && s.folders[i].crcDefined)) unknownCrcs += num[i];
    while (t != K_END) {
        if (t != K_CRC) return DAMAGED;
        if (ArchiveError e = Digests(c, unknownCrcs, nullptr)) return e;
        if (!c.Byte(t)) return DAMAGED;
    }
    return nullptr;
}

ArchiveError ReadStreams(Cursor& c, Streams& s, u64 dataSize) {
    u8 t;
    if (!c.Byte(t)) return DAMAGED;
    // Each section may be absent, but the order is fixed: a section that matches reads the next
    // id, and an id out of turn matches nothing further and fails at the last line.
    if (t == K_PACK_INFO) {
        if (ArchiveError e = ReadPackInfo(c, s, dataSize)) return e;
        if (!c.Byte(t)) return DAMAGED;
    }
    if (t == K_UNPACK_INFO) {
        if (ArchiveError e = ReadUnpackInfo(c, s)) return e;
        if (!c.Byte(t)) return DAMAGED;
    }
    if (t == K_SUBSTREAMS_INFO) {
        if (ArchiveError e = ReadSubStreamsInfo(c, s)) return e;
        if (!c.Byte(t)) return DAMAGED;
    }
    return t == K_END ? nullptr : DAMAGED;
}

// Properties as a list of id, size, bytes up to a zero id.
ArchiveError SkipProperties(Cursor& c) {
    for (;;) {
        u8 t;
        u64 size;
        if (!c.Byte(t)) return DAMAGED;
        if (t == K_END) return nullptr;
        if (!c.Number(size) || !c.Skip(size)) return DAMAGED;
    }
}

// The plain header after its first byte.
ArchiveError ReadHeader(Cursor& c, u64 dataSize) {
    u8 t;
    if (!c.Byte(t)) return DAMAGED;
    if (t == K_ARCHIVE_PROPERTIES) {
        if (ArchiveError e = SkipProperties(c)) return e;
        if (!c.Byte(t)) return DAMAGED;
    }
    for (const u8 kind : {K_ADDITIONAL_STREAMS, K_MAIN_STREAMS}) {
        // An absent kind uses up nothing, so the same id is tried against the next one. The
        // additional streams must therefore come before the main ones.
        if (t != kind) continue;
        Streams s;
        if (ArchiveError e = ReadStreams(c, s, dataSize)) return e;
        if (!c.Byte(t)) return DAMAGED;
    }
    if (t == K_FILES_INFO) {
        u64 files;
        if (ArchiveError e = Count(c, files)) return e; // each has at least its name
        // File properties have the same id, size and bytes layout, so they are only stepped over,
        // names included.
        if (ArchiveError e = SkipProperties(c)) return e;
        if (!c.Byte(t)) return DAMAGED;
    }
    return t == K_END ? nullptr : DAMAGED;
}

// LZMA or LZMA2 with the coder's properties; the output must fill out exactly.
bool DecodeLzma(bool lzma2, const std::vector<u8>& props, const std::vector<u8>& in, std::vector<u8>& out) {
    // The second entry ends the filter list, as liblzma requires.
    lzma_filter filters[2] = {{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1, nullptr},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    if (lzma_properties_decode(&filters[0], nullptr, props.data(), props.size()) != LZMA_OK) return false;
    // Matches reach back no further than the output: a larger dictionary would only be allocated.
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    if (options->dict_size > out.size())
        options->dict_size = out.size() > LZMA_DICT_SIZE_MIN ? (u32)out.size() : LZMA_DICT_SIZE_MIN;
    lzma_stream s = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&s, filters);
    // liblzma allocated the options with malloc, as no allocator was given, and the decoder no
    // longer needs them after its setup. Freeing them before the test covers both outcomes.
    std::free(options);
    if (init != LZMA_OK) return false;
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    // The whole input and the whole output buffer are supplied at once, so one call is enough.
    const lzma_ret r = lzma_code(&s, LZMA_FINISH);
    // LZMA_OK with a full buffer counts as success too, since raw LZMA data may carry no end mark.
    const bool full = s.avail_out == 0 && (r == LZMA_OK || r == LZMA_STREAM_END);
    lzma_end(&s);
    return full;
}

// The coded header: one folder of one coder (copy, LZMA or LZMA2) over the first packed stream.
ArchiveError DecodeHeader(Cursor& c, FileReader& reader, u64 dataSize, std::vector<u8>& header) {
    Streams s;
    if (ArchiveError e = ReadStreams(c, s, dataSize)) return e;
    if (s.packSizes.empty() || s.folders.size() != 1) return DAMAGED;
    const Folder& f = s.folders[0];
    if (f.coders.size() != 1 || f.unpackSizes.size() != 1) return CODER;
    const u64 packed = s.packSizes[0], unpacked = f.unpackSizes[0];
    // Both sizes are claims from the file, so they are limited before the two buffers are
    // allocated.
    if (packed > SEVENZIP_HEADER_LIMIT || unpacked > SEVENZIP_HEADER_LIMIT) return TOO_LARGE;
    const Coder& coder = f.coders[0];
    const bool copy = SameId(coder.id, {0x00}), lzma = SameId(coder.id, {0x03, 0x01, 0x01}),
               lzma2 = SameId(coder.id, {0x21});
    if (!copy && !lzma && !lzma2) return CODER;
    std::vector<u8> in(packed);
    // ReadPackInfo has already checked that packPos and the packed size lie within the file.
    if (ArchiveError e = reader.Seek((s64)(SIGNATURE_HEADER_SIZE + s.packPos))) return e;
    if (ArchiveError e = reader.Read(in.data(), (s64)packed)) return e;
    header.assign(unpacked, 0);
    if (copy) {
        // Stored data may be longer than the header, in which case the surplus is ignored, but not
        // shorter.
        if (packed < unpacked) return DAMAGED;
        std::memcpy(header.data(), in.data(), unpacked);
        return nullptr;
    }
    return DecodeLzma(lzma2, coder.props, in, header) ? nullptr : DAMAGED;
}

} // namespace

ArchiveError SevenZip_CheckHeaders(FileReader& reader) {
    u8 start[SIGNATURE_HEADER_SIZE];
    if (reader.size < (s64)SIGNATURE_HEADER_SIZE) return ARCHIVE_TRUNCATED;
    if (ArchiveError e = reader.Seek(0)) return e;
    if (ArchiveError e = reader.Read(start, sizeof start)) return e;
    if (std::memcmp(start, SIGNATURE, sizeof SIGNATURE) != 0) return ARCHIVE_WRONG_TYPE;
    // The CRC covers bytes 12 to 31, which hold the offset, size and CRC of the main header, so it
    // is checked before they are used.
    if (crc32(0, start + 12, 20) != ReadLE32(start, 8)) return BAD_CRC;
    const u64 offset = ReadLE64(start, 12), size = ReadLE64(start, 20);
    const u32 crc = ReadLE32(start, 28);
    const u64 dataSize = (u64)reader.size - SIGNATURE_HEADER_SIZE;
    if (size == 0) return nullptr; // an archive without members
    // Written as a subtraction because offset + size could wrap; the first test keeps dataSize -
    // offset from going below zero.
    if (offset > dataSize || size > dataSize - offset) return PAST_END;
    if (size > SEVENZIP_HEADER_LIMIT) return TOO_LARGE;
    std::vector<u8> header(size);
    if (ArchiveError e = reader.Seek((s64)(SIGNATURE_HEADER_SIZE + offset))) return e;
    if (ArchiveError e = reader.Read(header.data(), (s64)size)) return e;
    // The size limit above also ensures that the cast to uInt loses nothing.
    if (crc32(0, header.data(), (uInt)size) != crc) return BAD_CRC;
    Cursor c(header.data(), header.size());
    u8 kind;
    if (!c.Byte(kind)) return DAMAGED;
    // Declared outside the block because the cursor points into it until ReadHeader is done.
    std::vector<u8> decoded;
    if (kind == K_ENCODED_HEADER) {
        if (ArchiveError e = DecodeHeader(c, reader, dataSize, decoded)) return e;
        c = Cursor(decoded.data(), decoded.size());
        if (!c.Byte(kind)) return DAMAGED;
    }
    // Coding is undone once only: a decoded header that is itself coded is refused here.
    if (kind != K_HEADER) return DAMAGED;
    if (ArchiveError e = ReadHeader(c, dataSize)) return e;
    return reader.Seek(0);
}
