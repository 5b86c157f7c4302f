#pragma once
// What a front end shows of the open game and the running machine: the banner's title in a
// language, the header's internal name and serial, the renderer and processor mode in use.
#include <cstddef>
#include <string>

#include "types.h"

// Title language (0 Japanese .. 5 Spanish) of a banner as one line: line feeds read as blanks,
// trailing blanks gone; empty when the image has no banner (offset 0, or the banner's 2560 bytes
// past the image's end) or the language has no title.
std::u16string System_BannerTitleLine(const u8* banner, size_t bannerSize, u32 bannerOffset, u64 imageSize,
                                      int language);

struct SystemGameInfo {
    bool open = false;
    std::u16string title; // in the firmware's language (see System_BannerTitleLine)
    std::string internalName, serial;
    std::string renderer3D; // the name of the 3D renderer in use
    bool recompiler = false;
};
SystemGameInfo System_GameInfo();
