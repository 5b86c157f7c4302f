/*
 * Carries parsed command-line options into the global settings, the slot devices and the display.
 * Many options use a negative number or an empty string for "not given", and those leave the
 * current setting alone. The three steps are separate because they touch different state:
 * settings, slot selection, and a graphics core that must already exist for the resolution to take
 * effect.
 */
#include "system/options.h"

#include "addons/loaded_rom.h"
#include "addons/slot1.h"
#include "addons/slot2.h"
#include "core/settings.h"
#include "filters/frame_filter.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "opengl/gl_renderer.h"
#include "system/run_files.h"
#include "utils/cmdline.h"

void SystemOptions_ApplyToSettings(const CmdLineOptions& o) {
    CoreSettings& s = coreSettings;
    // -1 means the option was absent, so the earlier processor count stays.
    if (o.numCores != -1) s.processorCount = (u32)o.numCores;
    if (o.advancedTiming >= 0) s.advancedTiming = o.advancedTiming != 0;
    if (o.jitEnable >= 0) s.jitEnabled = o.jitEnable != 0;
    if (o.jitSize != -1) s.jitBlockSize = (u32)o.jitSize;
    if (o.rigorousTiming >= 0) s.rigorousTiming = o.rigorousTiming != 0;
    if (o.gameHacks >= 0) s.gameHacks.enabled = o.gameHacks != 0;
    if (!o.trovixImport.empty()) s.trovixImportPath = o.trovixImport;
    if (!o.saveDb.empty()) s.romDatabaseFile = o.saveDb;
    // The text only tells whether the option was given; the values copied were already parsed from
    // it.
    if (!o.consoleType.empty()) {
        s.consoleType = o.consoleTypeValue;
        s.debugConsole = o.debugConsole;
    }
    // Both BIOS files are needed: naming just one changes nothing here.
    if (!o.biosArm9.empty() && !o.biosArm7.empty()) {
        s.useExtBios = true;
        s.arm9BiosPath = o.biosArm9;
        s.arm7BiosPath = o.biosArm7;
    }
    if (o.biosSwi >= 0) s.swiFromBios = o.biosSwi != 0;
    if (!o.firmwarePath.empty()) {
        s.useExtFirmware = true;
        s.firmwarePath = o.firmwarePath;
    }
    if (o.firmwareBoot >= 0) s.bootFromFirmware = o.firmwareBoot != 0;
    if (o.language >= 0) s.firmwareUserSettings.language = (u8)o.language;
    // Copied without a test, so a run that does not name an offset still replaces the stored one
    // with the option's default.
    s.rtcHourOffset = o.rtcHourOffset;
    // Must come before the disableSound test below, which then overrides any synch mode given
    // here.
    if (o.spuSynchMode >= 0) s.spuSyncMode = o.spuSynchMode;
    if (o.spuSynchMethod >= 0) s.spuSyncMethod = o.spuSynchMethod;
    if (o.spuAdvanced >= 0) s.spuAdvancedCapture = o.spuAdvanced != 0;
    // No host output: in synch mode 0 the emulated unit then only advances, and mixes only while
    // something records.
    if (o.disableSound) s.spuSyncMode = 0;
    // This can only switch preloading on; leaving the option out does not turn it off.
    if (o.preloadRom) s.preloadRom = true;
    // All four intensities are replaced on every call, given or not.
    scanlineIntensities = {o.scanlineFilterA, o.scanlineFilterB, o.scanlineFilterC, o.scanlineFilterD};
    Render3DSettings& r = render3DSettings;
    if (o.textureDeposterize) r.textureDeposterize = true;
    if (o.textureSmooth) r.textureSmooth = true;
    if (o.textureUpscale > 0) r.textureScalingFactor = (u32)o.textureUpscale;
    GLRenderSettings& g = glRenderSettings;
    if (o.multisampleSize >= 0) g.multisampleSize = (u32)o.multisampleSize;
    if (o.shadowPolygon >= 0) g.enableShadowPolygon = o.shadowPolygon != 0;
    if (o.specialZeroAlphaBlending >= 0) g.enableSpecialZeroAlphaBlending = o.specialZeroAlphaBlending != 0;
    if (o.ndsDepthCalculation >= 0) g.enableNDSDepthCalculation = o.ndsDepthCalculation != 0;
    if (o.depthLEqualPolygonFacing >= 0) g.enableDepthLEqualPolygonFacing = o.depthLEqualPolygonFacing != 0;
}

void SystemOptions_ApplySlots(const CmdLineOptions& o, const std::vector<std::string>& scripts) {
    // Assigning the scripts discards the previous list, so applying the options again does not
    // pile up entries; the named input files are then appended.
    runInputFiles = scripts;
    for (const RunFile& r : RunFiles_Inputs(o))
        if (!r.path.empty()) runInputFiles.push_back(r.path);
    if (!o.gbaSlotRom.empty()) {
        gbaCartridgeRomPath = o.gbaSlotRom;
        Slot2_SelectDevice(NDS_SLOT2_GBACART);
    }
    // Comes after the GBA cartridge, so when both are given the CompactFlash device is selected
    // last.
    if (o.cflashGiven) {
        compactFlashSource = o.cflashFile;
        // The option's sense is inverted here: 0 becomes mode 1, and any other value becomes mode
        // 0.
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
    // Names must match exactly, upper case included; an empty or unknown name keeps the device
    // already selected.
    for (const auto& n : SLOT1_NAMES)
        if (o.slot1 == n.name) Slot1_SelectDevice(n.type);
    if (!o.slot1FatDir.empty()) fatImageSourceFolder = o.slot1FatDir;
}

void SystemOptions_ApplyResolution(const CmdLineOptions& o) {
    // A multiplier below 1 leaves the size as it is, since zero would give an empty framebuffer.
    if (!gpuCore || o.gpuResolutionMultiplier < 1) return;
    // Applied to both sides: 3 turns 256 x 192 into 768 x 576.
    const u64 m = (u64)o.gpuResolutionMultiplier;
    gpuCore->SetFramebufferSize(GPU_SCREEN_WIDTH * m, GPU_SCREEN_HEIGHT * m);
}
