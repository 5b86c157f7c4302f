#pragma once
// The settings dialogs without their windows: the values each dialog shows, the checks of what
// was typed, and the OK step that applies them in order and writes their ini keys. What a dialog
// changes beyond the settings records and the ini file goes through DialogHost, which the
// program implements and the tests fake.
#include <string>
#include <vector>
#include "system/console_settings.h"
#include "types.h"

class IniFile;

class DialogHost {
  public:
    virtual ~DialogHost() = default;
    virtual IniFile& Ini() = 0;
    virtual bool RomLoaded() const = 0;
    // "The current ROM needs to be reset to apply changes.\nReset now ?"; true for Yes.
    virtual bool AskResetNow() = 0;
    virtual void ResetSystem() = 0;
    // Sound: the output and buffer (under the emulation lock), the volume, the synchronisation.
    virtual int SoundOutputId() const = 0;
    virtual int SoundBufferSize() const = 0;
    virtual void ChangeSoundOutput(int id, int bufferSize) = 0;
    virtual void SetVolume(int volume) = 0;
    virtual void SetSynchMode(int mode, int method) = 0;
    // Wireless level (0 off, 10000 normal, 65535 compatible) and the bridge adapter.
    virtual void SetWifi(u32 level, int adapter) = 0;
    // The microphone again after its mode or sample file changed.
    virtual void ApplyMicrophone(u32 mode, const std::string& sampleFile) = 0;
    // 3D: the framebuffer scale, the renderer (writes "3D" "Renderer") and the colour depth.
    virtual void RequestFramebufferScale(int factor) = 0;
    virtual void RequestRenderer(int index) = 0;
    virtual void ApplyColourDepth(int bpp) = 0;
    virtual void SetHudFont(int index) = 0;
    // A playing movie's settings give way to the user's.
    virtual void RestoreMovieSettings() = 0;
    // The slot devices: switched (nothing when the index is the current one); the id of the
    // device now in the slot.
    virtual u8 SelectSlot1Device(u32 index) = 0;
    virtual u8 SelectSlot2Device(u32 index) = 0;
    // The console's settings: a copy to read, and a changed copy handed back (the change lands
    // between frames).
    virtual CoreSettings CoreSettingsNow() const = 0;
    virtual void ApplyCoreSettings(const CoreSettings& s) = 0;
    virtual Render3DSettings Render3DSettingsNow() const = 0;
    virtual void ApplyRender3DSettings(const Render3DSettings& s) = 0;
    virtual GLRenderSettings OpenGLSettingsNow() const = 0;
    virtual void ApplyOpenGLSettings(const GLRenderSettings& s) = 0;
};

// The keys of the sections "Emulation", "BIOS", "Firmware", "3D" and "Sound" that the dialogs
// write, read into a copy of the settings at start-up.
CoreSettings ReadDialogSettingsIni(const IniFile& ini, CoreSettings core);
void ReadFirmwareSettingsIni(const IniFile& ini, FirmwareUserSettings& s);
void WriteFirmwareSettingsIni(IniFile& ini, const FirmwareUserSettings& s);

// A field that could not be taken: the dialog stays open with that field marked.
struct FieldError {
    int field = 0; // 0: none
    std::string text;
    explicit operator bool() const { return field != 0; }
};

// Sound.
struct SoundDialogValues {
    int outputId = 0;
    std::string bufferText;
    int volume = 100;
    int synchMode = 1, synchMethod = 0;
    int interpolation = 2;
    bool advanced = true;
};
constexpr int SOUND_FIELD_BUFFER = 1;
constexpr int SOUND_BUFFER_MIN = 1, SOUND_BUFFER_MAX = 99999;
extern const char* const SPU_INTERPOLATION_NAMES[4];
SoundDialogValues SoundDialog_Read(DialogHost& host, const CoreSettings& core, int volume);
FieldError SoundDialog_Check(const SoundDialogValues& v);
void SoundDialog_Apply(DialogHost& host, const SoundDialogValues& v);

// Wireless.
struct WifiDialogValues {
    bool enabled = false, compatibility = false;
    int adapter = 0;
};
WifiDialogValues WifiDialog_Read(const IniFile& ini, u32 level, int adapter);
void WifiDialog_Apply(DialogHost& host, const WifiDialogValues& v);

// Microphone: modes 0 internal noise, 1 samples, 2 white noise, 3 the host's microphone.
struct MicDialogValues {
    u32 mode = 0;
    std::string sampleFile;
};
constexpr int MIC_FIELD_SAMPLE_FILE = 1;
MicDialogValues MicDialog_Read(const IniFile& ini);
// The samples' mode needs a sample file that can be read.
FieldError MicDialog_Check(const MicDialogValues& v);
void MicDialog_Apply(DialogHost& host, const MicDialogValues& v);

// Emulation, BIOS and firmware files.
struct EmulationDialogValues {
    bool advancedTiming = true, gameHacks = true, jit = false;
    std::string jitSizeText;
    bool debugConsole = false, ensata = false;
    bool useExtBios = false;
    std::string arm9Bios, arm7Bios;
    bool swiFromBios = false, patchSwi3 = false;
    bool useExtFirmware = false;
    std::string firmwareFile;
    bool bootFromFirmware = false, useExtFirmwareSettings = false;
};
constexpr int EMULATION_FIELD_JIT_SIZE = 1, EMULATION_FIELD_ARM9_BIOS = 2, EMULATION_FIELD_ARM7_BIOS = 3,
              EMULATION_FIELD_FIRMWARE = 4;
EmulationDialogValues EmulationDialog_Read(const CoreSettings& core);
// The block size while the recompiler is on; the BIOS images while they are used, the firmware
// image while it is used: files that can be read.
FieldError EmulationDialog_Check(const EmulationDialogValues& v);
// Checks first (nothing changes on an error), asks about the reset, then applies and writes.
FieldError EmulationDialog_Apply(DialogHost& host, const EmulationDialogValues& v);

// 3D.
struct Render3DDialogValues {
    int renderer = 2;
    bool highResolutionInterpolateColor = true, txtHack = false, lineHack = true;
    int prescale = 1;
    int gpuBpp = 18;
    int textureScale = 1;
    bool textureDeposterize = false, edgeMark = true, fog = true, texture = true;
    int multisample = 0;
    bool textureSmooth = false, shadowPolygon = true, specialZeroAlpha = true, ndsDepth = true,
         depthLEqual = false;
};
extern const char* const RENDERER_NAMES[4];
extern const int GPU_BPP_VALUES[3];
extern const int TEXTURE_SCALE_VALUES[3];
Render3DDialogValues Render3DDialog_Read(const IniFile& ini, const Render3DSettings& r, int renderer,
                                         int prescale);
// The renderer "3D" "Renderer" selects, as start-up reads it (-1 is none, 0 the software one). The
// dialog shows this, not the renderer in use: a 2D game runs with none created.
int Render3D_ConfiguredIndex(const IniFile& ini);
// The multisample entries up to the largest count (0 first: "Disabled"); a configured count
// above it is lowered and written at once.
std::vector<int> Render3DDialog_MultisampleChoices(int largest);
int Render3DDialog_LimitMultisample(IniFile& ini, int configured, int largest);
void Render3DDialog_Apply(DialogHost& host, const Render3DDialogValues& v);
// The 3D keys read at start-up into copies of the renderers' settings (a value outside its list
// is written back as the default).
void ReadRender3DSettingsIni(IniFile& ini, Render3DSettings& r, GLRenderSettings& gl);

// HUD font: index 0-33 of the overlay's fonts ("Display" "HUD Font", 33 by default).
int HudFontDialog_Read(const IniFile& ini);
void HudFontDialog_Apply(DialogHost& host, int index);

// Why a file a dialog names cannot be used (empty when it is a regular file that can be read).
std::string DialogFileRefusal(const std::string& path);

// The firmware dialog's texts (UTF-8) and choices (month and day indexes from 0): the nickname
// and message in Latin-1 characters within their lengths, a day the month has (29 February),
// the MAC address as 12 hexadecimal digits.
constexpr int FIRMWARE_FIELD_NICKNAME = 1, FIRMWARE_FIELD_MESSAGE = 2, FIRMWARE_FIELD_DAY = 3,
              FIRMWARE_FIELD_MAC = 4;
FieldError FirmwareDialog_Check(const std::string& nickname, const std::string& message, int month, int day,
                                const std::string& macText);
// Firmware user settings from the dialog's texts; an empty nickname is the default one.
void FirmwareDialog_Apply(IniFile& ini, FirmwareUserSettings& s, const std::string& nickname,
                          const std::string& message, int colour, int month, int day, int language,
                          const std::string& macText);
std::string FirmwareText(const u16* units, u8 length);
extern const char* const FIRMWARE_COLOUR_NAMES[16];
extern const char* const FIRMWARE_MONTH_NAMES[12];
extern const char* const FIRMWARE_LANGUAGE_NAMES[6];
