#include "frontend/qt/dialogs/settings_logic.h"

#include <cstdlib>
#include <cstring>

#include "firmware/user_settings.h"
#include "frontend/qt/ini_file.h"
#include "opengl/gl_renderer.h"

const char* const SPU_INTERPOLATION_NAMES[4] = {
    "None (harsh, most accurate to NDS)", "Linear (smooth, most sound detail loss)",
    "Cosine (balanced, smooth and accurate)", "Catmull-Rom (smooth and bright)"};
const char* const RENDERER_NAMES[4] = {"None", "OpenGL 3.2", "SoftRasterizer", "OpenGL Old"};
const int GPU_BPP_VALUES[3] = {15, 18, 24};
const int TEXTURE_SCALE_VALUES[3] = {1, 2, 4};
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
    if (text.empty() || text.size() > 9) return false;
    s64 v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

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
    const u32 n = text.size() < max ? (u32)text.size() : max;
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

int ReadValidated3D(IniFile& ini, const char* key, int def, const int* list, int n) {
    const s64 v = ini.ReadInt("3D", key, def);
    if (IsListed((int)v, list, n) && v == (int)v) return (int)v;
    ini.WriteInt("3D", key, def);
    return def;
}

} // namespace

std::string FirmwareText(const u16* units, u8 length) {
    std::string s;
    for (u32 i = 0; i < length; i++)
        s += (char)(u8)units[i];
    return s;
}

void ReadFirmwareSettingsIni(const IniFile& ini, FirmwareUserSettings& s) {
    FirmwareUserSettings defaults;
    Firmware_DefaultUserSettings(&defaults);
    s.favouriteColour = (u8)ini.ReadInt("Firmware", "favColor", 10);
    s.birthdayMonth = (u8)ini.ReadInt("Firmware", "bMonth", 7);
    s.birthdayDay = (u8)ini.ReadInt("Firmware", "bDay", 15);
    s.language = (u8)ini.ReadInt("Firmware", "Language", 1);
    // Out-of-range values from a hand-edited file would reach the firmware image as they are.
    if (s.favouriteColour > 15) s.favouriteColour = 10;
    if (s.birthdayMonth < 1 || s.birthdayMonth > 12) s.birthdayMonth = 7;
    if (s.birthdayDay < 1 || s.birthdayDay > 31) s.birthdayDay = 15;
    if (s.language > 5) s.language = 1;
    std::string nick =
        ini.ReadString("Firmware", "nickName", FirmwareText(defaults.nickname, defaults.nicknameLength));
    if (nick.empty()) nick = FirmwareText(defaults.nickname, defaults.nicknameLength);
    s.nicknameLength = StoreUnits(nick, s.nickname, FIRMWARE_NICKNAME_MAX);
    s.messageLength = StoreUnits(ini.ReadString("Firmware", "Message", "VexLora makes you happy!"), s.message,
                                 FIRMWARE_MESSAGE_MAX);
    Firmware_ParseMacText(&s, ini.ReadString("Firmware", "macAddress", "0009BF123456").substr(0, 12).c_str());
}

void WriteFirmwareSettingsIni(IniFile& ini, const FirmwareUserSettings& s) {
    ini.SetAutoSave(false);
    ini.WriteInt("Firmware", "favColor", s.favouriteColour);
    ini.WriteInt("Firmware", "bMonth", s.birthdayMonth);
    ini.WriteInt("Firmware", "bDay", s.birthdayDay);
    ini.WriteInt("Firmware", "Language", s.language);
    ini.WriteString("Firmware", "nickName", FirmwareText(s.nickname, s.nicknameLength));
    ini.WriteString("Firmware", "Message", FirmwareText(s.message, s.messageLength));
    char mac[13];
    Firmware_FormatMacText(&s, mac);
    ini.WriteString("Firmware", "macAddress", mac);
    ini.SetAutoSave(true);
    ini.Save();
}

void FirmwareDialog_Apply(IniFile& ini, FirmwareUserSettings& s, const std::string& nickname,
                          const std::string& message, int colour, int month, int day, int language,
                          const std::string& macText) {
    s.favouriteColour = (u8)(colour < 0 ? 0 : colour > 15 ? 15 : colour);
    s.birthdayMonth = (u8)(month < 0 ? 1 : month > 11 ? 12 : month + 1);
    s.birthdayDay = (u8)(day < 0 ? 1 : day > 30 ? 31 : day + 1);
    s.language = (u8)(language < 0 ? 0 : language > 5 ? 5 : language);
    std::string nick = nickname.substr(0, nickname.find('\n')).substr(0, FIRMWARE_NICKNAME_MAX);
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

void ReadDialogSettingsIni(const IniFile& ini, CoreSettings& c) {
    c.spuAdvancedCapture = ini.ReadBool("Sound", "SpuAdvanced", true);
    const s64 interpolation = ini.ReadInt("Sound", "SPUInterpolation", 2);
    c.spuInterpolationMode = interpolation >= 0 && interpolation <= 3 ? (int)interpolation : 2;
    c.advancedTiming = ini.ReadBool("Emulation", "AdvancedTiming", true);
    c.gameHacks.enabled = ini.ReadBool("Emulation", "GameHacks", true);
    c.jitEnabled = ini.ReadBool("Emulation", "CPUmode", false);
    c.jitBlockSize = CorrectJitBlockSize(ini.ReadInt("Emulation", "JitSize", 12));
    c.debugConsole = ini.ReadBool("Emulation", "DebugConsole", false);
    c.ensataEmulation = ini.ReadBool("Emulation", "EnsataEmulation", false);
    c.useExtBios = ini.ReadBool("BIOS", "UseExtBIOS", false);
    c.arm9BiosPath = ini.ReadString("BIOS", "ARM9BIOSFile", "bios9.bin").substr(0, 255);
    c.arm7BiosPath = ini.ReadString("BIOS", "ARM7BIOSFile", "bios7.bin").substr(0, 255);
    c.swiFromBios = ini.ReadBool("BIOS", "SWIFromBIOS", false);
    c.patchSwi3 = ini.ReadBool("BIOS", "PatchSWI3", false);
    c.useExtFirmware = ini.ReadBool("Firmware", "UseExtFirmware", false);
    c.useExtFirmwareSettings = ini.ReadBool("Firmware", "UseExtFirmwareSettings", false);
    c.firmwarePath = ini.ReadString("Firmware", "FirmwareFile", "firmware.bin").substr(0, 255);
    c.bootFromFirmware = ini.ReadBool("Firmware", "BootFromFirmware", false);
    ReadFirmwareSettingsIni(ini, c.firmwareUserSettings);
}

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
    if (!ParseDecimal(Trimmed(v.bufferText), n) || n < SOUND_BUFFER_MIN || n > SOUND_BUFFER_MAX)
        return {SOUND_FIELD_BUFFER, "The sound buffer size should be a number in range 1..99999"};
    return {};
}

void SoundDialog_Apply(DialogHost& host, const SoundDialogValues& v, CoreSettings& core) {
    IniFile& ini = host.Ini();
    s64 size = 0;
    ParseDecimal(Trimmed(v.bufferText), size);
    ini.WriteInt("Sound", "SoundCore2", v.outputId);
    ini.WriteInt("Sound", "SoundBufferSize2", size);
    if (v.outputId != host.SoundOutputId() || size != host.SoundBufferSize())
        host.ChangeSoundOutput(v.outputId, (int)size);
    ini.WriteInt("Sound", "Volume", v.volume);
    host.SetVolume(v.volume);
    const int mode = v.synchMode == 0 ? 0 : 1;
    const int method = v.synchMethod < 0 || v.synchMethod > 2 ? 0 : v.synchMethod;
    ini.WriteInt("Sound", "SynchMode", mode);
    ini.WriteInt("Sound", "SynchMethod", method);
    core.spuSyncMode = mode;
    core.spuSyncMethod = method;
    host.SetSynchMode(mode, method);
    core.spuInterpolationMode = v.interpolation < 0 || v.interpolation > 3 ? 2 : v.interpolation;
    ini.WriteInt("Sound", "SPUInterpolation", core.spuInterpolationMode);
    core.spuAdvancedCapture = v.advanced;
    ini.WriteBool("Sound", "SpuAdvanced", v.advanced);
}

WifiDialogValues WifiDialog_Read(const IniFile& ini, u32 level, int adapter) {
    WifiDialogValues v;
    v.enabled = level != 0;
    v.compatibility = level != 0 ? level == 0xFFFF : ini.ReadBool("Wifi", "Compatibility Mode", false);
    v.adapter = adapter;
    return v;
}

void WifiDialog_Apply(DialogHost& host, const WifiDialogValues& v) {
    const bool reset = host.RomLoaded() && host.AskResetNow();
    const u32 level = !v.enabled ? 0 : v.compatibility ? 0xFFFF : 10000;
    IniFile& ini = host.Ini();
    ini.WriteBool("Wifi", "Enabled", v.enabled);
    ini.WriteBool("Wifi", "Compatibility Mode", v.compatibility);
    host.SetWifi(level, v.adapter < 0 ? 0 : v.adapter);
    ini.WriteInt("Wifi", "BridgeAdapter", v.adapter < 0 ? 0 : v.adapter);
    if (reset) host.ResetSystem();
}

MicDialogValues MicDialog_Read(const IniFile& ini) {
    MicDialogValues v;
    const s64 mode = ini.ReadInt("MicSettings", "MicMode", 0);
    v.mode = mode >= 0 && mode <= 3 ? (u32)mode : 0;
    v.sampleFile = ini.ReadString("MicSettings", "MicSampleFile", "micsample.raw").substr(0, 259);
    return v;
}

void MicDialog_Apply(DialogHost& host, const MicDialogValues& v) {
    IniFile& ini = host.Ini();
    const std::string file = v.sampleFile.substr(0, 255);
    ini.WriteInt("MicSettings", "MicMode", v.mode);
    ini.WriteString("MicSettings", "MicSampleFile", file);
    host.ApplyMicrophone(v.mode, file);
}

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

FieldError EmulationDialog_Check(const EmulationDialogValues& v) {
    if (!v.jit) return {};
    s64 n;
    if (!ParseDecimal(Trimmed(v.jitSizeText), n) || n < 1 || n > 100)
        return {EMULATION_FIELD_JIT_SIZE, "JIT block size should be in range 1..100\nTry again"};
    return {};
}

FieldError EmulationDialog_Apply(DialogHost& host, const EmulationDialogValues& v, CoreSettings& c) {
    if (FieldError e = EmulationDialog_Check(v)) return e;
    const bool reset = host.RomLoaded() && host.AskResetNow();
    host.RestoreMovieSettings();
    c.advancedTiming = v.advancedTiming;
    c.gameHacks.enabled = v.gameHacks;
    c.jitEnabled = v.jit;
    if (v.jit) {
        s64 n = 12;
        ParseDecimal(Trimmed(v.jitSizeText), n);
        c.jitBlockSize = (u32)n;
    }
    c.debugConsole = v.debugConsole;
    c.ensataEmulation = v.ensata;
    c.useExtBios = v.useExtBios;
    c.arm9BiosPath = v.arm9Bios.substr(0, 255);
    c.arm7BiosPath = v.arm7Bios.substr(0, 255);
    c.swiFromBios = v.swiFromBios;
    c.patchSwi3 = v.patchSwi3;
    c.useExtFirmware = v.useExtFirmware;
    c.firmwarePath = v.firmwareFile.substr(0, 255);
    c.bootFromFirmware = v.bootFromFirmware;
    c.useExtFirmwareSettings = v.useExtFirmwareSettings;
    IniFile& ini = host.Ini();
    ini.SetAutoSave(false);
    if (v.jit) ini.WriteInt("Emulation", "JitSize", c.jitBlockSize);
    ini.WriteBool("Emulation", "DebugConsole", c.debugConsole);
    ini.WriteBool("Emulation", "EnsataEmulation", c.ensataEmulation);
    ini.WriteBool("Emulation", "AdvancedTiming", c.advancedTiming);
    ini.WriteBool("Emulation", "GameHacks", c.gameHacks.enabled);
    ini.WriteBool("BIOS", "UseExtBIOS", c.useExtBios);
    ini.WriteString("BIOS", "ARM9BIOSFile", c.arm9BiosPath);
    ini.WriteString("BIOS", "ARM7BIOSFile", c.arm7BiosPath);
    ini.WriteBool("BIOS", "SWIFromBIOS", c.swiFromBios);
    ini.WriteBool("BIOS", "PatchSWI3", c.patchSwi3);
    ini.WriteBool("Firmware", "UseExtFirmware", c.useExtFirmware);
    ini.WriteString("Firmware", "FirmwareFile", c.firmwarePath);
    ini.WriteBool("Firmware", "BootFromFirmware", c.bootFromFirmware);
    ini.WriteBool("Firmware", "UseExtFirmwareSettings", c.useExtFirmwareSettings);
    ini.WriteBool("Emulation", "CPUmode", c.jitEnabled);
    ini.SetAutoSave(true);
    ini.Save();
    if (reset) host.ResetSystem();
    return {};
}

void ReadRender3DSettingsIni(IniFile& ini, Render3DSettings& r) {
    r.highResolutionInterpolateColor = ini.ReadBool("3D", "HighResolutionInterpolateColor", true);
    r.edgeMark = ini.ReadBool("3D", "EnableEdgeMark", true);
    r.fog = ini.ReadBool("3D", "EnableFog", true);
    r.texture = ini.ReadBool("3D", "EnableTexture", true);
    r.lineHack = ini.ReadBool("3D", "EnableLineHack", true);
    r.txtHack = ini.ReadBool("3D", "EnableTXTHack", false);
    r.textureDeposterize = ini.ReadBool("3D", "TextureDeposterize", false);
    r.textureSmooth = ini.ReadBool("3D", "TextureSmooth", false);
    r.textureScalingFactor = (u32)ReadValidated3D(ini, "TextureScalingFactor", 1, TEXTURE_SCALE_VALUES, 3);
    static const int SAMPLES[6] = {0, 2, 4, 8, 16, 32};
    glRenderSettings.multisampleSize = (u32)ReadValidated3D(ini, "MultisampleSize", 0, SAMPLES, 6);
    glRenderSettings.enableShadowPolygon = ini.ReadBool("3D", "EnableShadowPolygon", true);
    glRenderSettings.enableSpecialZeroAlphaBlending =
        ini.ReadBool("3D", "EnableSpecialZeroAlphaBlending", true);
    glRenderSettings.enableNDSDepthCalculation = ini.ReadBool("3D", "EnableNDSDepthCalculation", true);
    glRenderSettings.enableDepthLEqualPolygonFacing =
        ini.ReadBool("3D", "EnableDepthLEqualPolygonFacing", false);
    ReadValidated3D(ini, "GpuBpp", 18, GPU_BPP_VALUES, 3);
}

Render3DDialogValues Render3DDialog_Read(const IniFile& ini, const Render3DSettings& r, int renderer,
                                         int prescale) {
    Render3DDialogValues v;
    v.renderer = renderer;
    v.highResolutionInterpolateColor = r.highResolutionInterpolateColor;
    v.txtHack = r.txtHack;
    v.lineHack = r.lineHack;
    v.prescale = prescale < 1 ? 1 : prescale > 16 ? 16 : prescale;
    v.gpuBpp = (int)ini.ReadInt("3D", "GpuBpp", 18);
    if (!IsListed(v.gpuBpp, GPU_BPP_VALUES, 3)) v.gpuBpp = 18;
    v.textureScale = (int)r.textureScalingFactor;
    if (!IsListed(v.textureScale, TEXTURE_SCALE_VALUES, 3)) v.textureScale = 1;
    v.textureDeposterize = r.textureDeposterize;
    v.edgeMark = r.edgeMark;
    v.fog = r.fog;
    v.texture = r.texture;
    v.multisample = (int)ini.ReadInt("3D", "MultisampleSize", 0);
    v.textureSmooth = r.textureSmooth;
    v.shadowPolygon = ini.ReadBool("3D", "EnableShadowPolygon", true);
    v.specialZeroAlpha = ini.ReadBool("3D", "EnableSpecialZeroAlphaBlending", true);
    v.ndsDepth = ini.ReadBool("3D", "EnableNDSDepthCalculation", true);
    v.depthLEqual = ini.ReadBool("3D", "EnableDepthLEqualPolygonFacing", false);
    return v;
}

std::vector<int> Render3DDialog_MultisampleChoices(int largest) {
    std::vector<int> list{0};
    for (int n = 2; n <= largest && n <= 32; n *= 2)
        list.push_back(n);
    return list;
}

int Render3DDialog_LimitMultisample(IniFile& ini, int configured, int largest) {
    if (configured <= largest) return configured;
    int lowered = 0;
    for (int n = 2; n <= largest && n <= 32; n *= 2)
        lowered = n;
    ini.WriteInt("3D", "MultisampleSize", lowered);
    return lowered;
}

void Render3DDialog_Apply(DialogHost& host, const Render3DDialogValues& v, Render3DSettings& r) {
    r.highResolutionInterpolateColor = v.highResolutionInterpolateColor;
    r.txtHack = v.txtHack;
    r.lineHack = v.lineHack;
    r.textureDeposterize = v.textureDeposterize;
    r.edgeMark = v.edgeMark;
    r.fog = v.fog;
    r.texture = v.texture;
    r.textureSmooth = v.textureSmooth;
    r.textureScalingFactor = IsListed(v.textureScale, TEXTURE_SCALE_VALUES, 3) ? (u32)v.textureScale : 1;
    // The OpenGL renderer takes these at its next frame.
    glRenderSettings.multisampleSize = v.multisample > 0 ? (u32)v.multisample : 0;
    glRenderSettings.enableShadowPolygon = v.shadowPolygon;
    glRenderSettings.enableSpecialZeroAlphaBlending = v.specialZeroAlpha;
    glRenderSettings.enableNDSDepthCalculation = v.ndsDepth;
    glRenderSettings.enableDepthLEqualPolygonFacing = v.depthLEqual;
    const int prescale = v.prescale < 1 ? 1 : v.prescale > 16 ? 16 : v.prescale;
    host.RequestFramebufferScale(prescale);
    host.RequestRenderer(v.renderer < 0 || v.renderer > 3 ? 2 : v.renderer);
    const int bpp = IsListed(v.gpuBpp, GPU_BPP_VALUES, 3) ? v.gpuBpp : 18;
    host.ApplyColourDepth(bpp);
    IniFile& ini = host.Ini();
    ini.SetAutoSave(false);
    ini.WriteBool("3D", "HighResolutionInterpolateColor", r.highResolutionInterpolateColor);
    ini.WriteBool("3D", "EnableTXTHack", r.txtHack);
    ini.WriteBool("3D", "EnableLineHack", r.lineHack);
    ini.WriteInt("3D", "PrescaleHD", prescale);
    ini.WriteInt("3D", "GpuBpp", bpp);
    ini.WriteInt("3D", "TextureScalingFactor", r.textureScalingFactor);
    ini.WriteBool("3D", "TextureDeposterize", r.textureDeposterize);
    ini.WriteBool("3D", "EnableEdgeMark", r.edgeMark);
    ini.WriteBool("3D", "EnableFog", r.fog);
    ini.WriteBool("3D", "EnableTexture", r.texture);
    ini.WriteInt("3D", "MultisampleSize", v.multisample);
    ini.WriteBool("3D", "TextureSmooth", r.textureSmooth);
    ini.WriteBool("3D", "EnableShadowPolygon", v.shadowPolygon);
    ini.WriteBool("3D", "EnableSpecialZeroAlphaBlending", v.specialZeroAlpha);
    ini.WriteBool("3D", "EnableNDSDepthCalculation", v.ndsDepth);
    ini.WriteBool("3D", "EnableDepthLEqualPolygonFacing", v.depthLEqual);
    ini.SetAutoSave(true);
    ini.Save();
}

int HudFontDialog_Read(const IniFile& ini) {
    const s64 i = ini.ReadInt("Display", "HUD Font", 33);
    return i >= 0 && i <= 33 ? (int)i : 33;
}

void HudFontDialog_Apply(DialogHost& host, int index) {
    if (index < 0 || index > 33) return; // nothing selected: the font stays
    host.SetHudFont(index);
    host.Ini().WriteInt("Display", "HUD Font", index);
}
