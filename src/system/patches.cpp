// Per-game compatibility switches and the small memory patches run after every frame,
// chosen by the game code at each reset.
#include <cstring>
#include <memory>

#include "addons/loaded_rom.h"
#include "core/MMU.h"
#include "core/settings.h"
#include "system/system.h"

namespace {

// A patch writes only what differs: a word stored again unchanged would still drop the compiled
// code over it every frame.
void PatchWord(u32 addr, u32 value) {
    if (Mmu_Read32_Arm9(addr) != value) Mmu_Write32_Arm9(addr, value);
}

// Replaces one instruction word when it still holds the original.
class WordPatch final : public GamePatch {
  public:
    WordPatch(u32 addr, u32 expect, u32 replacement) : addr(addr), expect(expect), replacement(replacement) {}
    void apply() override {
        if (Mmu_Read32_Arm9(addr) == expect) Mmu_Write32_Arm9(addr, replacement);
    }

  private:
    u32 addr, expect, replacement;
};

// Hooks a routine into a free main-RAM area: a branch at the hook site (when it still holds
// the original), one word and the 48-byte routine behind it, every frame.
class RoutinePatch final : public GamePatch {
  public:
    RoutinePatch(u32 hookAddr, u32 branch, u32 data0, u32 data1) : hookAddr(hookAddr), branch(branch) {
        static constexpr u32 BODY[12] = {0xE3510001, 0x1A000003, 0xE28F1010, 0xE891001E,
                                         0xE5813000, 0xE5824000, 0xE28DD02C, 0xE12FFF1E,
                                         0,          0,          0xE3A05921, 0xE3A04000};
        std::memcpy(routine, BODY, sizeof(routine));
        routine[8] = data0;
        routine[9] = data1;
    }
    void apply() override {
        if (Mmu_Read32_Arm9(hookAddr) == 0xE28DD02C) Mmu_Write32_Arm9(hookAddr, branch);
        PatchWord(0x023FF100, 0xE59D1000);
        for (u32 i = 0; i < 12; i++)
            PatchWord(0x023FF104 + i * 4, routine[i]);
    }

  private:
    u32 hookAddr, branch;
    u32 routine[12];
};

} // namespace

void SelectGameHacks(GameHacks& hacks) {
    hacks.patches.clear();
    hacks.extraVBlankLines = false;
    hacks.jitterTouch = false;
    if (!hacks.enabled) return;

    const char* code = loadedRom.header.gameCode;
    auto starts = [&](const char* p) { return std::memcmp(code, p, 3) == 0; };
    auto is = [&](const char* p) { return std::memcmp(code, p, 4) == 0; };

    if (starts("IPK") || starts("IPG")) hacks.extraVBlankLines = true;
    if (starts("YDM")) hacks.jitterTouch = true;
    if (is("VRGE"))
        hacks.patches.push_back(
            std::make_unique<RoutinePatch>(0x0203CF18, 0xEB0F0878, 0x0218D5C4, 0x0218D5CC));
    if (is("VRGV"))
        hacks.patches.push_back(
            std::make_unique<RoutinePatch>(0x0203D108, 0xEB0EFCBC, 0x0218DA4C, 0x0218DA54));
    if (is("YPTP")) hacks.patches.push_back(std::make_unique<WordPatch>(0x22029C98, 0xE3A02002, 0xE3A02000));
    if (is("YPTE")) hacks.patches.push_back(std::make_unique<WordPatch>(0x22029DD8, 0xE3A02002, 0xE3A02000));
    if (is("YPTJ")) hacks.patches.push_back(std::make_unique<WordPatch>(0x2203ADAC, 0xE3A02002, 0xE3A02000));
}
