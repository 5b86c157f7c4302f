// vexlora-headless: runs a game image without a window, for tests, benchmarks and scripts.
// Exit codes: 0 success; 1 bad command line; 2 missing or invalid image (or the console could
// not start); 3 the emulation stopped on a processor exception; 4 --until-poweroff without
// "PASS" (or with "FAIL") in the output; 5 a screenshot could not be written; 6 the WAV
// recording could not be written.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "addons/slot1.h"
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/NDSSystem.h"
#include "core/corestate.h"
#include "core/input.h"
#include "core/romload.h"
#include "core/settings.h"
#include "frontend/headless/input_script.h"
#include "frontend/headless/stdout_capture.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "sound/wav_recorder.h"
#include "utils/cmdline.h"
#include "utils/host_interface.h"
#include "utils/image_writer.h"
#include "utils/paths.h"

namespace {

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,
    EXIT_BAD_IMAGE = 2,
    EXIT_EXCEPTION = 3,
    EXIT_TEST_FAILED = 4,
    EXIT_SCREENSHOT = 5,
    EXIT_WAV = 6,
};

constexpr int SCREEN_W = 256;
constexpr int SCREEN_H = 192;

// A host without a window: the defaults of HostInterface already answer that way.
class HeadlessHost final : public HostInterface {
  public:
    bool IsWavRecording() override { return WavRecorder_IsRecording(); }
};

class HeadlessFrameListener final : public GpuFrameListener {
  public:
    void FrameEnd(bool, const DisplayInfo&) override { framesPresented++; }
    u64 framesPresented = 0;
};

struct RunnerOptions {
    long frames = -1;
    std::string keys, touch, screenshot;
    long screenshotEvery = 0;
    std::string screenshotDir;
    std::string batteryDir;
    std::string wav;
    bool hash = false;
    bool untilPoweroff = false;
    bool printFps = false;
};

bool ParseCount(const std::string& text, long& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// Takes this runner's own options out of argv; the rest goes to the system's parser.
bool ExtractRunnerOptions(int argc, char** argv, RunnerOptions& ro, std::vector<const char*>& rest,
                          std::string& error) {
    rest.push_back(argv[0]);
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string name = arg, value;
        bool hasValue = false;
        const size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        auto takeValue = [&](std::string& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = name + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (name == "--frames") {
            if (!takeValue(v)) return false;
            if (!ParseCount(v, ro.frames)) {
                error = "--frames needs a frame count, not '" + v + "'";
                return false;
            }
        } else if (name == "--keys") {
            if (!takeValue(ro.keys)) return false;
        } else if (name == "--touch") {
            if (!takeValue(ro.touch)) return false;
        } else if (name == "--screenshot") {
            if (!takeValue(ro.screenshot)) return false;
        } else if (name == "--screenshot-every") {
            if (!takeValue(v)) return false;
            if (!ParseCount(v, ro.screenshotEvery) || ro.screenshotEvery == 0) {
                error = "--screenshot-every needs a frame interval N >= 1, not '" + v + "'";
                return false;
            }
            if (i + 1 >= argc) {
                error = "--screenshot-every needs a folder after N";
                return false;
            }
            ro.screenshotDir = argv[++i];
        } else if (name == "--battery-dir") {
            if (!takeValue(ro.batteryDir)) return false;
            if (ro.batteryDir.empty()) {
                error = "--battery-dir needs a folder";
                return false;
            }
        } else if (name == "--wav") {
            if (!takeValue(ro.wav)) return false;
            if (ro.wav.empty()) {
                error = "--wav needs a file name";
                return false;
            }
        } else if (name == "--hash" && !hasValue) {
            ro.hash = true;
        } else if (name == "--until-poweroff" && !hasValue) {
            ro.untilPoweroff = true;
        } else if (name == "--print-fps" && !hasValue) {
            ro.printFps = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    return true;
}

void AddRunnerHelp(CmdLineOptions& o) {
    o.extraHeading = "Arguments of the headless runner:";
    o.extraSpecs = {
        {"frames", true, "N", "Run N frames, then exit"},
        {"keys", true, "SCRIPT", "Keys held from a frame on, e.g. \"60:START 64: 120:A+B 124:\""},
        {"touch", true, "SCRIPT", "Touch positions from a frame on, e.g. \"100:128,96 104:\""},
        {"screenshot", true, "FILE.png", "Write both screens (upper above lower) after the last frame"},
        {"screenshot-every", true, "N DIR", "Write both screens every N frames into DIR"},
        {"battery-dir", true, "DIR", "Keep the game card's save file (\".vlv\") in DIR"},
        {"wav", true, "FILE.wav", "Record the emulated sound to FILE.wav"},
        {"hash", false, "", "Print a hash of both screens and of main RAM after the last frame"},
        {"until-poweroff", false, "",
         "Stop when the guest powers off; exit 0 if it printed PASS and no FAIL"},
        {"print-fps", false, "", "Print the frames per second at the end"},
    };
}

void ApplyToSettings(const CmdLineOptions& o) {
    CoreSettings& s = coreSettings;
    if (o.numCores != -1) s.processorCount = (u32)o.numCores;
    if (o.jitEnable >= 0) s.jitEnabled = o.jitEnable != 0;
    if (o.jitSize > 0) s.jitBlockSize = (u32)o.jitSize;
    if (o.advancedTiming >= 0) s.advancedTiming = o.advancedTiming != 0;
    if (o.rigorousTiming >= 0) s.rigorousTiming = o.rigorousTiming != 0;
    if (o.gameHacks >= 0) s.gameHacks.enabled = o.gameHacks != 0;
    if (!o.trovixImport.empty()) s.trovixImportPath = o.trovixImport;
    s.consoleType = o.consoleTypeValue;
    s.debugConsole = o.debugConsole;
    if (!o.biosArm9.empty() && !o.biosArm7.empty()) {
        s.useExtBios = true;
        std::snprintf(s.arm9BiosPath, sizeof(s.arm9BiosPath), "%s", o.biosArm9.c_str());
        std::snprintf(s.arm7BiosPath, sizeof(s.arm7BiosPath), "%s", o.biosArm7.c_str());
    }
    if (o.biosSwi >= 0) s.swiFromBios = o.biosSwi != 0;
    if (!o.firmwarePath.empty()) {
        s.useExtFirmware = true;
        std::snprintf(s.firmwarePath, sizeof(s.firmwarePath), "%s", o.firmwarePath.c_str());
    }
    if (o.firmwareBoot >= 0) s.bootFromFirmware = o.firmwareBoot != 0;
    if (o.preloadRom) s.preloadRom = true;
    if (o.language >= 0) s.firmwareUserSettings.language = (u8)o.language;
    s.rtcHourOffset = o.rtcHourOffset;
    if (o.spuSynchMode >= 0) s.spuSyncMode = o.spuSynchMode;
    if (o.spuSynchMethod >= 0) s.spuSyncMethod = o.spuSynchMethod;
    if (o.spuAdvanced >= 0) s.spuAdvancedCapture = o.spuAdvanced != 0;
    // No host output here: in synch mode 0 the emulated unit then only advances, and mixes only
    // while something records.
    if (o.disableSound) s.spuSyncMode = 0;
}

// The 3D renderer and its options; the software renderer unless the command line names another.
void Apply3DOptions(const CmdLineOptions& o) {
    Render3DSettings& s = render3DSettings;
    if (o.textureDeposterize) s.textureDeposterize = true;
    if (o.textureSmooth) s.textureSmooth = true;
    if (o.textureUpscale > 0) s.textureScalingFactor = (u32)o.textureUpscale;
    // NONE, SW, OLDGL, GL, AUTOGL as core3DList indices.
    static constexpr int INDEX[6] = {RENDERER3D_SOFT,       RENDERER3D_NONE,      RENDERER3D_SOFT,
                                     RENDERER3D_OPENGL_OLD, RENDERER3D_OPENGL_32, RENDERER3D_OPENGL_32};
    const int choice = o.render3dMain >= 1 && o.render3dMain <= 5 ? INDEX[o.render3dMain] : RENDERER3D_SOFT;
    if (!gpuCore) return;
    if (gpuCore->Request3DRendererChange(choice) != choice)
        std::fprintf(stderr, "vexlora-headless: 3D renderer \"%s\" is not available in this build\n",
                     core3DList[choice]->name);
}

// The slot devices exist only after InitSystem.
void ApplySlotOptions(const CmdLineOptions& o) {
    if (!o.gbaSlotRom.empty()) {
        gbaCartridgeRomPath = o.gbaSlotRom;
        Slot2_SelectDevice(NDS_SLOT2_GBACART);
    }
    if (o.cflashGiven) {
        compactFlashSource = o.cflashFile;
        compactFlashMode = o.cflashMode == 0 ? 1 : 0;
        Slot2_SelectDevice(NDS_SLOT2_CFLASH);
    }
    static const struct {
        const char* name;
        u32 type;
    } SLOT1_NAMES[] = {{"NONE", NDS_SLOT1_NONE},
                       {"RETAIL", NDS_SLOT1_RETAIL_AUTO},
                       {"R4", NDS_SLOT1_R4},
                       {"RETAILNAND", NDS_SLOT1_RETAIL_NAND},
                       {"RETAILMCDROM", NDS_SLOT1_RETAIL_MCROM},
                       {"RETAILDEBUG", NDS_SLOT1_RETAIL_DEBUG}};
    for (const auto& n : SLOT1_NAMES)
        if (o.slot1 == n.name) Slot1_SelectDevice(n.type);
    if (!o.slot1FatDir.empty()) fatImageSourceFolder = o.slot1FatDir;
}

bool FileIsReadable(const std::string& path, std::string& why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        why = "no such file";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a game image";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = "cannot be opened for reading";
        return false;
    }
    std::fclose(f);
    return true;
}

void ApplyFrameInput(const std::vector<KeyStep>& keys, const std::vector<TouchStep>& touches, u32 frame) {
    const u32 m = KeysHeldAt(keys, frame);
    auto held = [&](InputButton b) { return (u8)((m >> b) & 1); };
    Input_SetButtons(held(BUTTON_RIGHT), held(BUTTON_LEFT), held(BUTTON_DOWN), held(BUTTON_UP),
                     held(BUTTON_SELECT), held(BUTTON_START), held(BUTTON_B), held(BUTTON_A), held(BUTTON_Y),
                     held(BUTTON_X), held(BUTTON_L), held(BUTTON_R), held(BUTTON_DEBUG), held(BUTTON_LID));
    const TouchStep* t = TouchAt(touches, frame);
    if (t && t->down)
        Input_SetTouch(t->x, t->y);
    else
        Input_ReleaseTouch();
    Input_Commit();
    Input_Apply();
}

// Both screens (upper above lower) at the size they were rendered at.
bool WriteScreenshot(const std::string& path) {
    if (!gpuCore) return false;
    const u32 w = (u32)gpuCore->scaledWidth, h = (u32)gpuCore->scaledHeight;
    const u64 n = (u64)w * h;
    std::vector<u8> rgb(n * 2 * 3);
    for (int s = 0; s < 2; s++) {
        const void* px = gpuCore->PresentedPixels(s);
        if (!px) continue;
        u8* out = rgb.data() + (u64)s * n * 3;
        if (gpuCore->outputFormat == PIXEL_FORMAT_RGBA5551) {
            ConvertColor5551To888(static_cast<const u16*>(px), out, (u32)n);
            continue;
        }
        // 32-bit frames leave the core as 8 bits a channel, red first.
        const u32* p32 = static_cast<const u32*>(px);
        for (u64 i = 0; i < n; i++) {
            out[3 * i + 0] = (u8)p32[i];
            out[3 * i + 1] = (u8)(p32[i] >> 8);
            out[3 * i + 2] = (u8)(p32[i] >> 16);
        }
    }
    return Png_Encode(path, rgb.data(), w, h * 2, w * 3, 3);
}

u64 Fnv1a(const void* data, size_t n, u64 h = 0xCBF29CE484222325ull) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

void PrintHashes() {
    u64 screens = 0xCBF29CE484222325ull;
    for (int s = 0; s < 2; s++) {
        const u16* px = gpuCore ? gpuCore->ScreenPixels(s) : nullptr;
        if (px) {
            // Only the 15 colour bits: the unused bit 15 carries no picture.
            for (int i = 0; i < SCREEN_W * SCREEN_H; i++) {
                const u16 c = px[i] & 0x7FFF;
                screens = Fnv1a(&c, 2, screens);
            }
        }
    }
    const u64 ram = Fnv1a(mmu.mainRam, (size_t)mmu.mainRamMask8 + 1);
    std::printf("screens-hash: %016llx\nram-hash: %016llx\n", (unsigned long long)screens,
                (unsigned long long)ram);
}

} // namespace

int main(int argc, char** argv) {
    RunnerOptions ro;
    std::vector<const char*> rest;
    std::string error;
    CmdLineOptions options;
    AddRunnerHelp(options);
    if (!ExtractRunnerOptions(argc, argv, ro, rest, error)) {
        std::fprintf(stderr, "vexlora-headless: %s\n\n%s", error.c_str(), CmdLine_HelpText(options).c_str());
        return EXIT_USAGE;
    }
    const int parsed = CmdLine_ParseAndReport(options, (int)rest.size(), rest.data());
    if (parsed >= 0) return parsed == 0 ? EXIT_OK : EXIT_USAGE;
    CmdLine_Apply(options);

    std::vector<KeyStep> keySteps;
    std::vector<TouchStep> touchSteps;
    if (!ParseKeyScript(ro.keys, keySteps, error) || !ParseTouchScript(ro.touch, touchSteps, error)) {
        std::fprintf(stderr, "vexlora-headless: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    if (options.ndsFile.empty() && options.trovixImport.empty()) {
        std::fprintf(stderr, "vexlora-headless: no game image given\n\n%s",
                     CmdLine_HelpText(options).c_str());
        return EXIT_USAGE;
    }
    if (!ro.screenshotDir.empty()) {
        struct stat st {};
        if (stat(ro.screenshotDir.c_str(), &st) != 0 && mkdir(ro.screenshotDir.c_str(), 0777) != 0) {
            std::fprintf(stderr, "vexlora-headless: cannot create folder '%s'\n", ro.screenshotDir.c_str());
            return EXIT_SCREENSHOT;
        }
    }

    if (!ro.batteryDir.empty()) {
        // Relative to where the runner was started, not to the user data folder.
        std::string dir = ro.batteryDir;
        if (!Path_IsAbsolute(dir)) {
            char cwd[4096];
            if (getcwd(cwd, sizeof(cwd))) dir = Path_Join(cwd, dir);
        }
        pathSettings.SetPathString(PathSettings::Battery, dir);
    }

    HeadlessHost host;
    HostInterface_Set(&host);
    ApplyToSettings(options);
    const int init = InitSystem();
    if (init != 0) {
        std::fprintf(stderr, "vexlora-headless: the console could not be started (status %d)\n", init);
        HostInterface_Set(nullptr);
        return options.trovixImport.empty() ? EXIT_BAD_IMAGE : EXIT_USAGE;
    }
    ApplySlotOptions(options);
    Apply3DOptions(options);
    HeadlessFrameListener listener;
    if (gpuCore) gpuCore->SetFrameListener(&listener);
    if (gpuCore && options.gpuResolutionMultiplier > 1) {
        const u64 m = (u64)options.gpuResolutionMultiplier;
        gpuCore->SetFramebufferSize(GPU_SCREEN_WIDTH * m, GPU_SCREEN_HEIGHT * m);
    }

    const std::string& image = options.ndsFile;
    std::string why;
    const std::string physical = image.substr(0, image.find('|'));
    if (!FileIsReadable(physical, why)) {
        std::fprintf(stderr, "vexlora-headless: cannot load '%s': %s\n", image.c_str(), why.c_str());
        ShutdownSystem();
        HostInterface_Set(nullptr);
        return EXIT_BAD_IMAGE;
    }
    if (LoadRom(image.c_str()) < 1) {
        std::fprintf(stderr, "vexlora-headless: cannot load '%s': not a valid game image\n", image.c_str());
        ShutdownSystem();
        HostInterface_Set(nullptr);
        return EXIT_BAD_IMAGE;
    }

    if (!ro.wav.empty() && !WavRecorder_Open(ro.wav.c_str(), WAV_SOURCE_CORE)) {
        std::fprintf(stderr, "vexlora-headless: cannot create '%s'\n", ro.wav.c_str());
        ShutdownSystem();
        HostInterface_Set(nullptr);
        return EXIT_WAV;
    }

    StdoutCapture capture;
    if (ro.untilPoweroff && !capture.Start())
        std::fprintf(stderr, "vexlora-headless: cannot watch the guest's output\n");

    int result = EXIT_OK;
    const long frames = ro.frames >= 0 ? ro.frames : (ro.untilPoweroff ? 36000 : 600);
    const auto t0 = std::chrono::steady_clock::now();
    long ran = 0;
    for (; ran < frames; ran++) {
        if (emulationStopInfo.reason != STOP_REASON_NONE || !executeEnabled.load(std::memory_order_relaxed))
            break;
        ApplyFrameInput(keySteps, touchSteps, (u32)ran);
        ExecuteCoreFrame();
        if (ro.screenshotEvery > 0 && (ran + 1) % ro.screenshotEvery == 0) {
            char name[64];
            std::snprintf(name, sizeof(name), "/frame_%06ld.png", ran + 1);
            if (!WriteScreenshot(ro.screenshotDir + name)) {
                std::fprintf(stderr, "vexlora-headless: cannot write '%s%s'\n", ro.screenshotDir.c_str(),
                             name);
                result = EXIT_SCREENSHOT;
                break;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::fflush(stdout);
    capture.Stop();
    // Finished whatever stopped the run, so the file's sizes always match its samples.
    const bool wavFailed = !ro.wav.empty() && !WavRecorder_Close();

    const EmulationStopInfo stop = emulationStopInfo;
    if (stop.reason == STOP_REASON_CPU_EXCEPTION || stop.reason == STOP_REASON_OTHER) {
        std::fprintf(
            stderr,
            "vexlora-headless: emulation stopped at frame %ld (reason %u, %s): ARM9 %08X [%08X], ARM7 %08X "
            "[%08X]\n",
            ran, stop.reason, stop.value == 2 ? "ARM7" : "ARM9", stop.arm9InstructionAddress,
            stop.arm9Instruction, stop.arm7InstructionAddress, stop.arm7Instruction);
        if (result == EXIT_OK) result = EXIT_EXCEPTION;
    }
    if (ro.untilPoweroff && result == EXIT_OK) {
        const std::string out = capture.Text();
        const bool pass = out.find("PASS") != std::string::npos;
        const bool fail = out.find("FAIL") != std::string::npos;
        const bool poweredOff = stop.reason == STOP_REASON_POWER_OFF;
        if (!poweredOff)
            std::fprintf(stderr, "vexlora-headless: the guest did not power off within %ld frames\n", ran);
        if (!pass || fail) {
            std::fprintf(stderr, "vexlora-headless: %s\n",
                         fail ? "the guest reported FAIL" : "the guest never printed PASS");
            result = EXIT_TEST_FAILED;
        }
    }
    if (!ro.screenshot.empty() && !WriteScreenshot(ro.screenshot)) {
        std::fprintf(stderr, "vexlora-headless: cannot write '%s'\n", ro.screenshot.c_str());
        if (result == EXIT_OK) result = EXIT_SCREENSHOT;
    }
    if (wavFailed) {
        std::fprintf(stderr, "vexlora-headless: the WAV recording '%s' could not be written\n",
                     ro.wav.c_str());
        if (result == EXIT_OK) result = EXIT_WAV;
    }
    if (ro.hash) PrintHashes();
    if (ro.printFps)
        std::printf("frames: %ld, seconds: %.3f, fps: %.1f\n", ran, seconds,
                    seconds > 0 ? ran / seconds : 0.0);
    std::fflush(stdout);

    if (gpuCore) gpuCore->SetFrameListener(nullptr);
    ShutdownSystem();
    HostInterface_Set(nullptr);
    return result;
}
