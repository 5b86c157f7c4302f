// Thumb emitters: moves, logical operations, additions, subtractions, comparisons and shifts.
#include "recompiler/emit_common.h"

const JitThumbEmitter JitThumbEmitters[1024] = {};
