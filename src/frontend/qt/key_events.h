#pragma once
// Qt key events as the binding codes of the program's keys.
#include <Qt>

class QKeyEvent;

// Windows-style virtual-key number of a Qt key event (0 when it has none).
unsigned short VirtualKeyOf(QKeyEvent* e);
unsigned short ModifiersOf(Qt::KeyboardModifiers m);
