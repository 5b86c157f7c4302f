#pragma once
// Loads the program's English translation (vexlora_en.qm) into the application.
#include <QString>

#include "frontend/qt/language.h"

// For English, installs the translation found beside the program (the build tree) or in the
// installed data folder; false, with the source texts kept, when none can be read. Japanese
// needs nothing. Called once, before the first window is made.
bool InstallUiTranslation(UiLanguage language);
// The folders searched, in order.
QStringList TranslationFolders();
