// The 3D engine's savestate chunks: save -> load -> save gives the same bytes, the saved frame
// comes back, and damaged chunks load without writing outside the lists.
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx3d/savestate.h"
#include "gfx3d_fixture.h"
#include "utils/emufile.h"

namespace {

// Save records in tableBytes where the first chunk ends, and Load uses it to give each loader its
// size. A buffer therefore loads correctly only while tableBytes still describes its table chunk.
class SavestateTest : public Gfx3DTest {
  protected:
    // Both chunk bodies, 90 then 91; tableBytes is the first one's size.
    static inline u32 tableBytes = 0;
    static std::vector<u8> Save() {
        Gfx3D_PrepareStateSave();
        std::vector<u8> bytes;
        EMUFILE_MEMORY os(&bytes);
        Gfx3D_SaveStateTable(os);
        tableBytes = (u32)os.Size();
        Gfx3D_SaveLists(os);
        return bytes;
    }
    // Resets the engine first, so what a test finds afterwards came from the bytes. One stream
    // serves both loaders, and the list chunk is read from where the table loader stopped. A
    // refusal returns before Gfx3D_ApplyLoadedState runs.
    static bool Load(const std::vector<u8>& bytes) {
        Gfx3D_Reset();
        EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
        if (!Gfx3D_LoadStateTable(is, tableBytes)) return false;
        const u32 listBytes = (u32)(bytes.size() - tableBytes);
        if (!Gfx3D_LoadState(is, listBytes)) return false;
        Gfx3D_ApplyLoadedState();
        return true;
    }
    static void BusyState() {
        Mmu_Write16_Arm9(0x04000060, 0x0089);
        Cmd(0x10, 1);
        Cmd(0x11);
        Cmd(0x1C, {100, (u32)-200, 300});
        Cmd(0x32, 0x1FFu << 20 | 1u << 30);
        Cmd(0x33, 0x7FFF | 1u << 30);
        Cmd(0x29, 0xC0 | 31u << 16 | 0x2);
        Cmd(0x40, PRIMITIVE_TRIANGLE_STRIP);
        Cmd(0x20, 0x1234);
        // The strip runs from (0, -300, 0) to (-20, -272, 4). Neighbouring triangles share
        // corners, so it adds five list vertices, not three for each triangle.
        for (int i = 0; i < 5; ++i)
            Vtx(-5 * i, 7 * i - 300, i);
        // Each word carries four table bytes, so seven words leave the index at 28. The largest
        // multiplier, 6, gives 0x18120C06, with no carry between bytes.
        for (int i = 0; i < 7; ++i)
            Cmd(0x34, 0x04030201u * (u32)i); // partway through SHININESS
        Cmd(0x23, 0x00100020);               // VTX_16 waiting for its z
        Cmd(0x1B, 2 * FX_ONE);               // MTX_SCALE with one of three parameters
        Gfx3D_ExecuteCommand(0x22, 0x00400080);
        liveRenderState.clearColor = 0x3F1F7C00;
        // Unlike Cmd, this write and the next go through the FIFO, so there are queued entries to
        // compare after a load.
        GxFifoSend(0x20, 0x7FFF);
        GxFifo_WritePacked(0x00000010); // a packed MTX_MODE waiting for its parameter
    }
};

TEST_F(SavestateTest, SaveLoadSaveGivesTheSameBytes) {
    BusyState();
    const u32 queued = gxFifo.size, head = gxFifo.head;
    ASSERT_GT(queued, 0u);
    // The modulo follows the ring past its end, and the assertion above keeps queued - 1 from
    // wrapping. The same slot is read after the load, so entries must return to their old
    // positions.
    const u32 lastCommand = gxFifo.command[(head + queued - 1) % GXFIFO_CAPACITY];
    const std::vector<u8> first = Save();
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(gxFifo.size, queued) << "the queued commands come back";
    EXPECT_EQ(gxFifo.command[(head + queued - 1) % GXFIFO_CAPACITY], lastCommand);
    EXPECT_TRUE(Geo().vtx16HighHalfPending) << "resumes with the z parameter";
    EXPECT_EQ(Geo().shininessIndex, 28);
    EXPECT_EQ(Lists().vertexListCount, 5u);
    EXPECT_EQ(Lists().vertexList[1].x, Gfx3D_LatchedLists().vertexList[1].x)
        << "both sets hold the saved one";
    EXPECT_EQ(gxFifo.paramsRemaining, 1u);
    const std::vector<u8> second = Save();
    ASSERT_EQ(first.size(), second.size());
    size_t diff = 0;
    while (diff < first.size() && first[diff] == second[diff])
        ++diff;
    EXPECT_EQ(diff, first.size()) << "first difference at byte " << diff;
}

TEST_F(SavestateTest, NegativeCoordinatesAndLinesAfterALoad) {
    Cmd(0x40, PRIMITIVE_TRIANGLES);
    Vtx(-5, -5, 0);
    // Repeating a corner leaves the triangle without area. Its primitive is checked as 4 before
    // the save, so the 0 after the load is a real change.
    Vtx(-5, -5, 0);
    Vtx(40, 90, 0);
    ASSERT_EQ(Lists().polygonList[0].primitive, 4u);
    const s32 x = Lists().vertexList[0].x;
    ASSERT_TRUE(Load(Save()));
    EXPECT_EQ(Lists().vertexList[0].x, x);
    EXPECT_EQ(Lists().polygonList[0].primitive, 0u) << "the primitive is not stored";
}

TEST_F(SavestateTest, DamagedListChunksStayInsideTheLists) {
    BusyState();
    std::vector<u8> bytes = Save();
    // The table chunk is copied unchanged, so tableBytes also fits the damaged buffer.
    const size_t lists = tableBytes;
    // Huge counts, NaN coordinates and out-of-range indices and counts.
    std::vector<u8> evil(bytes.begin(), bytes.begin() + (long)lists);
    auto put = [&](u32 v) {
        for (int k = 0; k < 4; ++k)
            evil.push_back((u8)(v >> (8 * k)));
    };
    put(4);
    put(70000); // vertices: more than the list holds
    // A record is 39 bytes: six floats, three single bytes and three words. Another width would
    // make the loader take the polygon count from the wrong place.
    for (u32 i = 0; i < 70000; ++i) {
        for (int k = 0; k < 6; ++k)
            put(0x7FC00000); // NaN
        evil.push_back(1);
        evil.push_back(2);
        evil.push_back(3);
        for (int k = 0; k < 3; ++k)
            put(0);
    }
    put(20000); // polygons: more than the list holds
    for (u32 i = 0; i < 20000; ++i) {
        put(9);
        for (int k = 0; k < 2; ++k)
            put(0xFFFFFFFF);
        for (int k = 0; k < 4; ++k)
            put(0);
        // Plus infinity, then minus infinity, as float bits.
        put(0x7F800000);
        put(0xFF800000);
    }
    ASSERT_TRUE(Load(evil));
    EXPECT_EQ(Lists().vertexListCount, (u64)VERTEX_LIST_CAPACITY);
    EXPECT_EQ(Lists().polygonListCount, (u64)POLYGON_LIST_CAPACITY);
    EXPECT_EQ(Lists().vertexList[0].x, 0) << "NaN loads as 0";
    EXPECT_EQ(Lists().polygonList[0].vertexCount, 3u);
    // Every prefix of a good chunk 91 loads (or is refused) without harm.
    for (size_t cut = lists; cut < bytes.size(); cut += 97) {
        // The first cut leaves the list chunk empty. Load's result is ignored because either
        // answer is allowed, but the bounds must hold after a refusal too.
        std::vector<u8> part(bytes.begin(), bytes.begin() + (long)cut);
        Load(part);
        EXPECT_LE(Lists().vertexListCount, (u64)VERTEX_LIST_CAPACITY);
        EXPECT_LT(gxFifo.head, GXFIFO_CAPACITY);
    }
}

TEST_F(SavestateTest, TableFieldsAreBoundedOnLoad) {
    std::vector<u8> bytes = Save();
    // Overwrite the GX FIFO head and the primitive vertex count with out-of-range values.
    auto patch = [&](const char* tag, u32 value) {
        // The value starts 12 bytes after the tag, so the i + 16 bound keeps the four-byte write
        // inside the buffer.
        for (size_t i = 8; i + 16 <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], tag, 4) == 0) {
                WriteLE32(bytes.data(), (u32)i + 12, value);
                return;
            }
        FAIL() << tag;
    };
    patch("GFHE", 0xFFFFFFF0);
    patch("GFSZ", 0x7FFFFFFF);
    patch("GTVC", 77);
    patch("GMOD", 9);
    ASSERT_TRUE(Load(bytes));
    EXPECT_LT(gxFifo.head, GXFIFO_CAPACITY);
    EXPECT_LE(gxFifo.size, GXFIFO_CAPACITY);
    EXPECT_LT(Geo().primitiveVertexCount, 4u);
    // The expected 1 is the low two bits of 9.
    EXPECT_EQ(Gfx3D_GetMatrixMode(), 1u);
}

} // namespace
