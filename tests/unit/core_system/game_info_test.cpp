// The banner title a front end shows for the open game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/game_info.h"

namespace {

std::vector<u8> BannerWith(int language, const std::u16string& title) {
    std::vector<u8> b(2112, 0);
    const size_t at = 0x240 + (size_t)language * 256;
    for (size_t i = 0; i < title.size(); i++) {
        b[at + 2 * i] = (u8)title[i];
        b[at + 2 * i + 1] = (u8)(title[i] >> 8);
    }
    return b;
}

TEST(BannerTitleLine, OneLineWithoutTrailingBlanksOnlyWhenTheImageHoldsABanner) {
    struct Case {
        const char* name;
        std::u16string stored;
        int storedLanguage, language;
        u32 offset;
        u64 imageSize;
        std::u16string expected;
    } cases[] = {
        {"lines joined by blanks", u"Game\nPublisher  ", 1, 1, 0x8000, 0x10000, u"Game Publisher"},
        {"the language asked for", u"ゲーム", 0, 0, 0x8000, 0x10000, u"ゲーム"},
        {"another language's title is not taken", u"Game", 1, 2, 0x8000, 0x10000, u""},
        {"no banner offset", u"Game", 1, 1, 0, 0x10000, u""},
        {"the banner past the image's end", u"Game", 1, 1, 0xF800, 0x10000, u""},
        {"the banner ending at the image's end", u"Game", 1, 1, 0x10000 - 2560, 0x10000, u"Game"},
        {"a language out of range", u"Game", 1, 6, 0x8000, 0x10000, u""},
    };
    for (const Case& c : cases) {
        const std::vector<u8> b = BannerWith(c.storedLanguage, c.stored);
        EXPECT_TRUE(System_BannerTitleLine(b.data(), b.size(), c.offset, c.imageSize, c.language) ==
                    c.expected)
            << c.name;
    }
}

} // namespace
