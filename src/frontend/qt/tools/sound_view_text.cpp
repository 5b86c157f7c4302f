/*
 * Turns copied sound registers into the strings, flags and bar level that the viewer's widgets
 * show. The row, master and capture functions fill a struct from the registers passed in and
 * return it by value, with number texts made by one small printf helper. Nothing is kept between
 * calls, so finding out what changed is left to the caller, which can compare the keys built at
 * the end.
 */
#include "frontend/qt/tools/sound_view_text.h"

#include <cstdarg>
#include <cstdio>

namespace {
// The attribute lets the compiler check arguments against the format. Output beyond 95 characters
// is cut, not overrun.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[96];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    return text;
}

std::string PanText(u8 pan) {
    if (pan == 0) return "L";
    if (pan == 64) return "C";
    if (pan == 127) return "R";
    // The number is the distance from the centre: 100 gives R36 and 10 gives L54.
    return pan > 64 ? Format("R%d", pan - 64) : Format("L%d", 64 - pan);
}

std::string FormatText(u8 format, int channel, u8 duty) {
    static const char* const NAMES[3] = {"PCM8", "PCM16", "IMA-ADPCM"};
    if (format < 3) return Format("%d (%s)", format, NAMES[format]);
    if (channel < 8) return Format("%d (PSG/Noise?)", format);
    // The duty as the mixer plays it: (duty + 1) eighths high.
    if (channel < 14) return Format("%d (%.1f%% Square)", format, (duty + 1) * 12.5);
    return Format("%d (Noise)", format);
}
} // namespace

SoundViewRow SoundView_ChannelRow(const SpuChannel& ch, int channel, bool rawVolume) {
    SoundViewRow r;
    if (!ch.status) {
        r.level = 0;
        r.volume = r.pan = r.hold = r.busy = r.repeat = r.format = r.source = r.loopStart = r.timer =
            r.position = "---";
        return r;
    }
    const u8 shift = SpuVolumeShiftTable[ch.dataShift & 3];
    // 127 counts as 128 so that full volume fills the bar and divides evenly: a shift of 1 gives
    // 64, and the raw text reads "127/2".
    r.level = (ch.volume == 127 ? 128 : ch.volume) >> shift;
    r.volume = rawVolume ? Format("%d/%d", ch.volume, 1 << shift) : Format("%d", r.level);
    r.pan = PanText(ch.pan);
    r.hold = Format("%d", ch.hold);
    r.busy = Format("%d", ch.status);
    static const char* const MODES[4] = {"Manual", "Loop Infinite", "One-Shot", "Prohibited"};
    r.repeat = Format("%d (%s)", ch.repeatMode, MODES[ch.repeatMode & 3]);
    r.format = FormatText(ch.format & 3, channel, ch.waveDuty & 7);
    r.source = Format("$%07X", ch.sourceAddress);
    r.loopStart = Format("samp #%d", (int)((u32)ch.loopStart << SpuFormatShiftTable[ch.format & 3]));
    // A 16-bit timer keeps the divisor between 1 and 65536, so it cannot be zero. $FE00 gives
    // 16756991 / 512 = 32728.5 Hz.
    r.timer = Format("$%04X (%.1f Hz)", ch.timer, 16756991.0 / (0x10000 - ch.timer));
    r.position = Format("samp #%d / #%d", ch.position, (int)ch.totalSamples);
    return r;
}

SoundViewMaster SoundView_Master(u16 control, const SpuRegisterState& s) {
    static const char* const LEFT[4] = {"L-Mix", "Ch1", "Ch3", "Ch1+3"};
    static const char* const RIGHT[4] = {"R-Mix", "Ch1", "Ch3", "Ch1+3"};
    SoundViewMaster m;
    m.enable = s.masterEnable != 0;
    m.ch1NoMix = s.channel1Held != 0;
    m.ch3NoMix = s.channel3Held != 0;
    m.control = Format("%04X", control);
    m.volume = Format("%02X", s.masterVolume);
    m.bias = Format("%04X", s.bias);
    m.left = Format("%01X", s.leftSource);
    m.leftName = LEFT[s.leftSource & 3];
    m.right = Format("%01X", s.rightSource);
    m.rightName = RIGHT[s.rightSource & 3];
    return m;
}

SoundViewCapture SoundView_Capture(int unit, const SpuCaptureUnit& c) {
    SoundViewCapture v;
    v.add = c.add != 0;
    v.source = c.channelSource != 0;
    v.oneShot = c.oneShot != 0;
    v.pcm8 = c.pcm8 != 0;
    v.active = c.start != 0;
    v.running = c.active != 0;
    // The control byte is rebuilt from the separate flags: running, pcm8 and oneShot together give
    // "8C".
    v.control = Format("%02X", (v.running ? 0x80 : 0) | (v.pcm8 ? 8 : 0) | (v.oneShot ? 4 : 0) |
                                   (v.source ? 2 : 0) | (v.add ? 1 : 0));
    v.sourceName = v.source ? (unit ? "Ch3" : "Ch2") : (unit ? "R-Mix" : "L-Mix");
    v.formatName = v.pcm8 ? "Pcm8" : "Pcm16";
    v.destination = Format("%08X", c.destination);
    v.length = Format("%08X", c.length);
    v.current = Format("%08X", c.writePointer);
    return v;
}

SoundViewChannelKey SoundView_Key(const SpuChannel& ch) {
    // The values are matched by position, so their order must follow the struct's declaration; two
    // swapped u8 fields would still compile.
    return {ch.volume, ch.dataShift,     ch.hold,  ch.pan,       ch.waveDuty,     ch.repeatMode, ch.format,
            ch.status, ch.sourceAddress, ch.timer, ch.loopStart, ch.totalSamples, ch.position};
}
