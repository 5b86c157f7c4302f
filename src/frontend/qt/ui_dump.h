#pragma once
// For the desktop tests: with VEXLORA_UI_DUMP=FILE in the environment the program rewrites FILE
// (JSON) every 250 ms, or every N ms with VEXLORA_UI_DUMP_MS=N, with every text its visible windows
// show (titles, labels, buttons, lists, headers, tool tips, the menus of their menu bars with every
// item and where their titles are, the named fields of dialogs with their refusal marks, the
// screens' presentations so far), so that a test can check the texts
// of each window in the language it runs in. Each dump holds the time it was begun (ms since the
// epoch), which window is active and the open popup menus, so that a test can wait for the state it
// expects instead of sleeping.
class QObject;

// Starts the dumps when the variable is set; the timer belongs to parent.
void UiDump_StartFromEnvironment(QObject* parent);
