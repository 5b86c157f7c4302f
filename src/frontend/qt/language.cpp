/*
 * Chooses the language of the interface: a setting of exactly "ja" or "en" wins, otherwise the
 * environment's locale decides.
 */
#include "frontend/qt/language.h"

#include <cstdlib>
#include <cstring>

UiLanguage LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* locale = "";
    for (const char* v : {lcAll, lcMessages, lang}) {
        // A null or empty variable is passed over, but "C" is not: LC_ALL=C with LANG=ja_JP gives
        // English.
        if (v && *v) {
            locale = v;
            break;
        }
    }
    // "ja", "ja_JP", "ja_JP.UTF-8", "ja_JP@variant": the language is what stands before _ . @
    const size_t n = std::strcspn(locale, "_.@");
    // n == 2 is tested first, so both characters exist. The | 0x20 lowers ASCII capitals, so
    // "JA_JP" matches too, while "jav" has n == 3 and gives English.
    return n == 2 && (locale[0] | 0x20) == 'j' && (locale[1] | 0x20) == 'a' ? UiLanguage::Japanese
                                                                            : UiLanguage::English;
}

UiLanguage ChooseUiLanguage(const std::string& setting, const char* lcAll, const char* lcMessages,
                            const char* lang) {
    if (setting == "ja") return UiLanguage::Japanese;
    if (setting == "en") return UiLanguage::English;
    return LanguageFromLocale(lcAll, lcMessages, lang);
}

UiLanguage ChooseUiLanguage(const std::string& setting) {
    return ChooseUiLanguage(setting, std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
