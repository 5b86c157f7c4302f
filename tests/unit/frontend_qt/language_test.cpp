// The program's language from the setting and the locale variables.
#include <gtest/gtest.h>

#include "frontend/qt/language.h"

namespace {

TEST(Language, SettingThenLocaleVariablesInOrder) {
    constexpr UiLanguage JA = UiLanguage::Japanese, EN = UiLanguage::English;
    struct Case {
        const char* setting;
        const char *lcAll, *lcMessages, *lang;
        UiLanguage want;
    };
    const Case cases[] = {
        // The setting wins over the environment.
        {"ja", nullptr, nullptr, "en_US.UTF-8", JA},
        {"en", "ja_JP.UTF-8", nullptr, nullptr, EN},
        // No setting (or one not understood): LC_ALL, then LC_MESSAGES, then LANG; empty is unset.
        {"", nullptr, nullptr, "ja_JP.UTF-8", JA},
        {"", nullptr, nullptr, "en_US.UTF-8", EN},
        {"auto", nullptr, nullptr, "ja_JP.UTF-8", JA},
        {"", "en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", EN},
        {"", "", "ja_JP.eucJP", "en_US.UTF-8", JA},
        {"", nullptr, "", "ja", JA},
        {"", nullptr, "en_US", "ja_JP", EN},
        {"", nullptr, nullptr, "ja_JP@cjknarrow", JA},
        {"", nullptr, nullptr, "JA_JP.UTF-8", JA},
        // Not Japanese: English, the C locale and no locale included.
        {"", nullptr, nullptr, "de_DE.UTF-8", EN},
        {"", nullptr, nullptr, "jam_JM", EN},
        {"", nullptr, nullptr, "C.UTF-8", EN},
        {"", "POSIX", nullptr, "ja_JP.UTF-8", EN},
        {"", nullptr, nullptr, nullptr, EN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " / " + (c.lcAll ? c.lcAll : "-") + " / " +
                     (c.lcMessages ? c.lcMessages : "-") + " / " + (c.lang ? c.lang : "-"));
        EXPECT_EQ(ChooseUiLanguage(c.setting, c.lcAll, c.lcMessages, c.lang), c.want);
    }
}

} // namespace
