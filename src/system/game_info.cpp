/*
 * Collects what a front end displays about the loaded game and the active settings into a
 * SystemGameInfo by value. The game's fields stay empty unless a ROM is open, while the renderer
 * and recompiler fields are filled either way.
 */
#include "system/game_info.h"

#include "addons/loaded_rom.h"
#include "core/settings.h"
#include "gfx3d/renderer.h"

namespace {
constexpr u32 BANNER_BYTES = 2560;
constexpr size_t TITLE_AT = 0x240, TITLE_BYTES = 256;
} // namespace

std::u16string System_BannerTitleLine(const u8* banner, size_t bannerSize, u32 bannerOffset, u64 imageSize,
                                      int language) {
    std::u16string t;
    // The offset is widened to 64 bits before the addition, so a huge header value cannot wrap
    // round and pass the test.
    if (bannerOffset == 0 || (u64)bannerOffset + BANNER_BYTES > imageSize || language < 0 || language > 5)
        return t;
    // Each language has a fixed 256-byte slot: language 1 starts at 0x240 + 0x100 = 0x340.
    const size_t at = TITLE_AT + (size_t)language * TITLE_BYTES;
    // Reads at most 128 characters and stops before a pair whose second byte would lie past the
    // buffer.
    for (size_t i = 0; i < TITLE_BYTES / 2 && at + i * 2 + 1 < bannerSize; i++) {
        const char16_t c = (char16_t)(banner[at + i * 2] | (banner[at + i * 2 + 1] << 8));
        if (c == 0) break;
        t += c == u'\n' ? u' ' : c;
    }
    while (!t.empty() && t.back() == u' ')
        t.pop_back();
    return t;
}

SystemGameInfo System_GameInfo() {
    SystemGameInfo info;
    info.open = loadedRom.IsOpen();
    if (info.open) {
        info.title =
            System_BannerTitleLine(loadedRom.banner, sizeof(loadedRom.banner), loadedRom.header.bannerOffset,
                                   loadedRom.size, coreSettings.firmwareUserSettings.language);
        info.internalName = loadedRom.internalName;
        info.serial = loadedRom.serial;
    }
    info.renderer3D = currentRenderer3D ? currentRenderer3D->name : "None";
    info.recompiler = coreSettings.jitEnabled;
    return info;
}
