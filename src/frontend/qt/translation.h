#pragma once
// Loads the program's English translation, built into the program, into the application.
#include "frontend/qt/language.h"

// For English, installs the translation; false, with the source texts kept, when the program was
// built without it. Japanese needs nothing. Called once, before the first window is made.
bool InstallUiTranslation(UiLanguage language);
