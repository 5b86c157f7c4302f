#pragma once
// The sound channel viewer's texts, from a copy of the sound unit's registers: one row per
// channel, the master control and the two capture units. Free of widgets.
#include <string>

#include "inspect/sound_view.h"

struct SoundViewRow {
    int level; // volume bar, 0-128
    std::string volume, pan, hold, busy, repeat, format, source, loopStart, timer, position;
};
// rawVolume: "volume/divisor" instead of the level.
SoundViewRow SoundView_ChannelRow(const SpuChannel& ch, int channel, bool rawVolume);

struct SoundViewMaster {
    bool enable, ch1NoMix, ch3NoMix;
    std::string control, volume, bias, left, leftName, right, rightName;
};
SoundViewMaster SoundView_Master(u16 control, const SpuRegisterState& s);

struct SoundViewCapture {
    bool add, source, oneShot, pcm8, active, running;
    std::string control, sourceName, formatName, destination, length, current;
};
SoundViewCapture SoundView_Capture(int unit, const SpuCaptureUnit& c);

// What a row shows of a channel, compared from frame to frame so that only changed rows are
// rewritten.
struct SoundViewChannelKey {
    u8 volume, dataShift, hold, pan, waveDuty, repeatMode, format, status;
    u32 sourceAddress;
    u16 timer, loopStart;
    u32 totalSamples;
    s32 position;
    bool operator==(const SoundViewChannelKey&) const = default;
};
SoundViewChannelKey SoundView_Key(const SpuChannel& ch);
