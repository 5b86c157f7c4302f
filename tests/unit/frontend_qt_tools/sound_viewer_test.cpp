// The sound channel viewer: its texts from channel records, and the window on the console's
// sound unit with a channel started through the ARM7's registers.
#include <gtest/gtest.h>

#include "core/MMU.h"
#include "core/settings.h"
#include "frontend/qt/tools/sound_viewer.h"
#include "unit/frontend_qt_tools/console_fixture.h"
#include "unit/frontend_qt_tools/qt_app.h"

namespace {
// A channel record that counts as playing, since the viewer shows dashes for a stopped one. Fields
// not set here keep their defaults.
SpuChannel Playing(u8 volume, u8 shift, u8 pan) {
    SpuChannel ch;
    ch.status = 1;
    ch.volume = volume;
    ch.dataShift = shift;
    ch.pan = pan;
    return ch;
}
} // namespace

// The shift codes 0 to 3 divide by 1, 2, 4 and 16, not by 8 at the end. A volume of 127 counts as
// 128, so 127 with code 3 gives 128 / 16 = 8. The raw text keeps the register's own value,
// "127/16".
TEST(SoundViewText, VolumeLevelsAndTexts) {
    static const struct {
        u8 volume, shift;
        int level;
        const char *text, *raw;
    } cases[] = {{127, 0, 128, "128", "127/1"},
                 {127, 3, 8, "8", "127/16"},
                 {100, 1, 50, "50", "100/2"},
                 {64, 2, 16, "16", "64/4"}};
    for (const auto& c : cases) {
        const SoundViewRow r = SoundView_ChannelRow(Playing(c.volume, c.shift, 64), 0, false);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.volume, c.text);
        EXPECT_EQ(SoundView_ChannelRow(Playing(c.volume, c.shift, 64), 0, true).volume, c.raw);
    }
}

// Pan is shown as the distance from the centre at 64: 100 gives R36 and 10 gives L54. The two
// ends, 0 and 127, show the letter alone.
TEST(SoundViewText, PanFormatAndTimerTexts) {
    static const struct {
        u8 pan;
        const char* text;
    } pans[] = {{64, "C"}, {0, "L"}, {127, "R"}, {100, "R36"}, {10, "L54"}};
    for (const auto& p : pans)
        EXPECT_EQ(SoundView_ChannelRow(Playing(1, 0, p.pan), 0, false).pan, p.text);
    SpuChannel ch = Playing(1, 0, 64);
    // The timer counts up to 0x10000 at half the 33.51 MHz bus clock. 0xFE00 leaves 512 steps, so
    // 16756991 / 512 is about 32728.5 Hz, and 0 gives the slowest rate, 16756991 / 65536.
    ch.timer = 0xFE00;
    EXPECT_EQ(SoundView_ChannelRow(ch, 0, false).timer, "$FE00 (32728.5 Hz)");
    ch.timer = 0;
    EXPECT_EQ(SoundView_ChannelRow(ch, 0, false).timer, "$0000 (255.7 Hz)");
    ch.format = SPU_FORMAT_PSG;
    ch.waveDuty = 3;
    // The same record reads differently by channel number, the second argument: a square wave on
    // channel 9, noise on 15, and neither on 2. Duty 3 means (3 + 1) * 12.5 = 50.0%.
    EXPECT_EQ(SoundView_ChannelRow(ch, 2, false).format, "3 (PSG/Noise?)");
    EXPECT_EQ(SoundView_ChannelRow(ch, 9, false).format, "3 (50.0% Square)");
    EXPECT_EQ(SoundView_ChannelRow(ch, 15, false).format, "3 (Noise)");
    ch.format = SPU_FORMAT_PCM16;
    // The loop start counts 4-byte words, so 5 words are 20 bytes or 10 samples of 16 bits.
    ch.loopStart = 5;
    ch.repeatMode = 1;
    ch.sourceAddress = 0x02001234;
    EXPECT_EQ(SoundView_ChannelRow(ch, 0, false).format, "1 (PCM16)");
    EXPECT_EQ(SoundView_ChannelRow(ch, 0, false).loopStart, "samp #10");
    EXPECT_EQ(SoundView_ChannelRow(ch, 0, false).repeat, "1 (Loop Infinite)");
    EXPECT_EQ(SoundView_ChannelRow(ch, 0, false).source, "$2001234");
    // A stopped channel shows dashes and an empty bar.
    const SoundViewRow stopped = SoundView_ChannelRow(SpuChannel{}, 0, false);
    EXPECT_EQ(stopped.level, 0);
    for (const std::string* s :
         {&stopped.volume, &stopped.pan, &stopped.timer, &stopped.position, &stopped.format})
        EXPECT_EQ(*s, "---");
}

TEST(SoundViewText, CaptureAndMasterGroups) {
    SpuCaptureUnit c;
    // The control text is put together from the fields: active is bit 7 and add is bit 0, which
    // gives 0x81.
    c.add = 1;
    c.active = 1;
    c.destination = 0x02100000;
    EXPECT_EQ(SoundView_Capture(0, c).control, "81");
    EXPECT_EQ(SoundView_Capture(0, c).sourceName, "L-Mix");
    // With this set, the source is a channel and no longer the mixer. The unit number picks which
    // one, Ch3 for unit 1.
    c.channelSource = 1;
    c.pcm8 = 1;
    EXPECT_EQ(SoundView_Capture(1, c).sourceName, "Ch3");
    EXPECT_EQ(SoundView_Capture(1, c).formatName, "Pcm8");
    EXPECT_EQ(SoundView_Capture(1, c).destination, "02100000");
    SpuRegisterState s;
    s.masterVolume = 0x7F;
    s.leftSource = 3;
    s.rightSource = 0;
    s.bias = 0x200;
    // The control word and the state agree here: 0x837F has volume 0x7F in its low seven bits,
    // left source 3 in bits 8 and 9, and right source 0 in bits 10 and 11.
    const SoundViewMaster m = SoundView_Master(0x837F, s);
    EXPECT_EQ(m.control, "837F");
    EXPECT_EQ(m.volume, "7F");
    EXPECT_EQ(m.bias, "0200");
    EXPECT_EQ(m.leftName, "Ch1+3");
    EXPECT_EQ(m.rightName, "R-Mix");
}

class SoundViewTest : public ConsoleTest {};

TEST_F(SoundViewTest, WindowFollowsAChannelStartedByTheArm7AndHoldsTheMuteSwitches) {
    ToolTestApp();
    // The mute switches are global settings, so they are cleared in case something before this
    // test left one set.
    for (bool& m : coreSettings.spuChannelMuted)
        m = false;
    SoundViewWindow* w = SoundViewWindow::Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->RowText(2, SoundViewWindow::F_LABEL), "#02");
    EXPECT_EQ(w->RowText(2, SoundViewWindow::F_TIMER), "---");
    // Channel 2: volume 127, pan 100, PCM16 looping from 0x02001000, timer 0xFE00, started.
    Mmu_Write16_Arm7(0x04000500, 0x807F);
    // The registers of a channel are 16 bytes apart from 0x04000400, so those of channel 2 start
    // at 0x04000420.
    Mmu_Write32_Arm7(0x04000424, 0x02001000);
    Mmu_Write16_Arm7(0x04000428, 0xFE00);
    Mmu_Write16_Arm7(0x0400042A, 0);
    Mmu_Write32_Arm7(0x0400042C, 0x100);
    // Written last, because bit 31 starts the channel with the source, timer and length already in
    // place. Volume is in the low bits, pan from bit 16, the repeat mode from bit 27 and the
    // format from bit 29.
    Mmu_Write32_Arm7(0x04000420, 0x8000007F | (100u << 16) | (1u << 27) | (1u << 29));
    w->UpdateView(false); // as after a frame
    EXPECT_EQ(w->RowText(2, SoundViewWindow::F_VOLUME), "128");
    EXPECT_EQ(w->RowText(2, SoundViewWindow::F_PAN), "R36");
    EXPECT_EQ(w->RowText(2, SoundViewWindow::F_TIMER), "$FE00 (32728.5 Hz)");
    EXPECT_EQ(w->RowText(2, SoundViewWindow::F_FORMAT), "1 (PCM16)");
    EXPECT_EQ(w->RowText(2, SoundViewWindow::F_SOURCE), "$2001000");
    EXPECT_EQ(w->Level(2), 128);
    EXPECT_EQ(w->MasterText(0), "807F");
    // The second page, Analyze Cap and Unmute All.
    w->SwitchPage();
    // Rows are counted within the page, so row r now stands for channel 8 + r.
    EXPECT_EQ(w->FirstChannel(), 8);
    EXPECT_EQ(w->RowText(0, SoundViewWindow::F_LABEL), "#08");
    w->AnalyzeCapture();
    for (int r = 0; r < 8; r++)
        EXPECT_TRUE(w->MuteBox(r));
    // The settings change for channels of the hidden page too: 2 is muted, while 1, which can play
    // back a capture buffer, stays audible.
    EXPECT_FALSE(coreSettings.spuChannelMuted[1]);
    EXPECT_TRUE(coreSettings.spuChannelMuted[2]);
    EXPECT_TRUE(coreSettings.spuCaptureMutedChannels);
    w->UnmuteAll();
    for (int r = 0; r < 8; r++)
        EXPECT_FALSE(w->MuteBox(r));
    w->ClickMuteBox(3); // the user ticks channel 11
    EXPECT_TRUE(coreSettings.spuChannelMuted[11]);
    w->close();
    // The window pointer must not be used after this.
    FlushDeletes();
    EXPECT_EQ(SoundViewWindow::Current(), nullptr);
    // The settings and the sound unit outlive the window, so both are put back. Writing 0 to the
    // control register clears the start bit and stops channel 2.
    coreSettings.spuChannelMuted[11] = false;
    coreSettings.spuCaptureMutedChannels = false;
    Mmu_Write32_Arm7(0x04000420, 0);
}
