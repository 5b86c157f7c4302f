/*
 * Turns the command line into a CmdLineOptions in three stages: parsing stores the raw values,
 * validation checks ranges and brings some names to upper case, and applying derives the settings
 * that follow from them. CmdLine_ParseAndReport runs them in that order, which matters because
 * applying compares names exactly. One option table serves both the parser and the help text, and
 * a front end can add options of its own or leave some out through the options object. Failures
 * leave their reason in errorText.
 */
#include "utils/cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "utils/paths.h"
#include "utils/strings.h"

namespace {
enum OptionKind { FLAG, INT, TEXT };

// One option of the table. Just one of the two member pointers is set, as the kind demands:
// intField for FLAG and INT, textField for TEXT.
struct OptionDef {
    const char* name;
    OptionKind kind;
    int CmdLineOptions::*intField;
    std::string CmdLineOptions::*textField;
    const char* valueName;
    const char* help;
    const char* heading; // starts a new group in the help text
};

// These three builders keep the kind and the member pointer in step; the parser follows the
// pointer by kind without testing it for null.
constexpr OptionDef Flag(const char* name, int CmdLineOptions::*field, const char* help,
                         const char* heading = nullptr) {
    return {name, FLAG, field, nullptr, nullptr, help, heading};
}
constexpr OptionDef Int(const char* name, int CmdLineOptions::*field, const char* valueName, const char* help,
                        const char* heading = nullptr) {
    return {name, INT, field, nullptr, valueName, help, heading};
}
constexpr OptionDef Text(const char* name, std::string CmdLineOptions::*field, const char* valueName,
                         const char* help, const char* heading = nullptr) {
    return {name, TEXT, nullptr, field, valueName, help, heading};
}

using O = CmdLineOptions;
// The order here is the order of the help text. A heading belongs to the first option of its
// group, so an option put in front of that one would be listed under the group before.
const OptionDef OPTIONS[] = {
    Int("num-cores", &O::numCores, "N", "Override the processor count used by the renderers (-1: host count)",
        "General user settings:"),
    Int("spu-synch-mode", &O::spuSynchMode, "N", "Sound synchronisation mode 0:DualASynch, 1:Synchronous"),
    Int("spu-method", &O::spuSynchMethod, "N", "Sound synchronisation method 0:N, 1:Z, 2:P"),
    Text("3d-render", &O::render3d, "RENDERER", "3D renderer: SW, AUTOGL, GL, OLDGL, NONE"),
    Flag("3d-texture-deposterize-enable", &O::textureDeposterize, "Enables texture deposterization."),
    Flag("3d-texture-smoothing-enable", &O::textureSmooth, "Enables texture smoothing."),
    Int("3d-texture-upscale", &O::textureUpscale, "N", "Texture upscaling factor [1|2|4]"),
    Int("3d-multisample", &O::multisampleSize, "N", "OpenGL multisample antialiasing [0|2|4|8|16|32]"),
    Flag("3d-shadow-polygon", &O::shadowPolygon, "OpenGL: draw shadow polygons; default ON"),
    Flag("3d-special-zero-alpha-blending", &O::specialZeroAlphaBlending,
         "OpenGL: translucent polygons over an empty rear plane unblended; default ON"),
    Flag("3d-nds-depth-calculation", &O::ndsDepthCalculation,
         "OpenGL: the console's depth precision and equal-depth tolerance; default ON"),
    Flag("3d-depth-lequal-polygon-facing", &O::depthLEqualPolygonFacing,
         "OpenGL: front faces win equal depths over back faces; default OFF"),
    Int("gpu-resolution-multiplier", &O::gpuResolutionMultiplier, "N",
        "Rendering resolution multiplier [1-16]"),
    Int("frameskip", &O::frameSkip, "N", "Frames skipped after each drawn frame [0-9]"),
    Flag("windowed-fullscreen", &O::windowedFullscreen, "Start in windowed fullscreen"),
    Flag("disable-sound", &O::disableSound, "Disable the sound output"),
    Flag("disable-limiter", &O::disableLimiter, "Disable the frame limiter"),
    Int("rtc-day", &O::rtcDay, "D", "Override the clock's day of the week [0-6] (0 = Sunday)"),
    Int("rtc-hour", &O::rtcHour, "H", "Override the clock's hour [0-23]"),

    Flag("jit-enable", &O::jitEnable, "Run the recompiler", "Arguments affecting synchronisation:"),
    Int("jit-size", &O::jitSize, "N", "Largest number of instructions per compiled block [1-100]"),
    Flag("advanced-timing", &O::advancedTiming, "Use advanced bus-level timing; default ON"),
    Flag("rigorous-timing", &O::rigorousTiming, "Start 3D rendering at line 214 instead of 262"),
    Flag("gamehacks", &O::gameHacks, "Apply the per-game patches; default ON"),
    Flag("spu-advanced", &O::spuAdvanced, "Emulate the advanced sound capture; default ON"),
    Text("save-db", &O::saveDb, "FILE", "Save-memory database file (.vlb)"),
    Text("trovix-import", &O::trovixImport, "FILE",
         "Convert the release list FILE into the ROM database, then exit"),

    Text("console-type", &O::consoleType, "TYPE", "Console model: FAT, LITE, IQUE, DSI, DEBUG",
         "Arguments affecting the emulated hardware:"),
    Text("bios-arm9", &O::biosArm9, "FILE", "Use FILE as the ARM9 BIOS"),
    Text("bios-arm7", &O::biosArm7, "FILE", "Use FILE as the ARM7 BIOS"),
    Flag("bios-swi", &O::biosSwi, "Let the loaded BIOS handle software interrupts"),
    Text("firmware-path", &O::firmwarePath, "FILE", "Use FILE as the firmware image"),
    Flag("firmware-boot", &O::firmwareBoot, "Boot through the firmware"),
    Int("lang", &O::language, "N", "Firmware language 0:JP 1:EN 2:FR 3:DE 4:IT 5:ES 6:CN 7:KR"),

    Text("slot1", &O::slot1, "DEVICE",
         "Slot-1 device: RETAIL, R4, RETAILNAND, RETAILMCDROM, RETAILDEBUG, NONE",
         "Arguments affecting the slot devices:"),
    Text("slot1-fat-dir", &O::slot1FatDir, "DIR", "Folder the R4 slot-1 device builds its FAT image from"),
    Text("cflash-image", &O::cflashImage, "FILE", "Slot-2 CompactFlash card from the image FILE"),
    Text("cflash-path", &O::cflashPath, "DIR", "Slot-2 CompactFlash card built from the folder DIR"),
    Text("gbaslot-rom", &O::gbaSlotRom, "FILE", "GBA cartridge ROM in slot 2"),

    Flag("start-paused", &O::startPaused, "Pause once the game is loaded",
         "Arguments after loading the game:"),
    Flag("preload-rom", &O::preloadRom, "Read the whole game image into memory"),
    Int("load-slot", &O::loadSlot, "N", "Load savestate slot N [0-9, 10 = 0] after the game"),
    Text("play-movie", &O::playMovie, "FILE", "Play the movie FILE (read-only)"),
    Text("record-movie", &O::recordMovie, "FILE", "Record a movie into FILE from power-on"),

    Int("scanline-filter-a", &O::scanlineFilterA, "N", "Fadeout intensity (N/16) (topleft) (default 0)",
        "Arguments affecting video filters:"),
    Int("scanline-filter-b", &O::scanlineFilterB, "N", "Fadeout intensity (N/16) (topright) (default 2)"),
    Int("scanline-filter-c", &O::scanlineFilterC, "N", "Fadeout intensity (N/16) (bottomleft) (default 2)"),
    Int("scanline-filter-d", &O::scanlineFilterD, "N", "Fadeout intensity (N/16) (bottomright) (default 4)"),
};

const OptionDef* FindOption(const std::string& name) {
    for (const OptionDef& d : OPTIONS)
        if (name == d.name) return &d;
    return nullptr;
}

// The pointer leads into o.extraSpecs and holds only while that vector is not changed.
const CmdLineOptionSpec* FindExtra(const CmdLineOptions& o, const std::string& name) {
    for (const CmdLineOptionSpec& s : o.extraSpecs)
        if (s.name == name) return &s;
    return nullptr;
}

const CmdLineLeftOut* FindLeftOut(const CmdLineOptions& o, const std::string& name) {
    for (const CmdLineLeftOut& l : o.leftOut)
        if (l.name == name) return &l;
    return nullptr;
}

bool ParseIntValue(const std::string& text, int& out) {
    long long v;
    // The range is tested on the wide value before it is narrowed, so a number beyond 32 bits is
    // refused instead of wrapping. out keeps its old value on failure.
    if (!Str_ParseInt(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

// Only these lower-case spellings count: "ON" or "yes" is refused, and out then stays as it was.
bool CmdLine_ParseFlagValue(const std::string& text, int& out) {
    if (text == "1" || text == "on" || text == "true")
        out = 1;
    else if (text == "0" || text == "off" || text == "false")
        out = 0;
    else
        return false;
    return true;
}

std::string CmdLine_ValueFault(const std::string& option, const std::string& value) {
    // rfind from position 0 can match only at the start, so this is a prefix test. A single dash
    // passes, which lets negative numbers such as -1 through. An empty result means no fault.
    if (value.rfind("--", 0) != 0) return {};
    return "Option " + option + " needs a value, not the option \"" + value +
           "\" (a file whose name starts with -- is written ./" + value + ")";
}

namespace {
// Returns false so that the parser can record the reason and leave in one statement.
bool Fail(CmdLineOptions& o, std::string why) {
    o.errorText = std::move(why);
    return false;
}

void AddHelpLine(std::string& out, const std::string& name, const char* valueName, const std::string& help) {
    std::string left = "  --" + name;
    if (valueName && *valueName) left += std::string(" ") + valueName;
    // Help texts start at column 40: "  --rtc-day D" has 13 characters and gets 27 blanks. A
    // longer left side is followed by two blanks instead, so name and text never run together.
    if (left.size() < 40)
        left.append(40 - left.size(), ' ');
    else
        left += "  ";
    out += left + help + "\n";
}
} // namespace

// Only errorText is cleared here; other fields keep what the caller put in them unless an option
// sets them. Parsing stops at the first fault, with the options before it already stored. When a
// built-in option is repeated, the last value stands.
bool CmdLine_Parse(CmdLineOptions& o, int argc, const char* const* argv) {
    o.errorText.clear();
    bool haveRom = false;
    for (int i = 1; i < argc; i++) {
        if (!argv[i]) continue;
        const std::string arg = argv[i];
        // Taken by whatever is not a named option: plain file names, single-dash words and the
        // bare "--".
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
            // "-x" is refused as a mistyped option, but a lone "-" is taken as the game image's
            // name.
            if (arg.size() > 1 && arg[0] == '-' && arg != "--") return Fail(o, "Unknown option: " + arg);
            if (arg == "--") {
                // Everything after "--" is the game image.
                if (i + 1 < argc && argv[i + 1]) {
                    // At most one argument may follow the "--", and none if an image was already
                    // named. It is taken unread, so an image whose name starts with dashes can be
                    // given this way.
                    if (haveRom || i + 2 < argc) return Fail(o, "More than one game image given");
                    o.ndsFile = argv[i + 1];
                    haveRom = true;
                }
                break;
            }
            if (haveRom) return Fail(o, "More than one game image given: " + arg);
            o.ndsFile = arg;
            haveRom = true;
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        // The first '=' splits, so the value may hold more of them: --bios-arm9=a=b gives the
        // value "a=b".
        const size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        if (name == "help") {
            if (hasValue) return Fail(o, "--help takes no value");
            // Parsing goes on after --help, so a fault further along is still found and reported
            // in place of the help text.
            o.helpRequested = true;
            continue;
        }
        // Tested before the table, so that a front end can withdraw a built-in option and give its
        // own reason, which follows the option's name in the message.
        if (const CmdLineLeftOut* left = FindLeftOut(o, name)) return Fail(o, "--" + name + " " + left->why);
        const OptionDef* def = FindOption(name);
        // A built-in option wins over an extra one of the same name.
        const CmdLineOptionSpec* extra = def ? nullptr : FindExtra(o, name);
        if (!def && !extra) return Fail(o, "Unknown option: --" + name);
        // Noted before the value is checked and once per occurrence, so a repeated option is
        // listed repeatedly.
        o.given.push_back(name);
        const bool takesValue = def ? def->kind != FLAG : extra->takesValue;
        if (!takesValue) {
            // A bare flag means 1, and the next argument is not taken as its value: in
            // "--jit-enable 0" the 0 becomes the game image, while "--jit-enable=0" turns the flag
            // off.
            int flag = 1;
            if (hasValue && !CmdLine_ParseFlagValue(value, flag))
                return Fail(o, "Option --" + name + " takes 0 or 1, not \"" + value + "\"");
            if (def)
                o.*(def->intField) = flag;
            else if (extra->take) {
                // The front end's handler gets the flag as "0" or "1" however it was spelled, so
                // "on" arrives as "1". A text it returns is the reason for refusal; an empty one
                // means accepted.
                if (std::string why = extra->take(std::to_string(flag)); !why.empty()) return Fail(o, why);
            } else
                o.extraValues[name] = std::to_string(flag);
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc || !argv[i + 1]) return Fail(o, "Option --" + name + " needs a value");
            // Advancing i uses up the value, so the loop does not meet it again as an argument.
            value = argv[++i];
        }
        // Checks both ways of giving a value. "--rtc-day --rtc-hour 5" stops here instead of
        // taking the second option as the day.
        if (const std::string fault = CmdLine_ValueFault("--" + name, value); !fault.empty())
            return Fail(o, fault);
        // A handler gets its value even when it is empty, since the test for empty text comes
        // after this branch.
        if (extra && extra->take) {
            if (std::string why = extra->take(value); !why.empty()) return Fail(o, why);
            if (!extra->takeSecond) continue;
            // The second value is always the next argument, also after the "=" form. It is null
            // when the arguments have run out, and it skips the "--" check above, so the handler
            // has to judge both cases.
            const char* second = i + 1 < argc ? argv[++i] : nullptr;
            if (std::string why = extra->takeSecond(second); !why.empty()) return Fail(o, why);
            continue;
        }
        // An empty file name or choice is a variable the shell left empty, never a value.
        if (value.empty()) return Fail(o, "Option --" + name + " needs a value, not an empty text");
        if (def && def->kind == INT) {
            // The number goes straight into the field; its range is left to CmdLine_Validate.
            if (!ParseIntValue(value, o.*(def->intField)))
                return Fail(o, "Option --" + name + " needs a number, not \"" + value + "\"");
        } else if (def) {
            o.*(def->textField) = value;
        } else {
            o.extraValues[name] = value;
        }
    }
    return true;
}

// In most of the number fields -1 means not given, so it passes the range tests; typing -1
// therefore equals leaving the option out. Checking stops at the first fault.
bool CmdLine_Validate(CmdLineOptions& o) {
    auto reject = [&](const std::string& why) {
        o.errorText = why;
        return false;
    };
    if (!o.render3d.empty()) {
        // Compared in upper case, so "sw" works too. With no renderer given, render3dMain keeps
        // its value.
        const std::string r = Str_ToUpper(o.render3d);
        if (r == "NONE")
            o.render3dMain = 1;
        else if (r == "SW")
            o.render3dMain = 2;
        else if (r == "OLDGL")
            o.render3dMain = 3;
        else if (r == "GL")
            o.render3dMain = 4;
        else if (r == "AUTOGL")
            o.render3dMain = 5;
        else
            return reject("Invalid 3d renderer [NONE|SW|OLDGL|GL|AUTOGL]");
    }
    // These four have no "not given" value: -1 is refused, and the caller's defaults must already
    // lie in 0-16.
    for (int v : {o.scanlineFilterA, o.scanlineFilterB, o.scanlineFilterC, o.scanlineFilterD})
        if (v < 0 || v > 16) return reject("Invalid scanline fadeout intensity [0-16]");
    if (o.textureUpscale != -1 && o.textureUpscale != 1 && o.textureUpscale != 2 && o.textureUpscale != 4)
        return reject("Invalid texture upscaling value [1|2|4]");
    if (o.multisampleSize != -1 && o.multisampleSize != 0 && o.multisampleSize != 2 &&
        o.multisampleSize != 4 && o.multisampleSize != 8 && o.multisampleSize != 16 &&
        o.multisampleSize != 32)
        return reject("Invalid multisample count [0|2|4|8|16|32]");
    if (o.gpuResolutionMultiplier != -1 && (o.gpuResolutionMultiplier < 1 || o.gpuResolutionMultiplier > 16))
        return reject("Invalid GPU resolution multiplier [1-16]");
    if (o.spuSynchMode != -1 && (o.spuSynchMode < 0 || o.spuSynchMode > 1))
        return reject("Invalid sound synchronisation mode [0|1]");
    if (o.spuSynchMethod != -1 && (o.spuSynchMethod < 0 || o.spuSynchMethod > 2))
        return reject("Invalid sound synchronisation method [0|1|2]");
    if (o.frameSkip != -1 && (o.frameSkip < 0 || o.frameSkip > 9)) return reject("Invalid frame skip [0-9]");
    if (o.rtcDay != -1 && (o.rtcDay < 0 || o.rtcDay > 6)) return reject("Invalid rtc day [0-6]");
    if (o.rtcHour != -1 && (o.rtcHour < 0 || o.rtcHour > 23)) return reject("Invalid rtc hour [0-23]");
    if (o.jitSize != -1 && (o.jitSize < 1 || o.jitSize > 100))
        return reject("Invalid jit block size [1-100]");
    // Both 0 and 10 pass and are stored as typed; turning 10 into slot 0 is left to the code that
    // loads the state.
    if (o.loadSlot != -1 && (o.loadSlot < 0 || o.loadSlot > 10))
        return reject("Invalid savestate slot [0-9, 10 = 0]");
    if (o.language != -1 && (o.language < 0 || o.language > 7))
        return reject("Invalid firmware language [0-7]");
    if (!o.consoleType.empty()) {
        const std::string t = Str_ToUpper(o.consoleType);
        if (t != "FAT" && t != "LITE" && t != "IQUE" && t != "DSI" && t != "DEBUG")
            return reject("Invalid console type [FAT|LITE|IQUE|DSI|DEBUG]");
        // Stored in upper case because CmdLine_Apply compares it exactly; "lite" would otherwise
        // match none of its cases.
        o.consoleType = t;
    }
    // Without this test CmdLine_Apply would take the image and silently drop the folder.
    if (!o.cflashImage.empty() && !o.cflashPath.empty())
        return reject("Give either a CompactFlash image or a CompactFlash folder, not both");
    if (!o.playMovie.empty() && !o.recordMovie.empty())
        return reject("Give either a movie to play or to record");
    // Upper case first, so that the device list and the R4 test below can compare exactly.
    o.slot1 = Str_ToUpper(o.slot1);
    if (!o.slot1.empty()) {
        static const char* const DEVICES[] = {"NONE",       "RETAIL",       "R4",
                                              "RETAILNAND", "RETAILMCDROM", "RETAILDEBUG"};
        bool known = false;
        for (const char* d : DEVICES)
            known |= o.slot1 == d;
        if (!known)
            return reject("Invalid slot-1 device [RETAIL|R4|RETAILNAND|RETAILMCDROM|RETAILDEBUG|NONE]");
    }
    // Only the R4 device reads a FAT folder: with any other the folder would go unused.
    if (!o.slot1FatDir.empty() && o.slot1 != "R4")
        return reject("--slot1-fat-dir takes effect only with --slot1 R4");
    return true;
}

// Hours to add to the present time to reach the wanted weekday and hour; a part given as -1 stays
// as it is now.
int CmdLine_ComputeRtcHourOffset(int rtcDay, int rtcHour, int weekdayNow, int hourNow) {
    if (rtcDay == -1 && rtcHour == -1) return 0;
    const int day = rtcDay == -1 ? weekdayNow : rtcDay;
    const int hour = rtcHour == -1 ? hourNow : rtcHour;
    int offset = (day - weekdayNow) * 24 + (hour - hourNow);
    // The difference is at least -6 * 24 - 23 = -167, so one week of 168 hours is enough to make
    // it non-negative. From day 5, 20:00 to day 1, 3:00 it is -96 - 17 = -113, which becomes 55.
    // An earlier hour on the same day moves nearly a week ahead: two hours back gives 166.
    if (offset < 0) offset += 168;
    return offset;
}

// Expects options that CmdLine_Validate has passed, with the console type in upper case. With
// neither CompactFlash option given, the cflash fields keep what the caller had in them.
void CmdLine_Apply(CmdLineOptions& o) {
    if (!o.cflashImage.empty()) {
        o.cflashGiven = true;
        o.cflashMode = 0;
        o.cflashFile = o.cflashImage;
    } else if (!o.cflashPath.empty()) {
        o.cflashGiven = true;
        o.cflashMode = 1;
        o.cflashFile = o.cflashPath;
    }
    if (!o.slot1FatDir.empty()) o.slot1FatDirType = false; // a folder given here is used as it stands

    o.debugConsole = false;
    if (o.consoleType == "FAT" || o.consoleType.empty())
        o.consoleTypeValue = 0xFF;
    else if (o.consoleType == "LITE")
        o.consoleTypeValue = 0x20;
    else if (o.consoleType == "IQUE")
        o.consoleTypeValue = 0x43;
    else if (o.consoleType == "DSI")
        o.consoleTypeValue = 0xFE;
    else if (o.consoleType == "DEBUG") {
        // DEBUG has the same type value as FAT; only debugConsole tells the two apart.
        o.consoleTypeValue = 0xFF;
        o.debugConsole = true;
    }

    o.rtcHourOffset = 0;
    if (o.rtcDay != -1 || o.rtcHour != -1) {
        // The clock is read once, so weekday and hour belong to the same moment even around
        // midnight. The offset counts whole hours, so the minutes run on as they are.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        o.rtcHourOffset = CmdLine_ComputeRtcHourOffset(o.rtcDay, o.rtcHour, local.tm_wday, local.tm_hour);
    }
}

std::string CmdLine_HelpText(const CmdLineOptions& o) {
    std::string out = "Usage: " + o.programName + " [options] [game.nds]\n";
    for (const OptionDef& d : OPTIONS) {
        // The heading is written before the left-out test, so a group keeps its title even when
        // its first option is withdrawn.
        if (d.heading) out += std::string("\n") + d.heading + "\n";
        if (!FindLeftOut(o, d.name)) AddHelpLine(out, d.name, d.kind == FLAG ? nullptr : d.valueName, d.help);
    }
    if (!o.extraSpecs.empty()) {
        out += "\n" + o.extraHeading + "\n";
        for (const CmdLineOptionSpec& s : o.extraSpecs)
            AddHelpLine(out, s.name,
                        s.takesValue ? (s.valueName.empty() ? "VALUE" : s.valueName.c_str()) : nullptr,
                        s.help);
    }
    out += "\n";
    AddHelpLine(out, "help", nullptr, "Show this text");
    out += "\nFlags also take =0 or =1; values are given as --option=V or --option V.\n";
    if (!o.extraFooter.empty()) out += "\n" + o.extraFooter;
    return out;
}

int CmdLine_ReportUsageError(const CmdLineOptions& o, const std::string& why) {
    return CmdLine_Refuse(o.programName, 1, why);
}

int CmdLine_Refuse(const std::string& program, int code, const std::string& why) {
    // Only code 1, the one for usage errors, gets the hint about --help. The code is handed back
    // so that a caller can report and return it in one statement.
    std::fprintf(stderr, "%s: %s%s\n", program.c_str(), why.c_str(), code == 1 ? " (see --help)" : "");
    return code;
}

void CmdLine_MakePathsAbsolute(CmdLineOptions& o) {
    // cflashFile is listed beside the two options it is copied from, so the result is the same
    // whether this runs before or after CmdLine_Apply.
    for (std::string* p :
         {&o.ndsFile, &o.saveDb, &o.trovixImport, &o.biosArm9, &o.biosArm7, &o.firmwarePath, &o.slot1FatDir,
          &o.cflashImage, &o.cflashPath, &o.cflashFile, &o.gbaSlotRom, &o.playMovie, &o.recordMovie})
        *p = Path_MakeAbsolute(*p);
}

bool CmdLine_ParseCount(const std::string& text, long& out) {
    // Digits only, so signs and blanks are refused. Nine digits make at most 999999999, which fits
    // a 32-bit long, so strtol cannot overflow. Base 10 reads "010" as 10.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// Returns -1 when the program should go on, otherwise its exit code: 0 after the help text, 1
// after a usage error. Help comes before validation, so a value out of range does not keep it from
// being shown, though a parse error does.
int CmdLine_ParseAndReport(CmdLineOptions& o, int argc, const char* const* argv) {
    if (!CmdLine_Parse(o, argc, argv)) return CmdLine_ReportUsageError(o, o.errorText);
    if (o.helpRequested) {
        std::fprintf(stdout, "%s", CmdLine_HelpText(o).c_str());
        return 0;
    }
    if (!CmdLine_Validate(o)) return CmdLine_ReportUsageError(o, o.errorText);
    CmdLine_Apply(o);
    return -1;
}
