// The bus functions reach the slot-2 device pointer; this weak definition lets the test binary link
// while the cartridge area does not yet define it, and yields to the real one once it does.
#include "addons/slot2.h"
Slot2Device* slot2Device __attribute__((weak)) = nullptr;
