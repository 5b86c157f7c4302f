/*
 * Moves settings between the ini file, the running emulator and the plain value structs that the
 * dialogs show. A Read function fills such a struct from live settings, the ini file or both. A
 * Check function returns an empty FieldError when the values can be taken, or the offending field
 * with its message. An Apply function hands the values to the DialogHost and stores them in the
 * ini file, mostly pulling out-of-range choices to a legal value instead of refusing them.
 * EmulationDialog_Apply is the one that runs its own check first, so the other callers must check
 * before applying.
 */
#include "frontend/qt/dialogs/settings_logic.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/qt/ini_file.h"
#include "frontend/qt/ini_settings.h"
#include "system/console_settings.h"
#include "system/renderer.h"
#include "utils/files.h"
#include "utils/paths.h"

// The four entries match modes 0 to 3, the range SoundDialog_Apply accepts; its fallback, 2, is
// the Cosine entry. Reordering the list would change what a stored number means.
const char* const SPU_INTERPOLATION_NAMES[4] = {
    "None (harsh, most accurate to NDS)", "Linear (smooth, most sound detail loss)",
    "Cosine (balanced, smooth and accurate)", "Catmull-Rom (smooth and bright)"};
const char* const RENDERER_NAMES[4] = {"None", "OpenGL 3.2", "SoftRasterizer", "OpenGL Old"};
// Render3DDialog_Read and Render3DDialog_Apply replace a depth missing from this list with the
// default of GPU_BPP. The count 3 is written out at each IsListed call, so a longer list needs
// those calls changed too.
const int GPU_BPP_VALUES[3] = {15, 18, 24};
const int TEXTURE_SCALE_VALUES[3] = {1, 2, 4};
// Sixteen names for the colours 0 to 15 that FirmwareDialog_Apply clamps to.
const char* const FIRMWARE_COLOUR_NAMES[16] = {
    "Gray",       "Brown",     "Red",       "Pink", "Orange",    "Yellow",      "Lime Green", "Green",
    "Dark Green", "Sea Green", "Turquoise", "Blue", "Dark Blue", "Dark Purple", "Violet",     "Magenta"};
const char* const FIRMWARE_MONTH_NAMES[12] = {"January",   "Feburary", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};
const char* const FIRMWARE_LANGUAGE_NAMES[6] = {"Japanese", "English", "French",
                                                "German",   "Italian", "Spanish"};

namespace {

// A decimal number and nothing else; false for an empty text, letters or an overflow.
bool ParseDecimal(const std::string& text, s64& out) {
    // Nine digits at most keeps the result at or below 999999999, so the sum cannot overflow and
    // callers can narrow it to int. A sign is refused as well, because only digits pass the loop
    // below.
    if (text.empty() || text.size() > 9) return false;
    s64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Written only on success: after a refusal the caller's variable still holds what it had
    // before.
    out = v;
    return true;
}

// Strips spaces and tabs at both ends only. A text made of nothing else gives an empty string,
// which ParseDecimal and DialogFileRefusal then refuse.
std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        b--;
    return s.substr(a, b - a);
}

// 8-bit text into 16-bit units, each sign-extended from its byte (0x80-0xFF become 0xFF80-0xFFFF).
u8 StoreUnits(const std::string& text, u16* units, u32 max) {
    // The array behind units needs max + 1 elements, since the terminator goes after the last
    // copied unit. Longer text is cut without notice, and max has to fit in the u8 that is
    // returned.
    const u32 n = text.size() < max ? (u32)text.size() : max;
    // The cast to s8 makes the sign extension independent of whether plain char is signed: byte
    // 0xE9 is stored as 0xFFE9. FirmwareText drops the high byte again and gets 0xE9 back.
    for (u32 i = 0; i < n; i++)
        units[i] = (u16)(s16)(s8)text[i];
    units[n] = 0;
    return (u8)n;
}

bool IsListed(int value, const int* list, int n) {
    for (int i = 0; i < n; i++)
        if (list[i] == value) return true;
    return false;
}

// A value outside its list is written back as the default.
int ReadValidated3D(IniFile& ini, const IniInt& d) {
    // The raw number is compared with its corrected form; any difference means the stored value
    // was not acceptable. That is why the ini file cannot be const here: reading may repair it.
    const s64 v = ini.ReadInt(d.section, d.key, d.def);
    if (IniFile::Correct(d, v) == v) return (int)v;
    ini.Set(d, d.def);
    return (int)d.def;
}

} // namespace

// Reverses StoreUnits by keeping the low byte of each unit. It goes by length and not by the
// terminator, so a zero unit inside the length would be copied too.
std::string FirmwareText(const u16* units, u8 length) {
    std::string s;
    for (u32 i = 0; i < length; i++)
        s += (char)(u8)units[i];
    return s;
}

// Fills s from the ini file, cutting the nickname and message to their maximum lengths. Colour,
// birthday and language are only narrowed to a byte here, with no clamping as in
// FirmwareDialog_Apply.
void ReadFirmwareSettingsIni(const IniFile& ini, FirmwareUserSettings& s) {
    FirmwareUserSettings defaults;
    Firmware_DefaultUserSettings(&defaults);
    s.favouriteColour = (u8)ini.Get(Setting::FAVOURITE_COLOUR);
    s.birthdayMonth = (u8)ini.Get(Setting::BIRTHDAY_MONTH);
    s.birthdayDay = (u8)ini.Get(Setting::BIRTHDAY_DAY);
    s.language = (u8)ini.Get(Setting::FIRMWARE_LANGUAGE);
    std::string nick = ini.Get(Setting::NICKNAME);
    // An empty nickname is replaced by the default one, while an empty message is kept and gives a
    // length of 0.
    if (nick.empty()) nick = FirmwareText(defaults.nickname, defaults.nicknameLength);
    s.nicknameLength = StoreUnits(nick, s.nickname, FIRMWARE_NICKNAME_MAX);
    s.messageLength = StoreUnits(ini.Get(Setting::MESSAGE), s.message, FIRMWARE_MESSAGE_MAX);
    Firmware_ParseMacText(&s, ini.Get(Setting::MAC_ADDRESS).c_str());
}

void WriteFirmwareSettingsIni(IniFile& ini, const FirmwareUserSettings& s) {
    // Saving is held back while the seven values are set, so that the file is written once by the
    // Save at the end and not once per value.
    ini.SetAutoSave(false);
    ini.Set(Setting::FAVOURITE_COLOUR, s.favouriteColour);
    ini.Set(Setting::BIRTHDAY_MONTH, s.birthdayMonth);
    ini.Set(Setting::BIRTHDAY_DAY, s.birthdayDay);
    ini.Set(Setting::FIRMWARE_LANGUAGE, s.language);
    ini.Set(Setting::NICKNAME, FirmwareText(s.nickname, s.nicknameLength));
    ini.Set(Setting::MESSAGE, FirmwareText(s.message, s.messageLength));
    // Room for the 12 hexadecimal digits of the address and the terminating zero.
    char mac[13];
    Firmware_FormatMacText(&s, mac);
    ini.Set(Setting::MAC_ADDRESS, mac);
    ini.SetAutoSave(true);
    ini.Save();
}

namespace {
// Characters of a UTF-8 text, or -1 when one is beyond Latin-1 (or the text is not UTF-8).
int Latin1Length(const std::string& text) {
    // The loop header counts characters while the body moves i by bytes. "é" is the two bytes C3
    // A9, so it adds 1 to n and 2 to i; "€" starts with E2 and ends the count with -1.
    int n = 0;
    for (size_t i = 0; i < text.size(); n++) {
        const u8 c = (u8)text[i];
        if (c < 0x80) {
            // Lead bytes C2 and C3 cover exactly U+0080 to U+00FF. The length test comes before
            // the look at the following byte, so a text cut off after its lead byte gives -1
            // without reading past the end.
            i++;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() && ((u8)text[i + 1] & 0xC0) == 0x80) {
            i += 2;
        } else {
            return -1;
        }
    }
    return n;
}
} // namespace

// Returns the first problem found, in the order nickname, message, day, MAC address. Month and day
// are list positions counted from 0, not calendar numbers.
FieldError FirmwareDialog_Check(const std::string& nickname, const std::string& message, int month, int day,
                                const std::string& macText) {
    const int nick = Latin1Length(nickname);
    if (nick < 0 || nick > (int)FIRMWARE_NICKNAME_MAX)
        return {FIRMWARE_FIELD_NICKNAME, "The nickname takes at most 10 Latin characters"};
    const int text = Latin1Length(message);
    if (text < 0 || text > (int)FIRMWARE_MESSAGE_MAX)
        return {FIRMWARE_FIELD_MESSAGE, "The message takes at most 26 Latin characters"};
    // February has 29 days because no year is stored with the birthday.
    static const int DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Since day counts from 0, the 31st of April arrives as month 3 and day 30, and 30 >= 30
    // refuses it. A month outside 0 to 11 skips the test, which also keeps the table index in
    // range; FirmwareDialog_Apply clamps such a month later.
    if (month >= 0 && month < 12 && day >= DAYS[month])
        return {FIRMWARE_FIELD_DAY,
                "The birthday should be a day the month has (1.." + std::to_string(DAYS[month]) + ")"};
    bool hex = macText.size() == 12;
    // The cast matters because isxdigit is undefined for negative values, which a non-ASCII byte
    // can be where char is signed.
    for (const char c : macText)
        hex = hex && std::isxdigit((unsigned char)c);
    if (!hex) return {FIRMWARE_FIELD_MAC, "The MAC address should be 12 hexadecimal digits (0-9, A-F)"};
    return {};
}

// Takes list positions from 0 and stores month and day from 1: month 0 becomes 1, month 11 becomes
// 12, and -1, as from an empty selection, becomes 1. It changes s as well as the ini file, and
// does not repeat FirmwareDialog_Check.
void FirmwareDialog_Apply(IniFile& ini, FirmwareUserSettings& s, const std::string& nickname,
                          const std::string& message, int colour, int month, int day, int language,
                          const std::string& macText) {
    s.favouriteColour = (u8)(colour < 0 ? 0 : colour > 15 ? 15 : colour);
    s.birthdayMonth = (u8)(month < 0 ? 1 : month > 11 ? 12 : month + 1);
    s.birthdayDay = (u8)(day < 0 ? 1 : day > 30 ? 31 : day + 1);
    s.language = (u8)(language < 0 ? 0 : language > 5 ? 5 : language);
    // Only the first line counts. Without a newline find gives npos, and substr then keeps the
    // whole text. The message below is not cut this way and may hold several lines.
    std::string nick = nickname.substr(0, nickname.find('\n')).substr(0, FIRMWARE_NICKNAME_MAX);
    // A nickname that is empty, or starts with a newline, falls back to the default, the same rule
    // ReadFirmwareSettingsIni follows.
    if (nick.empty()) {
        FirmwareUserSettings defaults;
        Firmware_DefaultUserSettings(&defaults);
        nick = FirmwareText(defaults.nickname, defaults.nicknameLength);
    }
    s.nicknameLength = StoreUnits(nick, s.nickname, FIRMWARE_NICKNAME_MAX);
    s.messageLength = StoreUnits(message.substr(0, FIRMWARE_MESSAGE_MAX), s.message, FIRMWARE_MESSAGE_MAX);
    const std::string mac = macText.substr(0, macText.find('\n')).substr(0, 12);
    Firmware_ParseMacText(&s, mac.c_str());
    WriteFirmwareSettingsIni(ini, s);
}

// Works on a copy of the settings passed in, so any field not assigned below keeps the caller's
// value. The firmware user settings are read into the same copy.
CoreSettings ReadDialogSettingsIni(const IniFile& ini, CoreSettings c) {
    c.spuAdvancedCapture = ini.Get(Setting::SPU_ADVANCED);
    c.spuInterpolationMode = (int)ini.Get(Setting::SPU_INTERPOLATION);
    c.spuSyncMode = (int)ini.Get(Setting::SYNCH_MODE);
    c.spuSyncMethod = (int)ini.Get(Setting::SYNCH_METHOD);
    c.advancedTiming = ini.Get(Setting::ADVANCED_TIMING);
    c.gameHacks.enabled = ini.Get(Setting::GAME_HACKS);
    c.jitEnabled = ini.Get(Setting::CPU_MODE);
    c.jitBlockSize = CorrectJitBlockSize(ini.Get(Setting::JIT_SIZE));
    c.debugConsole = ini.Get(Setting::DEBUG_CONSOLE);
    c.ensataEmulation = ini.Get(Setting::ENSATA_EMULATION);
    c.useExtBios = ini.Get(Setting::USE_EXT_BIOS);
    // Read again at each reset, after scripts may have changed the working folder.
    c.arm9BiosPath = Path_MakeAbsolute(ini.Get(Setting::ARM9_BIOS_FILE));
    c.arm7BiosPath = Path_MakeAbsolute(ini.Get(Setting::ARM7_BIOS_FILE));
    c.swiFromBios = ini.Get(Setting::SWI_FROM_BIOS);
    c.patchSwi3 = ini.Get(Setting::PATCH_SWI3);
    c.useExtFirmware = ini.Get(Setting::USE_EXT_FIRMWARE);
    c.useExtFirmwareSettings = ini.Get(Setting::USE_EXT_FIRMWARE_SETTINGS);
    c.firmwarePath = Path_MakeAbsolute(ini.Get(Setting::FIRMWARE_FILE));
    c.bootFromFirmware = ini.Get(Setting::BOOT_FROM_FIRMWARE);
    ReadFirmwareSettingsIni(ini, c.firmwareUserSettings);
    return c;
}

// Output and buffer size come from the host and the volume from the caller; the rest comes from
// the core settings, not from the ini file.
SoundDialogValues SoundDialog_Read(DialogHost& host, const CoreSettings& core, int volume) {
    SoundDialogValues v;
    v.outputId = host.SoundOutputId();
    v.bufferText = std::to_string(host.SoundBufferSize());
    v.volume = volume;
    v.synchMode = core.spuSyncMode;
    v.synchMethod = core.spuSyncMethod;
    v.interpolation = core.spuInterpolationMode;
    v.advanced = core.spuAdvancedCapture;
    return v;
}

FieldError SoundDialog_Check(const SoundDialogValues& v) {
    s64 n;
    // The parse has to come first: n is set only when it succeeds, and the range tests rely on
    // that. " 4096 " passes because the blanks are trimmed, "4096 bytes" does not.
    if (!ParseDecimal(Trimmed(v.bufferText), n) || n < SOUND_BUFFER_MIN || n > SOUND_BUFFER_MAX)
        return {SOUND_FIELD_BUFFER, "The sound buffer size should be a number in range 1..99999"};
    return {};
}

// Expects values that SoundDialog_Check has accepted. If the buffer text did not parse, size would
// stay 0 and be stored.
void SoundDialog_Apply(DialogHost& host, const SoundDialogValues& v) {
    IniFile& ini = host.Ini();
    CoreSettings core = host.CoreSettingsNow();
    s64 size = 0;
    ParseDecimal(Trimmed(v.bufferText), size);
    ini.Set(Setting::SOUND_CORE, v.outputId);
    ini.Set(Setting::SOUND_BUFFER_SIZE, size);
    // The output is changed only when the device or the size differs, so pressing OK for another
    // setting leaves the running sound output alone.
    if (v.outputId != host.SoundOutputId() || size != host.SoundBufferSize())
        host.ChangeSoundOutput(v.outputId, (int)size);
    ini.Set(Setting::VOLUME, v.volume);
    host.SetVolume(v.volume);
    const int mode = v.synchMode == 0 ? 0 : 1;
    const int method = v.synchMethod < 0 || v.synchMethod > 2 ? 0 : v.synchMethod;
    ini.Set(Setting::SYNCH_MODE, mode);
    ini.Set(Setting::SYNCH_METHOD, method);
    // The copy in core was taken before these changes. Without the two assignments,
    // ApplyCoreSettings at the end would hand the old mode and method back to the host.
    core.spuSyncMode = mode;
    core.spuSyncMethod = method;
    host.SetSynchMode(mode, method);
    core.spuInterpolationMode = v.interpolation < 0 || v.interpolation > 3 ? 2 : v.interpolation;
    ini.Set(Setting::SPU_INTERPOLATION, core.spuInterpolationMode);
    core.spuAdvancedCapture = v.advanced;
    ini.Set(Setting::SPU_ADVANCED, v.advanced);
    host.ApplyCoreSettings(core);
}

WifiDialogValues WifiDialog_Read(const IniFile& ini, u32 level, int adapter) {
    WifiDialogValues v;
    v.enabled = level != 0;
    // While wireless is on, the running level decides: 0xFFFF means compatibility and any other
    // nonzero level does not. Level 0 says nothing about it, so the remembered choice comes from
    // the ini file.
    v.compatibility = level != 0 ? level == 0xFFFF : ini.Get(Setting::WIFI_COMPATIBILITY);
    v.adapter = adapter;
    return v;
}

void WifiDialog_Apply(DialogHost& host, const WifiDialogValues& v) {
    // The question is asked before anything changes, and only with a game loaded. The reset itself
    // waits until the end, when the new settings are in place.
    const bool reset = host.RomLoaded() && host.AskResetNow();
    // These levels match what WifiDialog_Read tests: 0 reads back as off, 0xFFFF as on with
    // compatibility, and 10000 as on without it.
    const u32 level = !v.enabled ? 0 : v.compatibility ? 0xFFFF : 10000;
    IniFile& ini = host.Ini();
    ini.Set(Setting::WIFI_ENABLED, v.enabled);
    ini.Set(Setting::WIFI_COMPATIBILITY, v.compatibility);
    host.SetWifi(level, v.adapter < 0 ? 0 : v.adapter);
    ini.Set(Setting::WIFI_BRIDGE_ADAPTER, v.adapter < 0 ? 0 : v.adapter);
    if (reset) host.ResetSystem();
}

MicDialogValues MicDialog_Read(const IniFile& ini) {
    MicDialogValues v;
    v.mode = (u32)ini.Get(Setting::MIC_MODE);
    v.sampleFile = ini.Get(Setting::MIC_SAMPLE_FILE);
    return v;
}

FieldError MicDialog_Check(const MicDialogValues& v) {
    // Only mode 1 needs the sample file; in the other modes a missing or wrong path is accepted
    // and still stored by MicDialog_Apply.
    if (v.mode != 1) return {};
    const std::string why = DialogFileRefusal(v.sampleFile);
    if (!why.empty())
        return {MIC_FIELD_SAMPLE_FILE,
                "The microphone samples should be a WAV file that can be read (" + why + ")"};
    return {};
}

void MicDialog_Apply(DialogHost& host, const MicDialogValues& v) {
    IniFile& ini = host.Ini();
    const std::string file = v.sampleFile.substr(0, 255);
    ini.Set(Setting::MIC_MODE, v.mode);
    ini.Set(Setting::MIC_SAMPLE_FILE, file);
    host.ApplyMicrophone(v.mode, file);
}

// Shows the settings in use, not the ini values, so the paths appear in whatever form the core
// settings hold them.
EmulationDialogValues EmulationDialog_Read(const CoreSettings& c) {
    EmulationDialogValues v;
    v.advancedTiming = c.advancedTiming;
    v.gameHacks = c.gameHacks.enabled;
    v.jit = c.jitEnabled;
    v.jitSizeText = std::to_string(c.jitBlockSize);
    v.debugConsole = c.debugConsole;
    v.ensata = c.ensataEmulation;
    v.useExtBios = c.useExtBios;
    v.arm9Bios = c.arm9BiosPath;
    v.arm7Bios = c.arm7BiosPath;
    v.swiFromBios = c.swiFromBios;
    v.patchSwi3 = c.patchSwi3;
    v.useExtFirmware = c.useExtFirmware;
    v.firmwareFile = c.firmwarePath;
    v.bootFromFirmware = c.bootFromFirmware;
    v.useExtFirmwareSettings = c.useExtFirmwareSettings;
    return v;
}

// Tests a file by opening and closing it, and returns the reason it was refused, or an empty text
// when it opened. The path is trimmed only for the empty test; the open uses it exactly as given.
std::string DialogFileRefusal(const std::string& path) {
    if (Trimmed(path).empty()) return "no file is named";
    std::string why;
    FILE* f = OpenRegularFile(path, FILE_READ_DEFAULT_MAX, why);
    if (!f) return why.empty() ? "it cannot be read" : why;
    std::fclose(f);
    return {};
}

FieldError EmulationDialog_Check(const EmulationDialogValues& v) {
    s64 n;
    // The size is checked only with the JIT on, so a bad number left in an unused field does not
    // block OK.
    if (v.jit && (!ParseDecimal(Trimmed(v.jitSizeText), n) || n < 1 || n > 100))
        return {EMULATION_FIELD_JIT_SIZE, "JIT block size should be in range 1..100\nTry again"};
    // Each row ties a path to the option that uses it. The path member is a reference into v, so
    // the table is valid only while v lives. Rows are tried in order, and the first unreadable
    // file that is in use is reported.
    const struct {
        bool used;
        const std::string& path;
        int field;
        const char* what;
    } files[] = {{v.useExtBios, v.arm9Bios, EMULATION_FIELD_ARM9_BIOS, "ARM9 BIOS image"},
                 {v.useExtBios, v.arm7Bios, EMULATION_FIELD_ARM7_BIOS, "ARM7 BIOS image"},
                 {v.useExtFirmware, v.firmwareFile, EMULATION_FIELD_FIRMWARE, "firmware image"}};
    for (const auto& f : files) {
        if (!f.used) continue;
        const std::string why = DialogFileRefusal(f.path);
        if (!why.empty())
            return {f.field,
                    std::string("The ") + f.what + " should be a file that can be read (" + why + ")"};
    }
    return {};
}

FieldError EmulationDialog_Apply(DialogHost& host, const EmulationDialogValues& v) {
    // A refusal returns here, before the reset question and before any setting is touched.
    if (FieldError e = EmulationDialog_Check(v)) return e;
    const bool reset = host.RomLoaded() && host.AskResetNow();
    // Has to come before CoreSettingsNow, so that the copy taken next already holds whatever this
    // puts back. In the other order, ApplyCoreSettings would overwrite it.
    host.RestoreMovieSettings();
    CoreSettings c = host.CoreSettingsNow();
    c.advancedTiming = v.advancedTiming;
    c.gameHacks.enabled = v.gameHacks;
    c.jitEnabled = v.jit;
    // With the JIT off, the block size is left alone both here and in the ini file, so the earlier
    // size is still there when the JIT is turned on again. The starting 12 is replaced, since the
    // check above has already parsed this text.
    if (v.jit) {
        s64 n = 12;
        ParseDecimal(Trimmed(v.jitSizeText), n);
        c.jitBlockSize = (u32)n;
    }
    c.debugConsole = v.debugConsole;
    c.ensataEmulation = v.ensata;
    c.useExtBios = v.useExtBios;
    // The cut to 255 bytes applies to the entered text; the absolute path made from it may be
    // longer. The same value goes to the ini file and to the core.
    c.arm9BiosPath = Path_MakeAbsolute(v.arm9Bios.substr(0, 255));
    c.arm7BiosPath = Path_MakeAbsolute(v.arm7Bios.substr(0, 255));
    c.swiFromBios = v.swiFromBios;
    c.patchSwi3 = v.patchSwi3;
    c.useExtFirmware = v.useExtFirmware;
    c.firmwarePath = Path_MakeAbsolute(v.firmwareFile.substr(0, 255));
    c.bootFromFirmware = v.bootFromFirmware;
    c.useExtFirmwareSettings = v.useExtFirmwareSettings;
    IniFile& ini = host.Ini();
    ini.SetAutoSave(false);
    if (v.jit) ini.Set(Setting::JIT_SIZE, c.jitBlockSize);
    ini.Set(Setting::DEBUG_CONSOLE, c.debugConsole);
    ini.Set(Setting::ENSATA_EMULATION, c.ensataEmulation);
    ini.Set(Setting::ADVANCED_TIMING, c.advancedTiming);
    ini.Set(Setting::GAME_HACKS, c.gameHacks.enabled);
    ini.Set(Setting::USE_EXT_BIOS, c.useExtBios);
    ini.Set(Setting::ARM9_BIOS_FILE, c.arm9BiosPath);
    ini.Set(Setting::ARM7_BIOS_FILE, c.arm7BiosPath);
    ini.Set(Setting::SWI_FROM_BIOS, c.swiFromBios);
    ini.Set(Setting::PATCH_SWI3, c.patchSwi3);
    ini.Set(Setting::USE_EXT_FIRMWARE, c.useExtFirmware);
    ini.Set(Setting::FIRMWARE_FILE, c.firmwarePath);
    ini.Set(Setting::BOOT_FROM_FIRMWARE, c.bootFromFirmware);
    ini.Set(Setting::USE_EXT_FIRMWARE_SETTINGS, c.useExtFirmwareSettings);
    ini.Set(Setting::CPU_MODE, c.jitEnabled);
    ini.SetAutoSave(true);
    ini.Save();
    // The core gets the settings before the reset, so the restarted game begins with them.
    host.ApplyCoreSettings(c);
    if (reset) host.ResetSystem();
    return {};
}

// Fills both the general and the OpenGL settings. The ini file may be written too: scaling factor,
// sample count and colour depth are set back to their defaults when the stored value is not
// acceptable.
void ReadRender3DSettingsIni(IniFile& ini, Render3DSettings& r, GLRenderSettings& gl) {
    r.highResolutionInterpolateColor = ini.Get(Setting::HIGH_RESOLUTION_INTERPOLATE_COLOR);
    r.edgeMark = ini.Get(Setting::EDGE_MARK);
    r.fog = ini.Get(Setting::FOG);
    r.texture = ini.Get(Setting::TEXTURE);
    r.lineHack = ini.Get(Setting::LINE_HACK);
    r.txtHack = ini.Get(Setting::TXT_HACK);
    r.textureDeposterize = ini.Get(Setting::TEXTURE_DEPOSTERIZE);
    r.textureSmooth = ini.Get(Setting::TEXTURE_SMOOTH);
    r.textureScalingFactor = (u32)ReadValidated3D(ini, Setting::TEXTURE_SCALING_FACTOR);
    gl.multisampleSize = (u32)ReadValidated3D(ini, Setting::MULTISAMPLE_SIZE);
    gl.enableShadowPolygon = ini.Get(Setting::SHADOW_POLYGON);
    gl.enableSpecialZeroAlphaBlending = ini.Get(Setting::SPECIAL_ZERO_ALPHA);
    gl.enableNDSDepthCalculation = ini.Get(Setting::NDS_DEPTH);
    gl.enableDepthLEqualPolygonFacing = ini.Get(Setting::DEPTH_LEQUAL);
    // Called only for its repair of the ini file. The result is dropped because neither struct
    // receives the depth here; Render3DDialog_Read fetches it from the ini file.
    ReadValidated3D(ini, Setting::GPU_BPP);
}

// Combines three sources: the general options come from r, the OpenGL options and colour depth
// from the ini file, and the renderer and prescale from the caller. Values that fit no list entry
// are replaced so that the dialog has something to select.
Render3DDialogValues Render3DDialog_Read(const IniFile& ini, const Render3DSettings& r, int renderer,
                                         int prescale) {
    Render3DDialogValues v;
    v.renderer = renderer;
    v.highResolutionInterpolateColor = r.highResolutionInterpolateColor;
    v.txtHack = r.txtHack;
    v.lineHack = r.lineHack;
    v.prescale = prescale < 1 ? 1 : prescale > 16 ? 16 : prescale;
    v.gpuBpp = (int)ini.Get(Setting::GPU_BPP);
    if (!IsListed(v.gpuBpp, GPU_BPP_VALUES, 3)) v.gpuBpp = (int)Setting::GPU_BPP.def;
    v.textureScale = (int)r.textureScalingFactor;
    if (!IsListed(v.textureScale, TEXTURE_SCALE_VALUES, 3)) v.textureScale = 1;
    v.textureDeposterize = r.textureDeposterize;
    v.edgeMark = r.edgeMark;
    v.fog = r.fog;
    v.texture = r.texture;
    v.multisample = (int)ini.Get(Setting::MULTISAMPLE_SIZE);
    v.textureSmooth = r.textureSmooth;
    v.shadowPolygon = ini.Get(Setting::SHADOW_POLYGON);
    v.specialZeroAlpha = ini.Get(Setting::SPECIAL_ZERO_ALPHA);
    v.ndsDepth = ini.Get(Setting::NDS_DEPTH);
    v.depthLEqual = ini.Get(Setting::DEPTH_LEQUAL);
    return v;
}

// The stored number differs from the list position for "None": -1 stands for it, while a stored 0
// gives the software renderer. 1 to 3 are returned unchanged, and anything else, such as 7, also
// gives the software renderer.
int Render3D_ConfiguredIndex(const IniFile& ini) {
    const s64 index = ini.Get(Setting::RENDERER);
    if (index == -1) return RENDERER3D_NONE;
    if (index <= 0 || index > 3) return RENDERER3D_SOFT;
    return (int)index;
}

// Offers 0 and then the powers of two up to the limit, never above 32. A largest of 8 gives 0, 2,
// 4, 8; a largest of 0 or 1 gives only 0.
std::vector<int> Render3DDialog_MultisampleChoices(int largest) {
    std::vector<int> list{0};
    for (int n = 2; n <= largest && n <= 32; n *= 2)
        list.push_back(n);
    return list;
}

// Lowers a sample count the machine cannot reach to the highest power of two it can, and stores
// that. Configured 16 with a largest of 8 becomes 8; with a largest of 0 it becomes 0. A count
// within the limit is returned as it is, and the ini file stays untouched.
int Render3DDialog_LimitMultisample(IniFile& ini, int configured, int largest) {
    if (configured <= largest) return configured;
    int lowered = 0;
    for (int n = 2; n <= largest && n <= 32; n *= 2)
        lowered = n;
    ini.Set(Setting::MULTISAMPLE_SIZE, lowered);
    return lowered;
}

void Render3DDialog_Apply(DialogHost& host, const Render3DDialogValues& v) {
    // Starts from the current settings, so any field the dialog does not offer keeps its value.
    // The OpenGL settings below are treated the same way.
    Render3DSettings r = host.Render3DSettingsNow();
    r.highResolutionInterpolateColor = v.highResolutionInterpolateColor;
    r.txtHack = v.txtHack;
    r.lineHack = v.lineHack;
    r.textureDeposterize = v.textureDeposterize;
    r.edgeMark = v.edgeMark;
    r.fog = v.fog;
    r.texture = v.texture;
    r.textureSmooth = v.textureSmooth;
    r.textureScalingFactor = IsListed(v.textureScale, TEXTURE_SCALE_VALUES, 3) ? (u32)v.textureScale : 1;
    host.ApplyRender3DSettings(r);
    // The OpenGL renderer takes these at its next frame.
    GLRenderSettings gl = host.OpenGLSettingsNow();
    gl.multisampleSize = v.multisample > 0 ? (u32)v.multisample : 0;
    gl.enableShadowPolygon = v.shadowPolygon;
    gl.enableSpecialZeroAlphaBlending = v.specialZeroAlpha;
    gl.enableNDSDepthCalculation = v.ndsDepth;
    gl.enableDepthLEqualPolygonFacing = v.depthLEqual;
    host.ApplyOpenGLSettings(gl);
    const int prescale = v.prescale < 1 ? 1 : v.prescale > 16 ? 16 : v.prescale;
    host.RequestFramebufferScale(prescale);
    // An index outside 0 to 3 becomes 2, the SoftRasterizer entry of RENDERER_NAMES. The choice is
    // only passed to the host; it is not among the ini values set below.
    host.RequestRenderer(v.renderer < 0 || v.renderer > 3 ? 2 : v.renderer);
    const int bpp = IsListed(v.gpuBpp, GPU_BPP_VALUES, 3) ? v.gpuBpp : (int)Setting::GPU_BPP.def;
    host.ApplyColourDepth(bpp);
    IniFile& ini = host.Ini();
    // The values that were corrected above, such as prescale and bpp, are stored in their
    // corrected form, and the whole group is saved once.
    ini.SetAutoSave(false);
    ini.Set(Setting::HIGH_RESOLUTION_INTERPOLATE_COLOR, r.highResolutionInterpolateColor);
    ini.Set(Setting::TXT_HACK, r.txtHack);
    ini.Set(Setting::LINE_HACK, r.lineHack);
    ini.Set(Setting::PRESCALE_HD, prescale);
    ini.Set(Setting::GPU_BPP, bpp);
    ini.Set(Setting::TEXTURE_SCALING_FACTOR, r.textureScalingFactor);
    ini.Set(Setting::TEXTURE_DEPOSTERIZE, r.textureDeposterize);
    ini.Set(Setting::EDGE_MARK, r.edgeMark);
    ini.Set(Setting::FOG, r.fog);
    ini.Set(Setting::TEXTURE, r.texture);
    ini.Set(Setting::MULTISAMPLE_SIZE, v.multisample);
    ini.Set(Setting::TEXTURE_SMOOTH, r.textureSmooth);
    ini.Set(Setting::SHADOW_POLYGON, v.shadowPolygon);
    ini.Set(Setting::SPECIAL_ZERO_ALPHA, v.specialZeroAlpha);
    ini.Set(Setting::NDS_DEPTH, v.ndsDepth);
    ini.Set(Setting::DEPTH_LEQUAL, v.depthLEqual);
    ini.SetAutoSave(true);
    ini.Save();
}

int HudFontDialog_Read(const IniFile& ini) {
    return (int)ini.Get(Setting::HUD_FONT);
}

void HudFontDialog_Apply(DialogHost& host, int index) {
    // The accepted positions are 0 to 33, so a list with more fonts needs this limit raised.
    if (index < 0 || index > 33) return; // nothing selected: the font stays
    host.SetHudFont(index);
    host.Ini().Set(Setting::HUD_FONT, index);
}
