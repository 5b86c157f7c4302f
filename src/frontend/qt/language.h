#pragma once
// The language of the program's texts: the Japanese source texts or the English translation,
// from the ini setting or, without one, from the locale the environment names.
#include <string>

enum class UiLanguage { Japanese, English };

// The ini key is Setting::UI_LANGUAGE: "ja", "en", or empty (or anything else) for the
// environment's choice.

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty names the locale, as the C
// library takes them; the variables are read directly, so that a locale not generated on this
// machine still counts. Japanese ("ja", "ja_JP.UTF-8") gives the source texts; any other locale,
// C and none included, the English translation.
UiLanguage LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);
UiLanguage ChooseUiLanguage(const std::string& setting, const char* lcAll, const char* lcMessages,
                            const char* lang);
// ChooseUiLanguage with the setting and this process's environment.
UiLanguage ChooseUiLanguage(const std::string& setting);
