// The handler tables of the straight Thumb runs and the ARM loop.
#include "cpu/straight_run.h"
#include "cpu/arm_classes.h"
#include "cpu/thumb_ops.h"

namespace straight_detail {

namespace {
std::array<ThumbOpHandler, 1024> BuildStraightHandlers() {
    std::array<ThumbOpHandler, 1024> t{};
    for (u32 x = 0; x < 1024; x++)
        t[x] = ThumbSlotIsStraight(x) ? ThumbHandlerTable[ARMCPU_ARM9][x] : nullptr;
    return t;
}

ArmRunTable BuildArmRunTable() {
    bool plainClass[ARMCLS_COUNT] = {};
#define VL_X(name, ...) plainClass[ARMCLS_##name] = true;
    VL_ARM_DP_CLASSES(VL_X)
#undef VL_X
    ArmRunTable t{};
    for (u32 x = 0; x < 4096; x++) {
        // The loop runs only in passes with no read hook or watch set.
        t.handler[x] = ArmHandlerTableReadsPlain9[x];
        t.plain[x] = plainClass[ArmDecodeClass(x)] ? 1 : 0;
    }
    return t;
}
std::array<ThumbOpHandler, 0x11C> BuildPlainHandlers() {
    std::array<ThumbOpHandler, 0x11C> t{};
    for (u32 x = 0; x < 0x11C; x++)
        t[x] = x >= 0x118                ? thumb::MovHiNoPc9
               : x >= 0x110 && x < 0x114 ? thumb::AddHiNoPc9
                                         : ThumbHandlerTable[ARMCPU_ARM9][x];
    return t;
}
} // namespace

const std::array<ThumbOpHandler, 1024> ThumbStraightHandlers = BuildStraightHandlers();
const std::array<ThumbOpHandler, 0x11C> ThumbPlainHandlers = BuildPlainHandlers();
const ArmRunTable ArmRunHandlers = BuildArmRunTable();

} // namespace straight_detail
