/*
 * Copies the whole sound state; out stays untouched when no core exists.
 */
#include "inspect/sound_view.h"

bool Inspect_SoundState(SpuRegisterState& out) {
    if (!SpuEmulationCore) return false;
    out = *SpuEmulationCore;
    return true;
}
