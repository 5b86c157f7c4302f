// The handler table of the straight Thumb runs.
#include "core/straight_run.h"

namespace straight_detail {

namespace {
std::array<ThumbOpHandler, 1024> BuildStraightHandlers() {
    std::array<ThumbOpHandler, 1024> t{};
    for (u32 x = 0; x < 1024; x++)
        t[x] = ThumbSlotIsStraight(x) ? ThumbHandlerTable[ARMCPU_ARM9][x] : nullptr;
    return t;
}
} // namespace

const std::array<ThumbOpHandler, 1024> ThumbStraightHandlers = BuildStraightHandlers();

} // namespace straight_detail
