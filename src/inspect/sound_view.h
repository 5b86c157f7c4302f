#pragma once
// The sound unit as the sound window shows it: a copy of its registers and channels
// (SpuRegisterState, SpuChannel, SpuCaptureUnit).
#include "sound/spu.h"

// The emulated sound unit's state now; false before InitSystem. Under the emulation lock.
bool Inspect_SoundState(SpuRegisterState& out);
