/*
 * Keeps copies of the textures found in video memory, so that a texture is unpacked again only
 * when its source data may have changed. An entry gathers texels, index data and palette into one
 * block, and a lookup goes by texture parameter and palette base. The cache's list owns the
 * entries, while its map holds plain pointers to them, so both must change together. A memory scan
 * only sets flags on the entries; the comparison or reload happens when a lookup next finds the
 * entry.
 */
#include "gfx3d/texture_cache.h"

#include <algorithm>
#include <cstring>

#include "core/MMU.h"
#include "core/vram.h"
#include "utils/aligned_alloc.h"

TextureCacheMap textureCache;

namespace {
// Bytes per four texels, so that formats below one byte per texel stay integral: an 8x8 texture of
// format 2 takes 64 * 1 / 4 = 16 bytes.
constexpr u32 TEXEL_BYTES_X4[8] = {0, 4, 1, 2, 4, 1, 4, 8};
// Format 5 has 0 here although it depends on palette memory: its block holds no palette copy, so
// palette changes reach it through isPaletteCheckPending.
constexpr u32 PALETTE_ENTRIES[8] = {0, 32, 4, 16, 256, 0, 8, 0};

const u8* TexelSlot(u32 slot) {
    return mmu.textureSlots[slot & 3];
}
const u8* PaletteSlot(u32 page) {
    page &= 7;
    // Pages 6 and 7 read the memory of pages 1 and 2, so six pages are all there is to snapshot.
    if (page == 6) page = 1;
    if (page == 7) page = 2;
    return mmu.texPaletteSlots[page];
}

VramRangeList BuildRanges(u32 address, u32 length, u32 slotSize, const u8* (*slotOf)(u32), u32 slotShift) {
    VramRangeList list;
    list.totalLength = length;
    u32 covered = 0;
    // Splits a span where it crosses slots. With 0x4000-byte slots, 0x20 bytes at 0x3FF0 become
    // 0x10 at the end of page 0 and 0x10 at the start of page 1. The largest texture, 1024x1024 at
    // 2 bytes per texel, spans sixteen 128 KiB slots, or 17 pieces when it starts inside one. An
    // address running past the last slot wraps, because slotOf masks the slot number.
    while (covered < length && list.count < 17) {
        const u32 offset = address & (slotSize - 1);
        const u32 piece = std::min(slotSize - offset, length - covered);
        list.ranges[list.count++] = {offset, piece, slotOf(address >> slotShift) + offset, covered};
        address += piece;
        covered += piece;
    }
    return list;
}
} // namespace

u32 VramRangeList::CopyTo(u8* dst, s64 limit) const {
    // A negative limit means the whole span, and a larger one is cut to totalLength.
    u64 left = limit < 0 ? totalLength : std::min<u64>((u64)limit, totalLength);
    u32 copied = 0;
    for (s32 i = 0; i < count && left > 0; ++i) {
        const u32 n = (u32)std::min<u64>(ranges[i].length, left);
        std::memcpy(dst + copied, ranges[i].data, n);
        copied += n;
        left -= n;
    }
    return copied;
}

VramRangeList VramRangeList_FromTexelSlots(u32 address, u32 length) {
    return BuildRanges(address & 0x7FFFF, length, TEXEL_SLOT_SIZE, TexelSlot, 17);
}

VramRangeList VramRangeList_FromPaletteSlots(u32 address, u32 length) {
    return BuildRanges(address & 0x1FFFF, length, PALETTE_SLOT_SIZE, PaletteSlot, 14);
}

u16 Gfx3D_ReadPaletteColor(u32 address) {
    // Colours are halfword-aligned, so a colour never straddles two palette pages.
    address &= 0x1FFFE;
    return ReadLE16(PaletteSlot(address >> 14), address & (PALETTE_SLOT_SIZE - 1));
}

u64 TextureCache_Key(u32 textureParam, u32 paletteBase) {
    // Drops bits 16-19 and 30-31, which the constructor does not decode, so parameters that differ
    // only there share one entry.
    return (u64)paletteBase << 32 | (textureParam & 0x3FF0FFFF);
}

CachedTexture::CachedTexture(u32 param, u32 palette) : textureParam(param), paletteBase(palette) {
    width = 8u << ((param >> 20) & 7);
    height = 8u << ((param >> 23) & 7);
    format = (param >> 26) & 7;
    isColor0Transparent = (format >= 2 && format <= 4) ? (u8)((param >> 29) & 1) : 0;
    vramAddress = (param & 0xFFFF) << 3;
    packedSize = width * height * TEXEL_BYTES_X4[format] / 4;
    // The palette base counts 8-byte steps for format 2 and 16-byte steps for the others.
    paletteAddress = format == 2 ? paletteBase * 8 : paletteBase * 16;
    paletteSize = 2 * PALETTE_ENTRIES[format];
    if (format == 5) {
        // Index data sits in slot 1, in its upper half when the texels are in slot 2. Low bits
        // 0x8010 put texels at 0x40080 and indices at 0x30040. Each 4x4 block has 4 texel bytes
        // and 2 index bytes, hence the division by 8.
        indexAddress = (param & 0x3FFF) * 4 + ((param & 0xC000) == 0x8000 ? 0x30000 : 0x20000);
        indexSize = width * height / 8;
    }
    totalSize = (u64)packedSize + indexSize + paletteSize;
    key = TextureCache_Key(param, palette);
    cacheSize = totalSize;
    // Format 0 has a total of 0; asking for one byte keeps a null result meaning failure.
    const size_t blockSize = totalSize ? totalSize : 1;
    data = static_cast<u8*>(AllocAligned64(blockSize));
    scratch = static_cast<u8*>(AllocAligned64(blockSize));
    if (!data || !scratch) {
        FreeAligned(data);
        FreeAligned(scratch);
        data = scratch = nullptr;
        return;
    }
    Gather(data);
    PointInto(data);
}

CachedTexture::~CachedTexture() {
    FreeAligned(data);
    FreeAligned(scratch);
}

void CachedTexture::Gather(u8* dst) {
    // The order of texels, indices, palette must match the offsets in PointInto.
    const VramRangeList texels = VramRangeList_FromTexelSlots(vramAddress, packedSize);
    texels.CopyTo(dst);
    firstSlotBytes = texels.count ? texels.ranges[0].length : 0;
    if (indexSize) VramRangeList_FromTexelSlots(indexAddress, indexSize).CopyTo(dst + packedSize);
    if (paletteSize)
        VramRangeList_FromPaletteSlots(paletteAddress, paletteSize).CopyTo(dst + packedSize + indexSize);
}

void CachedTexture::PointInto(const u8* block) {
    packedData = block;
    indexData = indexSize ? block + packedSize : nullptr;
    paletteData = paletteSize ? block + packedSize + indexSize : nullptr;
}

void CachedTexture::Load(u32* pixels) {
    CachedTexture_UnpackRgba8888(*this, pixels);
    isUnpackNeeded = 0;
}

void CachedTexture::Revalidate() {
    if (!IsUsable()) return;
    Gather(scratch);
    // An unchanged block keeps its unpacked pixels valid. After a swap the part pointers still
    // address the old block, so PointInto must run again.
    if (std::memcmp(scratch, data, totalSize) != 0) {
        std::swap(data, scratch);
        PointInto(data);
        isUnpackNeeded = 1;
    }
    isTexelCheckPending = isPaletteCheckPending = 0;
}

void CachedTexture::Reload() {
    if (!IsUsable()) return;
    Gather(data);
    PointInto(data);
    isTexelCheckPending = isPaletteCheckPending = 0;
    // Set without comparing, since a format 5 palette change leaves the block's bytes identical.
    isUnpackNeeded = 1;
}

void TextureCacheMap_Init() {
    TextureCacheMap_Reset();
    textureCache.list.reserve(4096);
    textureCache.sizeLimit = TEXTURE_CACHE_SIZE_LIMIT;
}

CachedTexture* TextureCacheMap_Find(u32 textureParam, u32 paletteBase) {
    const auto it = textureCache.entries.find(TextureCache_Key(textureParam, paletteBase));
    if (it == textureCache.entries.end()) return nullptr;
    CachedTexture* t = it->second;
    // The palette flag is tested first because Reload also refreshes the texels and clears both
    // flags, whereas Revalidate alone would miss the palette change.
    if (t->isPaletteCheckPending)
        t->Reload();
    else if (t->isTexelCheckPending)
        t->Revalidate();
    return t;
}

CachedTexture* TextureCacheMap_Add(std::unique_ptr<CachedTexture> entry) {
    CachedTexture* const added = entry.get();
    auto& slot = textureCache.entries[added->key];
    if (slot) {
        // The replaced entry leaves the list, which owns it, too.
        const CachedTexture* const old = slot;
        // The size is read before the erase below destroys the old entry. The slot reference stays
        // valid, as only the list is altered.
        textureCache.totalSize -= old->cacheSize;
        std::erase_if(textureCache.list,
                      [old](const std::unique_ptr<CachedTexture>& t) { return t.get() == old; });
    }
    slot = added;
    textureCache.list.push_back(std::move(entry));
    textureCache.totalSize += added->cacheSize;
    return added;
}

void TextureCacheMap_EvictAndAge() {
    TextureCacheMap& c = textureCache;
    if (c.totalSize > c.sizeLimit) {
        std::stable_sort(
            c.list.begin(), c.list.end(),
            [](const std::unique_ptr<CachedTexture>& a, const std::unique_ptr<CachedTexture>& b) {
                // Sorts the oldest to the back, where pop_back is cheap; at equal age the smaller
                // ageTieBreak is evicted first.
                if (a->age != b->age) return a->age < b->age;
                return a->ageTieBreak > b->ageTieBreak;
            });
        // Evicting down to half the limit leaves room, so the sort does not run again at the next
        // small addition.
        while (c.totalSize > c.sizeLimit / 2 && !c.entries.empty()) {
            const std::unique_ptr<CachedTexture> oldest = std::move(c.list.back());
            c.list.pop_back();
            c.entries.erase(oldest->key);
            c.totalSize -= oldest->cacheSize;
        }
    }
    for (const std::unique_ptr<CachedTexture>& t : c.list)
        t->age += 1;
}

void TextureCacheMap_ScanVram() {
    TextureCacheMap& c = textureCache;
    c.scannedGeneration = textureVramGeneration;
    bool paletteChanged = false;
    for (u32 page = 0; page < 6; ++page) {
        const u8* src = mmu.texPaletteSlots[page];
        u8* snap = c.paletteSnapshot + page * PALETTE_SLOT_SIZE;
        // Comparing stops at the first difference, so the refresh below copies all six pages.
        if (!paletteChanged && std::memcmp(src, snap, PALETTE_SLOT_SIZE) != 0) paletteChanged = true;
    }
    if (paletteChanged)
        for (u32 page = 0; page < 6; ++page)
            std::memcpy(c.paletteSnapshot + page * PALETTE_SLOT_SIZE, mmu.texPaletteSlots[page],
                        PALETTE_SLOT_SIZE);
    for (auto& [key, t] : c.entries) {
        t->isTexelCheckPending = 1;
        // Other paletted formats need no flag, because their palette is part of the block that
        // Revalidate compares.
        if (t->format == 5 && paletteChanged) t->isPaletteCheckPending = 1;
    }
}

void TextureCacheMap_Reset() {
    TextureCacheMap& c = textureCache;
    // Clearing the list destroys the entries, so the map's pointers must go right after it.
    c.list.clear();
    c.entries.clear();
    c.totalSize = 0;
    std::memset(c.paletteSnapshot, 0, sizeof c.paletteSnapshot);
    // An empty cache has nothing to rescan for the bank changes before now.
    c.scannedGeneration = textureVramGeneration;
}

void TextureCacheMap_InvalidateAll() {
    // The gathered blocks stay as they are; only the unpacked pixels have to be made again.
    for (const std::unique_ptr<CachedTexture>& t : textureCache.list)
        t->isUnpackNeeded = 1;
}
