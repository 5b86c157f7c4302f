// Input staging: key registers, keypad interrupt, touch conversion, lid, game patches.
#include <gtest/gtest.h>

#include "addons/loaded_rom.h"
#include "core/MMU.h"
#include "core/input.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "firmware/firmware.h"
#include "system_fixture.h"

using namespace systest;

namespace {

constexpr u32 KEYPAD_IRQ = 1u << 12;
constexpr u32 LID_IRQ = 1u << 22;

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureSystem();
        Input_Reset();
        irq.iflags[0] = irq.iflags[1] = 0;
        WriteLE16(mmu.arm9Io, REG_KEYCNT, 0);
        WriteLE16(mmu.arm7Io, REG_KEYCNT, 0);
        // The calibration of the default settings, from where the direct boot leaves them.
        Firmware_BuildDefaultImage(firmwareFlash.image);
        u8 copy[FIRMWARE_USER_SETTINGS_SIZE];
        ASSERT_EQ(Firmware_SelectUserSettingsCopy(copy, firmwareFlash.image), 1);
        for (u32 i = 0; i < sizeof(copy); i++)
            Mmu_Write8_Arm9(0x027FFC80 + i, copy[i]);
        Input_SetCalibration(Firmware_SetupTouchCalibration());
    }
    static void Press(std::initializer_list<InputButton> buttons) {
        u8 b[BUTTON_COUNT] = {};
        for (InputButton x : buttons)
            b[x] = 1;
        Input_SetButtons(b[BUTTON_RIGHT], b[BUTTON_LEFT], b[BUTTON_DOWN], b[BUTTON_UP], b[BUTTON_SELECT],
                         b[BUTTON_START], b[BUTTON_B], b[BUTTON_A], b[BUTTON_Y], b[BUTTON_X], b[BUTTON_L],
                         b[BUTTON_R], b[BUTTON_DEBUG], b[BUTTON_LID]);
        Input_Commit();
        Input_Apply();
    }
};

TEST_F(InputTest, KeyinputIsActiveLowInBothProcessors) {
    Press({BUTTON_A, BUTTON_DOWN, BUTTON_L});
    const u16 expect = 0x03FF & ~(1u << 0) & ~(1u << 7) & ~(1u << 9);
    EXPECT_EQ(ReadLE16(mmu.arm9Io, REG_KEYINPUT), expect);
    EXPECT_EQ(ReadLE16(mmu.arm7Io, REG_KEYINPUT), expect);
}

TEST_F(InputTest, KeypadInterruptModes) {
    struct Case {
        const char* name;
        u16 keycnt;
        std::initializer_list<InputButton> pressed;
        bool fires;
    };
    const Case cases[] = {
        {"AND A+B, only A", 0xC003, {BUTTON_A}, false},
        {"AND A+B, A and B", 0xC003, {BUTTON_A, BUTTON_B}, true},
        {"OR A+B, only B", 0x4003, {BUTTON_B}, true},
        {"OR A+B, nothing", 0x4003, {}, false},
        {"Up alone never fires", 0x4040, {BUTTON_UP}, false},
        {"interrupt disabled", 0x0003, {BUTTON_A, BUTTON_B}, false},
    };
    for (const Case& c : cases) {
        irq.iflags[0] = irq.iflags[1] = 0;
        WriteLE16(mmu.arm9Io, REG_KEYCNT, c.keycnt);
        WriteLE16(mmu.arm7Io, REG_KEYCNT, 0);
        Press(c.pressed);
        EXPECT_EQ((irq.iflags[0] & KEYPAD_IRQ) != 0, c.fires) << c.name;
        EXPECT_EQ(irq.iflags[1] & KEYPAD_IRQ, 0u) << c.name << ": ARM7's KEYCNT is off";
    }
}

TEST_F(InputTest, TouchConversionStaysInRangeAndSurvivesBadCalibration) {
    const TouchCalibration c = Input_GetCalibration();
    struct Case {
        s32 px, py;
    };
    for (const Case t : {Case{c.scrX1 - 1, c.scrY1 - 1}, Case{0, 0}, Case{255, 191}, Case{128, 96}}) {
        Input_SetTouch((u16)t.px, (u16)t.py);
        Input_Commit();
        Input_Apply();
        EXPECT_EQ(touchState.touchActive, 1u);
        EXPECT_LE(touchState.touchAdcX, 4095);
        EXPECT_LE(touchState.touchAdcY, 4095);
        if (t.px == c.scrX1 - 1) {
            EXPECT_EQ(touchState.touchAdcX, c.adcX1);
            EXPECT_EQ(touchState.touchAdcY, c.adcY1);
        }
    }
    Input_SetTouch(128, 96);
    Input_Commit();
    Input_Apply();
    const u16 goodX = touchState.touchAdcX, goodY = touchState.touchAdcY;
    TouchCalibration broken = c;
    broken.scrWidth = 0;
    broken.scrHeight = 0;
    Input_SetCalibration(broken);
    Input_Apply();
    EXPECT_EQ(touchState.touchAdcX, goodX) << "a zero span falls back to the default calibration";
    EXPECT_EQ(touchState.touchAdcY, goodY);
    Input_ReleaseTouch();
    Input_Commit();
    Input_Apply();
    EXPECT_EQ(touchState.touchActive, 0u);
    EXPECT_EQ(touchState.touchAdcX, 0);
}

TEST_F(InputTest, HeldLidTogglesEvery31FramesAndOpeningInterruptsTheArm7) {
    Press({BUTTON_LID});
    EXPECT_EQ(lidClosed, 1u);
    EXPECT_EQ(ReadLE16(mmu.arm7Io, REG_EXTKEYIN) & 0x80, 0x80);
    EXPECT_EQ(irq.iflags[1] & LID_IRQ, 0u) << "closing raises nothing";
    for (int f = 1; f < 31; f++) {
        Press({BUTTON_LID});
        ASSERT_EQ(lidClosed, 1u) << "frame " << f;
    }
    Press({BUTTON_LID});
    EXPECT_EQ(lidClosed, 0u);
    EXPECT_NE(irq.iflags[1] & LID_IRQ, 0u);
}

TEST_F(InputTest, ExtKeyInReportsPenXYAndDebug) {
    Press({});
    EXPECT_EQ(ReadLE16(mmu.arm7Io, REG_EXTKEYIN), 0x7F);
    Press({BUTTON_X, BUTTON_DEBUG});
    EXPECT_EQ(ReadLE16(mmu.arm7Io, REG_EXTKEYIN), 0x7F & ~0x01 & ~0x08);
    Input_SetTouch(10, 10);
    Input_Commit();
    Input_Apply();
    EXPECT_EQ(ReadLE16(mmu.arm7Io, REG_EXTKEYIN) & 0x40, 0) << "pen down";
}

TEST_F(InputTest, GameHacksFollowTheGameCode) {
    struct Case {
        const char* code;
        bool enabled;
        bool extraLines, jitter;
        size_t patches;
    };
    const Case cases[] = {
        {"IPKE", true, true, false, 0},   {"IPGZ", true, true, false, 0},  {"YDMJ", true, false, true, 0},
        {"YPTJ", true, false, false, 1},  {"VRGE", true, false, false, 1}, {"AVLE", true, false, false, 0},
        {"IPKE", false, false, false, 0},
    };
    for (const Case& c : cases) {
        std::memcpy(loadedRom.header.gameCode, c.code, 4);
        GameHacks hacks;
        hacks.enabled = c.enabled;
        hacks.extraVBlankLines = hacks.jitterTouch = true;
        SelectGameHacks(hacks);
        EXPECT_EQ(hacks.extraVBlankLines, c.extraLines) << c.code;
        EXPECT_EQ(hacks.jitterTouch, c.jitter) << c.code;
        EXPECT_EQ(hacks.patches.size(), c.patches) << c.code;
    }
}

} // namespace
