#pragma once
// The cheat dialogs: the cheat list (its rows stand for the live list's entries), the internal
// cheat dialog (add and edit), the Action Replay code dialog, the cheat database import and the
// cheat search. All modal, on the GUI thread between frames.
#include <QString>

#include "types.h"

class QWidget;

// The cheat list over parent; the list is put back as it was unless the dialog saved it.
void OpenCheatList(QWidget* parent);
void OpenCheatSearch(QWidget* parent);
// An internal cheat from RAM search or RAM watch (size 1, 2 or 4 bytes): saved at once; the
// dialog's result.
int OpenAddCheatDialog(QWidget* owner, u32 address, u32 value, int sizeBytes, const QString& description);
// The same from the cheat search's results: address and size fixed by the search.
int OpenSearchResultCheat(QWidget* owner, u32 address, u32 value, int sizeIndex);
