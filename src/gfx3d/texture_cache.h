#pragma once
// The texture cache shared by every renderer: raw texel, index and palette bytes gathered from
// the VRAM texture slots per (TEXIMAGE_PARAM, PLTT_BASE) pair, re-checked lazily after the slot
// mapping changes and evicted by age beyond a size budget.
#include <map>
#include <memory>
#include <vector>

#include "types.h"

constexpr u32 TEXEL_SLOT_SIZE = 0x20000;
constexpr u32 PALETTE_SLOT_SIZE = 0x4000;
constexpr u32 PALETTE_SPACE_SIZE = 6 * PALETTE_SLOT_SIZE;
constexpr u64 TEXTURE_CACHE_SIZE_LIMIT = 32 * 1024 * 1024;

struct VramRange {
    u32 offset;
    u32 length;
    const u8* data;
    u32 covered; // bytes of the whole range before this piece
};

// One address range cut at slot boundaries.
struct VramRangeList {
    s32 count = 0;
    VramRange ranges[17];
    u32 totalLength = 0;
    // Copies the pieces in order, at most limit bytes (-1: all).
    u32 CopyTo(u8* dst, s64 limit = -1) const;
};
VramRangeList VramRangeList_FromTexelSlots(u32 address, u32 length);
VramRangeList VramRangeList_FromPaletteSlots(u32 address, u32 length);
// One palette colour (RGB555) of palette space; pages 6 and 7 read pages 1 and 2.
u16 Gfx3D_ReadPaletteColor(u32 address);

class CachedTexture {
  public:
    CachedTexture(u32 textureParam, u32 paletteBase);
    virtual ~CachedTexture();
    CachedTexture(const CachedTexture&) = delete;
    CachedTexture& operator=(const CachedTexture&) = delete;

    // Decodes into pixels (width x height words) as RGBA8888.
    virtual void Load(u32* pixels);
    void Revalidate();
    void Reload();
    // False when the data blocks could not be allocated: such an entry must not be used.
    bool IsUsable() const { return data != nullptr && scratch != nullptr; }
    u64 UnpackedSize() const { return (u64)width * height * 4; }

    u32 textureParam, paletteBase;
    u32 width, height;
    u8 isColor0Transparent;
    u32 format;
    u32 vramAddress;
    u32 packedSize;
    const u8* packedData = nullptr;
    u32 paletteAddress;
    u32 paletteSize;
    const u8* paletteData = nullptr;
    u32 indexAddress = 0;
    u32 indexSize = 0;
    const u8* indexData = nullptr;
    u32 firstSlotBytes = 0;
    u64 totalSize;
    u8 isTexelCheckPending = 0;
    u8 isPaletteCheckPending = 0;
    u8 isUnpackNeeded = 1;
    u64 key;
    u64 cacheSize;
    u64 age = 0;
    u64 ageTieBreak = 0;

  private:
    // Gathers texels, index bytes and palette into dst in block order.
    void Gather(u8* dst);
    void PointInto(const u8* block);
    u8* data = nullptr;
    u8* scratch = nullptr;
};

u64 TextureCache_Key(u32 textureParam, u32 paletteBase);

// A renderer's cached texture: the options it was decoded with.
class RendererTexture : public CachedTexture {
  public:
    RendererTexture(u32 textureParam, u32 paletteBase) : CachedTexture(textureParam, paletteBase) {}
    u8 isEnabled = 1;
    u8 deposterize = 0;
    u64 scalingFactor = 1;
};

struct TextureCacheMap {
    std::map<u64, CachedTexture*> entries;
    std::vector<std::unique_ptr<CachedTexture>> list; // the owners, in the order of adding (or of age)
    u64 totalSize = 0;
    u64 sizeLimit = TEXTURE_CACHE_SIZE_LIMIT;
    u8 paletteSnapshot[PALETTE_SPACE_SIZE] = {};
    u32 scannedGeneration = 0; // textureVramGeneration at the last scan or reset
};
extern TextureCacheMap textureCache;

void TextureCacheMap_Init();
CachedTexture* TextureCacheMap_Find(u32 textureParam, u32 paletteBase);
// Takes the entry (one with the same key goes) and gives it back as a view.
CachedTexture* TextureCacheMap_Add(std::unique_ptr<CachedTexture> entry);
void TextureCacheMap_EvictAndAge();
void TextureCacheMap_ScanVram();
void TextureCacheMap_Reset();
void TextureCacheMap_InvalidateAll();

// Texture decoding into RGBA8888 and RGBA6665 (width x height words).
void CachedTexture_UnpackRgba8888(const CachedTexture& t, u32* out);
void CachedTexture_UnpackRgba6665(const CachedTexture& t, u32* out);
