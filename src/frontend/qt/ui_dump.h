#pragma once
// For the desktop tests: with VEXLORA_UI_DUMP=FILE in the environment the program rewrites FILE
// (JSON) a few times a second with every text its visible windows show (titles, labels, buttons,
// lists, headers, tool tips, the menus of their menu bars with every item), so that a test can
// check the texts of each window in the language it runs in.
class QObject;

// Starts the dumps when the variable is set; the timer belongs to parent.
void UiDump_StartFromEnvironment(QObject* parent);
