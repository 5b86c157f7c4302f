// The field matcher of table chunks and the framing check of a savestate body.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "savestate/savestate.h"
#include "utils/chunk_table.h"
#include "utils/emufile.h"

namespace {

// A record is a 12-byte header (4 tag bytes without the string's terminator, then element size and
// element count) followed by size x count bytes of data, so `data` must hold at least that many.
void Record(EMUFILE& os, const char* tag, u32 size, u32 count, const void* data) {
    os.Write(tag, 4);
    os.WriteU32(size);
    os.WriteU32(count);
    os.Write(data, (size_t)size * count);
}

TEST(ChunkTable, MatchesByTagSizeAndCountAndSkipsTheRest) {
    u32 a = 0x11111111, b[2] = {0x22222222, 0x22222222}, c = 0x33333333;
    // The entries point at the locals above, so a matching record is stored straight into them.
    // Their starting values show afterwards which fields were left alone: no record is tagged
    // AAAA, so `a` must still be 0x11111111.
    const SaveChunkField fields[] = {
        {{'A', 'A', 'A', 'A'}, 4, 1, &a}, {{'B', 'B', 'B', 'B'}, 4, 2, b}, {{'C', 'C', 'C', 'C'}, 4, 1, &c}};
    EMUFILE_MEMORY ms;
    const u32 three[3] = {7, 8, 9}, one = 5, unknown = 6;
    Record(ms, "BBBB", 4, 3, three); // a resized array: skipped, the field keeps its value
    Record(ms, "ZZZZ", 4, 1, &unknown);
    Record(ms, "CCCC", 4, 1, &one); // order does not matter
    const u32 size = (u32)ms.Size();
    ms.Seek(0, SEEK_SET);
    ASSERT_TRUE(Savestate_ReadTableChunk(ms, size, fields, 3));
    EXPECT_EQ(a, 0x11111111u);
    EXPECT_EQ(b[0], 0x22222222u);
    EXPECT_EQ(c, 5u);
    // Ending exactly at `size` shows that the skipped records were stepped over by their full
    // length, data included.
    EXPECT_EQ(ms.Tell(), size);

    // A record cut off inside the chunk fails it.
    EMUFILE_MEMORY cut;
    Record(cut, "AAAA", 4, 1, &one);
    // The whole record takes 12 + 4 = 16 bytes. Two bytes of its data go missing, but the reader
    // is still told 16, so the header parses and the data runs short.
    cut.Truncate(cut.Size() - 2);
    cut.Seek(0, SEEK_SET);
    EXPECT_FALSE(Savestate_ReadTableChunk(cut, 16, fields, 3));
}

// Lays the words out in little-endian order as a body: chunk id, byte count, data, and 0xFFFFFFFF
// as the end mark. {100, 4, 0, 0xFFFFFFFF} is thus chunk 100 with one zero word of data.
std::vector<u8> Body(std::initializer_list<u32> words) {
    std::vector<u8> b(words.size() * 4);
    u32 i = 0;
    for (u32 w : words)
        WriteLE32(b.data(), 4 * i++, w);
    return b;
}

TEST(SavestateBody, FramingCheck) {
    const struct {
        const char* what;
        std::vector<u8> body;
        bool ok;
    } cases[] = {
        {"chunk then terminator", Body({100, 4, 0, 0xFFFFFFFF}), true},
        {"terminator only", Body({0xFFFFFFFF}), true},
        {"no terminator", Body({100, 4, 0}), false},
        {"unknown id", Body({77, 0, 0xFFFFFFFF}), false},
        {"id 0 (zeros of a short file)", Body({0, 0, 0xFFFFFFFF}), false},
        {"size past the end", Body({100, 0xFFFFFFF0, 0xFFFFFFFF}), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        // A new string for each case, because a message left by a rejected body would make the
        // next accepted one look as if it had reported an error.
        std::string error;
        EXPECT_EQ(Savestate_CheckBody(c.body.data(), (u32)c.body.size(), error), c.ok) << c.what;
        EXPECT_EQ(error.empty(), c.ok) << c.what;
    }
}

} // namespace
