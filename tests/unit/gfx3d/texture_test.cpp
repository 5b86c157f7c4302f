// Texture cache keys and slices, and the decoding of the seven formats, from the formats' rules.
#include <memory>
#include <vector>

#include "gfx3d/texture_cache.h"
#include "gfx3d_fixture.h"

namespace {

class TextureTest : public Gfx3DTest {
  protected:
    // The base SetUp resets the memory map, so the banks are mapped after it. The cache is emptied
    // last, so these mappings do not count as remaps waiting for a scan.
    void SetUp() override {
        Gfx3DTest::SetUp();
        // Bank A as texture slot 0, bank E as palette slots 0-3.
        Mmu_Write8_Arm9(0x04000240, 0x83);
        Mmu_Write8_Arm9(0x04000244, 0x83);
        TextureCacheMap_Reset();
    }
    void TearDown() override { TextureCacheMap_Reset(); }
    static u8* Texels() { return mmu.textureSlots[0]; }
    // Addresses are in bytes, so colour n is at 2n. The upper bits pick a 16 KB slot: 0x4002 would
    // be offset 2 of slot 1.
    static void SetPalette(u32 address, u16 color) {
        WriteLE16(mmu.texPaletteSlots[address >> 14], address & 0x3FFF, color);
    }
    // Builds a new texture outside the cache, so each call sees the current VRAM bytes. The filler
    // keeps a texel the decoder never wrote from passing as a transparent 0.
    static std::vector<u32> Decode(u32 param, u32 palette, bool rgba8888) {
        CachedTexture t(param, palette);
        std::vector<u32> out((size_t)t.width * t.height, 0xDEADBEEF);
        if (rgba8888)
            CachedTexture_UnpackRgba8888(t, out.data());
        else
            CachedTexture_UnpackRgba6665(t, out.data());
        return out;
    }
};

TEST_F(TextureTest, KeysSizesAndPaletteAddresses) {
    // Format 7 with both size fields at 4 gives 128 x 128 texels of two bytes, or 32768. The key
    // drops bits 16-19, turning 0x1E4F0010 into 0x1E400010.
    CachedTexture t(0x1E4F0010, 3);
    EXPECT_EQ(t.key, (3ull << 32) | 0x1E400010);
    EXPECT_EQ(t.packedSize, 32768u);
    EXPECT_EQ(t.paletteSize, 0u);
    EXPECT_EQ(t.width, 128u);
    EXPECT_EQ(TextureCache_Key(0x1E400010, 3), t.key) << "wrap bits are not part of the key";
    EXPECT_EQ(CachedTexture(3u << 26 | 1u << 29, 0).isColor0Transparent, 1);
    EXPECT_EQ(CachedTexture(1u << 26 | 1u << 29, 0).isColor0Transparent, 0);
    // Palette base 5 counts 8-byte steps for the 4-colour format (40) and 16-byte steps for the
    // 16-colour one (80).
    EXPECT_EQ(CachedTexture(2u << 26, 5).paletteAddress, 40u);
    EXPECT_EQ(CachedTexture(3u << 26, 5).paletteAddress, 80u);
    // Index data sits in slot 1 at half the texel offset, with 0x10000 added for slot 2: 0x20000 +
    // 0x8 + 0x10000 = 0x30008.
    EXPECT_EQ(CachedTexture(5u << 26 | (0x40010 >> 3), 0).indexAddress, 0x30008u);
    EXPECT_EQ(CachedTexture(5u << 26 | (0x00010 >> 3), 0).indexAddress, 0x20008u);
    // The 8 x 8 texture needs 128 bytes, but only 16 remain before slot 0 ends at 0x20000.
    EXPECT_EQ(CachedTexture(7u << 26 | (0x1FFF0 >> 3), 0).firstSlotBytes, 16u);
}

TEST_F(TextureTest, PaletteFormats) {
    SetPalette(0, 0x7FFF);
    SetPalette(2, 0x001F);
    SetPalette(4, 0x03E0);
    SetPalette(6, 0x7C00);
    Texels()[0] = 0xFF; // A3I5: alpha 7, index 31 -> palette 31
    SetPalette(62, 0x7FFF);
    EXPECT_EQ(Decode(1u << 26, 0, true)[0], 0xFFFFFFFFu);
    EXPECT_EQ(Decode(1u << 26, 0, false)[0], 0x1F3F3F3Fu);
    Texels()[0] = 0x1F;
    EXPECT_EQ(Decode(1u << 26, 0, true)[0], 0x00FFFFFFu) << "alpha 0, colour kept";
    Texels()[0] = 0x21; // A5I3: alpha 4, index 1
    // Alpha 4 widens to (4 << 3) | (4 >> 2) = 0x21 here, while the 6665 form below keeps it as 4.
    EXPECT_EQ(Decode(6u << 26, 0, true)[0], 0x210000FFu);
    EXPECT_EQ(Decode(6u << 26, 0, false)[0], 0x0400003Fu);
    Texels()[0] = 0xE4; // 4-colour: indices 0, 1, 2, 3
    // Bit 29 makes index 0 a fully zero pixel. Without it, the same texel shows palette colour 0.
    const auto c0 = Decode(2u << 26 | 1u << 29, 0, true);
    EXPECT_EQ(c0[0], 0u);
    EXPECT_EQ(c0[1], 0xFF0000FFu);
    EXPECT_EQ(c0[3], 0xFFFF0000u);
    EXPECT_EQ(Decode(2u << 26, 0, true)[0], 0xFFFFFFFFu);
    // 256-colour: palette colour 0x0421 expands with the table (0x1F030303).
    SetPalette(2 * 0x10, 0x0421);
    Texels()[0] = 0x10;
    EXPECT_EQ(Decode(4u << 26, 0, false)[0], 0x1F030303u);
}

TEST_F(TextureTest, DirectColour) {
    const struct {
        // Bit 15 is the alpha, so 0x7FFF decodes to 0 with its colour dropped. In 0x8421 each
        // channel is 1, which gives 8 in eight bits and 2 in six, not the 3 of the palette table.
        u16 texel;
        u32 rgba8888, rgba6665;
    } cases[] = {{0x801F, 0xFF0000FF, 0x1F00003F}, {0x8421, 0xFF080808, 0x1F020202}, {0x7FFF, 0, 0}};
    for (const auto& c : cases) {
        WriteLE16(Texels(), 0, c.texel);
        EXPECT_EQ(Decode(7u << 26, 0, true)[0], c.rgba8888) << std::hex << c.texel;
        EXPECT_EQ(Decode(7u << 26, 0, false)[0], c.rgba6665) << std::hex << c.texel;
    }
}

TEST_F(TextureTest, CompressedBlocks) {
    // Block 0: texels choose colours 0, 1, 2, 3 across row 0; index data at slot 1 (0x20000).
    Mmu_Write8_Arm9(0x04000241, 0x8B); // bank B as texture slot 1
    WriteLE32(Texels(), 0, 0xE4);
    SetPalette(0, 0x001F);
    SetPalette(2, 0x7C00);
    // The top two bits of the index word select the mode, and the rest stay 0 to use the palette's
    // start. Slot 1 must already be mapped for this write.
    auto block = [&](u16 index) {
        WriteLE16(mmu.textureSlots[1], 0, index);
        return Decode(5u << 26, 0, true);
    };
    auto m1 = block(1u << 14);
    // The average is taken in eight bits: 255 / 2 = 0x7F. Halving the five-bit 31 first would give
    // 15, which expands to 0x7B.
    EXPECT_EQ(m1[2], 0xFF7F007Fu) << "mode 1: the average of colours 0 and 1";
    EXPECT_EQ(m1[3], 0u);
    SetPalette(2, 0x0000);
    auto m3 = block(3u << 14);
    EXPECT_EQ(m3[2] & 0xFF, 156u) << "(5 x 255 + 3 x 0) >> 6 = 19, expanded";
    EXPECT_EQ(m3[3] & 0xFF, 90u) << "(3 x 255) >> 6 = 11, expanded";
}

TEST_F(TextureTest, RenderScansTheCacheOnceAfterARemap) {
    struct CountingRenderer final : Renderer3D {
        int scans = 0;
        // The override only counts, so the total staying at 1 on the last render depends on Render
        // itself remembering the scan.
        void ScanTextureVram() override { ++scans; }
    };
    auto r = std::make_unique<CountingRenderer>();
    r->Render(latchedRenderState, Lists());
    EXPECT_EQ(r->scans, 0) << "nothing remapped since the cache was emptied";
    Mmu_Write8_Arm9(0x04000240, 0x80);
    Mmu_Write8_Arm9(0x04000240, 0x83);
    Mmu_Write8_Arm9(0x04000241, 0x81); // bank B to the main engine's sprites: no texture slot
    r->Render(latchedRenderState, Lists());
    EXPECT_EQ(r->scans, 1) << "two remaps, one scan";
    r->Render(latchedRenderState, Lists());
    EXPECT_EQ(r->scans, 1);
}

TEST_F(TextureTest, CacheFindRevalidateAndEviction) {
    WriteLE16(Texels(), 0, 0x801F);
    CachedTexture* t = TextureCacheMap_Add(std::make_unique<CachedTexture>(7u << 26, 0));
    // Cleared by hand as if the texels had been decoded, so a later 1 can only come from the
    // cache.
    t->isUnpackNeeded = 0;
    EXPECT_EQ(TextureCacheMap_Find(7u << 26 | 0xF0000, 0), t);
    // A remap that leaves the bytes alone does not ask for a new decode.
    Mmu_Write8_Arm9(0x04000240, 0x80);
    Mmu_Write8_Arm9(0x04000240, 0x83);
    EXPECT_NE(textureCache.scannedGeneration, textureVramGeneration) << "the remaps ask for a scan";
    // The scan only marks the entry. The next Find compares the texels and requests a decode if
    // they differ.
    TextureCacheMap_ScanVram();
    EXPECT_EQ(t->isTexelCheckPending, 1);
    TextureCacheMap_Find(7u << 26, 0);
    EXPECT_EQ(t->isUnpackNeeded, 0);
    WriteLE16(Texels(), 0, 0x83E0);
    TextureCacheMap_ScanVram();
    TextureCacheMap_Find(7u << 26, 0);
    EXPECT_EQ(t->isUnpackNeeded, 1);
    EXPECT_EQ(ReadLE16(t->packedData, 0), 0x83E0);

    // Exactly at the limit nothing goes; one byte more evicts down to half.
    textureCache.sizeLimit = t->cacheSize * 3;
    TextureCacheMap_Add(std::make_unique<CachedTexture>(7u << 26 | 1, 0));
    CachedTexture* t3 = TextureCacheMap_Add(std::make_unique<CachedTexture>(7u << 26 | 2, 0));
    TextureCacheMap_EvictAndAge();
    EXPECT_EQ(textureCache.entries.size(), 3u);
    textureCache.sizeLimit -= 1;
    t3->age = 0; // the newest binding survives
    TextureCacheMap_EvictAndAge();
    EXPECT_EQ(textureCache.entries.size(), 1u);
    EXPECT_EQ(TextureCacheMap_Find(7u << 26 | 2, 0), t3);
    // The limit belongs to the shared cache, so it is restored for later tests.
    textureCache.sizeLimit = TEXTURE_CACHE_SIZE_LIMIT;
}

} // namespace
