#pragma once
// Every key of the settings file the program reads or writes: its section, name, type, default
// and range, in one place. A family (the recent files, the key bindings, the HUD positions)
// shares one descriptor and the caller names the key.
#include <vector>
#include "frontend/qt/ini_file.h"

namespace Setting {
constexpr s64 S32_MIN = -2147483647 - 1, S32_MAX = 2147483647;
constexpr u32 PATH_MAX_LENGTH = 1024;
// A key code and its modifiers, as the key capture stores them.
constexpr s64 KEY_CODE_MAX = 0xFFFF;

// Window and screens.
inline constexpr IniBool WINDOW_ALWAYS_ON_TOP{"Video", "Window Always On Top", false};
inline constexpr IniBool WINDOW_LOCKDOWN{"Video", "Window Lockdown", false};
inline constexpr IniBool VSYNC{"Video", "VSync", false};
inline constexpr IniBool DISPLAY_METHOD_FILTER{"Video", "Display Method Filter", false};
// 1 to 5 times, 65535 1.5 times, 65534 2.5 times; 0 none chosen.
inline constexpr s64 WINDOW_SIZES[] = {0, 1, 2, 3, 4, 5, 65534, 65535};
inline constexpr IniInt WINDOW_SIZE{"Video", "Window Size", 0, 0, 65535, IniRange::DEFAULT, WINDOW_SIZES, 8};
inline constexpr s64 ROTATIONS[] = {0, 90, 180, 270};
inline constexpr IniInt WINDOW_ROTATE{"Video", "Window Rotate", 0, 0, 270, IniRange::DEFAULT, ROTATIONS, 4};
// Its default is the rotation read.
inline constexpr IniInt WINDOW_ROTATE_SET{"Video", "Window Rotate Set", 0,         0,
                                          270,     IniRange::DEFAULT,   ROTATIONS, 4};
inline constexpr IniBool WINDOW_FORCE_RATIO{"Video", "Window Force Ratio", true};
inline constexpr IniBool WINDOW_PAD_TO_INTEGER{"Video", "Window Pad To Integer", false};
// Below -10000: the system's default position.
inline constexpr IniInt WINDOW_POS_X{"Video", "WindowPosX", S32_MIN, -10000, S32_MAX, IniRange::DEFAULT};
inline constexpr IniInt WINDOW_POS_Y{"Video", "WindowPosY", S32_MIN, -10000, S32_MAX, IniRange::DEFAULT};
// The view's size when the window was last placed, in device pixels.
inline constexpr IniInt WINDOW_WIDTH{"Video", "Window width", 256, 64, 16384, IniRange::DEFAULT};
inline constexpr IniInt WINDOW_HEIGHT{"Video", "Window height", 384, 48, 16384, IniRange::DEFAULT};
// The filtered picture's size, for other programs that read the file.
inline constexpr IniInt VIDEO_WIDTH{"Video", "Width", 256, 1, 16384};
inline constexpr IniInt VIDEO_HEIGHT{"Video", "Height", 384, 1, 16384};
inline constexpr IniInt LCDS_LAYOUT{"Video", "LCDsLayout", 0, 0, 2, IniRange::DEFAULT};
inline constexpr IniInt LCDS_SWAP{"Video", "LCDsSwap", 0, 0, 3, IniRange::DEFAULT};
inline constexpr IniInt FILTER{"Video", "Filter", 0, 0, 21, IniRange::DEFAULT};
inline constexpr IniText FRAME_SKIP{"Video", "FrameSkip", "AUTO0", 80};
inline constexpr IniInt FPS_SCALER_INDEX{"Video", "FPS Scaler Index", 7, 0, 14};
inline constexpr IniBool SHOW_MENU_IN_FULLSCREEN{"Display", "Show Menu In Fullscreen Mode", false};
inline constexpr IniBool NON_EXCLUSIVE_FULLSCREEN{"Display", "Non-exclusive Fullscreen Mode", false};
inline constexpr IniBool WINDOW_SPLIT_BORDER_DRAG{"Display", "Window Split Border Drag", true};
// "1.0" to "1.5", read as a number.
inline constexpr IniText SCREEN_SIZE_RATIO{"Display", "Screen Size Ratio", "1.0", 4};
inline constexpr IniBool VERTICALLY_CENTER_RESIZED{"Display", "Vertically Center Resized Screen", true};
inline constexpr IniInt SCREEN_GAP{"Display", "ScreenGap", 0, 0, 500};
inline constexpr IniInt SCREEN_GAP_COLOR{"Display", "ScreenGapColor", 0xFFFFFF, 0, 0xFFFFFF};
inline constexpr IniBool SHOW_TOOLBAR{"Display", "Show Toolbar", true};
// In full screen the pointer hides after 10 seconds without a movement over the screens.
inline constexpr IniBool AUTO_HIDE_CURSOR{"Display", "Auto-Hide Cursor", false};
inline constexpr IniBool MAIN_GPU{"Display", "MainGpu", true};
inline constexpr IniBool SUB_GPU{"Display", "SubGpu", true};
inline constexpr IniInt HUD_FONT{"Display", "HUD Font", 33, 0, 33, IniRange::DEFAULT};
// "Display Fps", "FrameCounter" and the other HUD switches.
inline constexpr IniBool HUD_SWITCH{"Display", nullptr, false};
// The HUD elements' places and sizes ("HudEdit"), in the HUD's pixels.
inline constexpr IniInt HUD_EDIT{"HudEdit", nullptr, 0, -4096, 4096};
inline constexpr IniBool BACKGROUND_PAUSE{"Focus", "BackgroundPause", false};

// The console: the window of the program's log messages.
inline constexpr IniBool CONSOLE_SHOW{"Console", "Show", false};
inline constexpr IniBool CONSOLE_ON_TOP{"Console", "Always On Top", false};
// Read only when stored; otherwise the window manager places the window.
inline constexpr IniInt CONSOLE_POS_X{"Console", "PosX", 0, 0, S32_MAX};
inline constexpr IniInt CONSOLE_POS_Y{"Console", "PosY", 0, 0, S32_MAX};
inline constexpr IniInt CONSOLE_WIDTH{"Console", "Width", 640, 200, 16384};
inline constexpr IniInt CONSOLE_HEIGHT{"Console", "Height", 400, 100, 16384};

// Speed.
inline constexpr IniBool FRAME_LIMIT{"FrameLimit", "FrameLimit", true};
inline constexpr IniBool FRAME_LIMIT_HOLD{"FrameLimit", "FrameLimitHold", false};
inline constexpr IniBool FAST_FORWARD{"FrameLimit", "FastForward", false};

// Games and files.
inline constexpr IniText RECENT_ROM{"General", nullptr, "", PATH_MAX_LENGTH}; // "Recent Rom 0" to 9
inline constexpr IniBool CHEATS_DISABLE{"General", "cheatsDisable", false};
// Used at the next game's load: 1 the whole image read into memory, 0 read from its file as the
// game asks for it.
inline constexpr IniBool ROM_LOADING_MODE{"General", "ROM Loading Mode", false};
// How the next game's save type is found: 0 by the game's use of it, 1 from the ROM database.
inline constexpr IniInt AUTO_DETECT_METHOD{"General", "autoDetectMethod", 0, 0, 1, IniRange::DEFAULT};
// The menus' language: "ja", "en", or empty for the locale's.
inline constexpr IniText UI_LANGUAGE{"General", "Language", "", 8};
// The path settings' own keys ("Roms", "States", ..., "format"); their reader checks them.
inline constexpr IniText PATH_SETTING{"PathSettings", nullptr, "", PATH_MAX_LENGTH};
inline constexpr IniInt PATH_R4_FORMAT{"PathSettings", "R4format", 0, S32_MIN, S32_MAX};
inline constexpr IniInt PATH_DEFAULT_FORMAT{"PathSettings", "defaultFormat", 0, S32_MIN, S32_MAX};
inline constexpr IniText PATH_FORMAT{"PathSettings", "format", "", PATH_MAX_LENGTH};
inline constexpr IniInt PATH_LAST_VISIT{"PathSettings", "lastVisit", 0, S32_MIN, S32_MAX};
inline constexpr IniBool PATH_ASSOCIATE{"PathSettings", "Associate", false};

// Sound and microphone.
inline constexpr IniInt SOUND_CORE{"Sound", "SoundCore2", 2, 0, 255, IniRange::DEFAULT};
inline constexpr IniInt SOUND_BUFFER_SIZE{"Sound", "SoundBufferSize2", 5880, 1, 99999, IniRange::DEFAULT};
inline constexpr IniInt SYNCH_MODE{"Sound", "SynchMode", 1, 0, 1};
inline constexpr IniInt SYNCH_METHOD{"Sound", "SynchMethod", 0, 0, 2, IniRange::DEFAULT};
inline constexpr IniInt VOLUME{"Sound", "Volume", 100, 0, 100};
inline constexpr IniInt SPU_INTERPOLATION{"Sound", "SPUInterpolation", 2, 0, 3, IniRange::DEFAULT};
inline constexpr IniBool SPU_ADVANCED{"Sound", "SpuAdvanced", true};
inline constexpr IniInt MIC_MODE{"MicSettings", "MicMode", 0, 0, 3, IniRange::DEFAULT};
inline constexpr IniText MIC_SAMPLE_FILE{"MicSettings", "MicSampleFile", "micsample.raw", 255};

// Emulation, BIOS and firmware.
inline constexpr IniBool ADVANCED_TIMING{"Emulation", "AdvancedTiming", true};
inline constexpr IniBool GAME_HACKS{"Emulation", "GameHacks", true};
inline constexpr IniBool CPU_MODE{"Emulation", "CPUmode", false};
inline constexpr IniInt JIT_SIZE{"Emulation", "JitSize", 12, 1, 100, IniRange::CLAMP_UNSIGNED};
inline constexpr IniBool DEBUG_CONSOLE{"Emulation", "DebugConsole", false};
inline constexpr IniBool ENSATA_EMULATION{"Emulation", "EnsataEmulation", false};
inline constexpr IniBool USE_EXT_BIOS{"BIOS", "UseExtBIOS", false};
inline constexpr IniText ARM9_BIOS_FILE{"BIOS", "ARM9BIOSFile", "bios9.bin", 255};
inline constexpr IniText ARM7_BIOS_FILE{"BIOS", "ARM7BIOSFile", "bios7.bin", 255};
inline constexpr IniBool SWI_FROM_BIOS{"BIOS", "SWIFromBIOS", false};
inline constexpr IniBool PATCH_SWI3{"BIOS", "PatchSWI3", false};
inline constexpr IniBool USE_EXT_FIRMWARE{"Firmware", "UseExtFirmware", false};
inline constexpr IniBool USE_EXT_FIRMWARE_SETTINGS{"Firmware", "UseExtFirmwareSettings", false};
inline constexpr IniText FIRMWARE_FILE{"Firmware", "FirmwareFile", "firmware.bin", 255};
inline constexpr IniBool BOOT_FROM_FIRMWARE{"Firmware", "BootFromFirmware", false};
inline constexpr IniInt FAVOURITE_COLOUR{"Firmware", "favColor", 10, 0, 15, IniRange::DEFAULT};
inline constexpr IniInt BIRTHDAY_MONTH{"Firmware", "bMonth", 7, 1, 12, IniRange::DEFAULT};
inline constexpr IniInt BIRTHDAY_DAY{"Firmware", "bDay", 15, 1, 31, IniRange::DEFAULT};
inline constexpr IniInt FIRMWARE_LANGUAGE{"Firmware", "Language", 1, 0, 5, IniRange::DEFAULT};
// Empty: the firmware's own default nickname.
inline constexpr IniText NICKNAME{"Firmware", "nickName", "", 10};
inline constexpr IniText MESSAGE{"Firmware", "Message", "VexLora makes you happy!", 26};
inline constexpr IniText MAC_ADDRESS{"Firmware", "macAddress", "0009BF123456", 12};

// 3D. "Renderer" -1 is none, 0 the software renderer (as older files hold them).
inline constexpr IniInt RENDERER{"3D", "Renderer", 2, -1, 3, IniRange::DEFAULT};
inline constexpr IniBool HIGH_RESOLUTION_INTERPOLATE_COLOR{"3D", "HighResolutionInterpolateColor", true};
inline constexpr IniBool EDGE_MARK{"3D", "EnableEdgeMark", true};
inline constexpr IniBool FOG{"3D", "EnableFog", true};
inline constexpr IniBool TEXTURE{"3D", "EnableTexture", true};
inline constexpr IniBool LINE_HACK{"3D", "EnableLineHack", true};
inline constexpr IniBool TXT_HACK{"3D", "EnableTXTHack", false};
inline constexpr IniBool SHADOW_POLYGON{"3D", "EnableShadowPolygon", true};
inline constexpr IniBool SPECIAL_ZERO_ALPHA{"3D", "EnableSpecialZeroAlphaBlending", true};
inline constexpr IniBool NDS_DEPTH{"3D", "EnableNDSDepthCalculation", true};
inline constexpr IniBool DEPTH_LEQUAL{"3D", "EnableDepthLEqualPolygonFacing", false};
inline constexpr IniBool TEXTURE_DEPOSTERIZE{"3D", "TextureDeposterize", false};
inline constexpr IniBool TEXTURE_SMOOTH{"3D", "TextureSmooth", false};
inline constexpr s64 TEXTURE_SCALES[] = {1, 2, 4};
inline constexpr IniInt TEXTURE_SCALING_FACTOR{
    "3D", "TextureScalingFactor", 1, 1, 4, IniRange::DEFAULT, TEXTURE_SCALES, 3};
inline constexpr s64 MULTISAMPLE_SIZES[] = {0, 2, 4, 8, 16, 32};
inline constexpr IniInt MULTISAMPLE_SIZE{
    "3D", "MultisampleSize", 0, 0, 32, IniRange::DEFAULT, MULTISAMPLE_SIZES, 6};
inline constexpr s64 GPU_BPPS[] = {15, 18, 24};
// 15 bits by default: the depth the headless runner draws in, so that the window shows its colours.
inline constexpr IniInt GPU_BPP{"3D", "GpuBpp", 15, 15, 24, IniRange::DEFAULT, GPU_BPPS, 3};
inline constexpr IniInt PRESCALE_HD{"3D", "PrescaleHD", 1, 1, 16};

// Wireless.
inline constexpr IniBool WIFI_ENABLED{"Wifi", "Enabled", false};
inline constexpr IniBool WIFI_COMPATIBILITY{"Wifi", "Compatibility Mode", false};
inline constexpr IniInt WIFI_BRIDGE_ADAPTER{"Wifi", "BridgeAdapter", 0, 0, 255};

// Slot devices: ids as the device tables give them.
inline constexpr IniInt SLOT1_ID{"Slot1", "id", 0, 0, 255, IniRange::DEFAULT};
inline constexpr IniText SLOT1_FAT_PATH{"Slot1", "FAT_path", "", 65536};
inline constexpr IniBool SLOT1_FAT_PATH_TYPE{"Slot1", "FAT_path_type", false};
inline constexpr IniInt SLOT2_ID{"Slot2", "id", 0, 0, 255, IniRange::DEFAULT};
inline constexpr IniInt CFLASH_FILE_MODE{"Slot2.CFlash", "fileMode", 2, 0, 2, IniRange::DEFAULT};
inline constexpr IniText CFLASH_PATH{"Slot2.CFlash", "path", "", PATH_MAX_LENGTH};
inline constexpr IniText CFLASH_FILENAME{"Slot2.CFlash", "filename", "", PATH_MAX_LENGTH};
inline constexpr IniText GBA_GAME_FILENAME{"Slot2.GBAgame", "filename", "", PATH_MAX_LENGTH};
inline constexpr IniText HCV_BARCODE{"Slot2.HCV1000", "barcode", "", 16};
// The slot-2 pads' keys (-1: the built-in key).
inline constexpr IniInt GUITAR_GRIP_KEY{"Slot2.GuitarGrip", nullptr, -1, -1, KEY_CODE_MAX, IniRange::DEFAULT};
inline constexpr IniInt PIANO_KEY{"Slot2.Piano", nullptr, -1, -1, KEY_CODE_MAX, IniRange::DEFAULT};
inline constexpr IniInt PADDLE_KEY{"Slot2.Paddle", nullptr, -1, -1, KEY_CODE_MAX, IniRange::DEFAULT};
inline constexpr IniInt HCV_SCAN_KEY{"Slot2.HCV1000", "scankey", -1, -1, KEY_CODE_MAX, IniRange::DEFAULT};

// Input.
inline constexpr IniInt PAD_KEY{"Controls", nullptr,      -1,
                                -1,         KEY_CODE_MAX, IniRange::DEFAULT}; // "A", "B", ...
inline constexpr IniBool ALLOW_UP_AND_DOWN{"Controls", "AllowUpAndDown", false};
inline constexpr IniBool ALLOW_BACKGROUND_INPUT{"Controls", "AllowBackgroundInput", false};
inline constexpr IniBool KILL_STYLUS_TOP_SCREEN{"Controls", "KillStylusTopScreen", false};
inline constexpr IniBool KILL_STYLUS_OFF_SCREEN{"Controls", "KillStylusOffScreen", false};
inline constexpr IniInt DIGITALIZATION_THRESHOLD{"Controls", "DigitalizationThreshold", 50, 0, 100};
// The hotkeys' keys and, under the name followed by " MOD", their modifiers.
inline constexpr IniInt HOTKEY{"Hotkeys", nullptr, -1, -1, KEY_CODE_MAX, IniRange::DEFAULT};

// Scripts and tool windows.
inline constexpr IniBool SCRIPT_AUTO_LOAD{"Scripting", "AutoLoad", false};
inline constexpr IniText RECENT_LUA_SCRIPT{"Scripting", nullptr, "",
                                           PATH_MAX_LENGTH}; // "Recent Lua Script 1" to 15
inline constexpr IniBool RAM_WATCH_SAVE_WINDOW_POS{"RamWatch", "SaveWindowPos", false};
inline constexpr IniInt RAM_WATCH_POS_X{"RamWatch", "RWWindowPosX", 0, -10000, 100000};
inline constexpr IniInt RAM_WATCH_POS_Y{"RamWatch", "RWWindowPosY", 0, -10000, 100000};
inline constexpr IniBool RAM_WATCH_AUTO_LOAD{"RamWatch", "Auto-load", false};
inline constexpr IniText RECENT_WATCH{"Watches", nullptr, "", PATH_MAX_LENGTH - 1};   // "Recent Watch 1" to 5
inline constexpr IniText MEMORY_VIEWER_ADDRESS{"Tools.MemoryViewer", nullptr, "", 8}; // "addr000", ...

// Every descriptor above, for the tests that walk them.
extern const std::vector<const IniBool*> ALL_BOOLS;
extern const std::vector<const IniInt*> ALL_INTS;
extern const std::vector<const IniText*> ALL_TEXTS;
} // namespace Setting
