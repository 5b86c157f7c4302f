/*
 * Drives the emulator core from a test, one frame at a time: Load boots an image and restarts the
 * frame count, then Run feeds the inputs due at each frame before executing it. The machine itself
 * lives in the core's globals, so runners in one process share it: loading through a second runner
 * changes what the first one's memory and stop queries report. Only the frame count, the timelines
 * and the captured text belong to a runner.
 */
#include "rom_runner.h"
#include "core/machine.h"

#include "core/MMU.h"
#include "core/corestate.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "support/temp_dir.h"
#include "utils/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace {
// Set only once InitSystem has returned 0, so after a failure the next runner constructed tries
// again.
bool systemInitialised = false;
} // namespace

// Wraps the keys as a one-step script at frame 0. Text that parses into more than one step is
// refused, and the mask is 0 on failure.
bool KeyTimeline::KeyMask(const std::string& keys, u32* mask) {
    *mask = 0;
    std::vector<KeyStep> parsed;
    std::string error;
    if (!ParseKeyScript("0:" + keys, parsed, error) || parsed.size() != 1) return false;
    *mask = parsed[0].mask;
    return true;
}

bool KeyTimeline::Parse(const std::string& script, std::string* error) {
    // Parsed aside first, so a bad script leaves the timeline unchanged; a good one adds to the
    // steps already there.
    std::vector<KeyStep> parsed;
    std::string why;
    if (!ParseKeyScript(script, parsed, why)) {
        if (error) *error = why;
        return false;
    }
    steps.insert(steps.end(), parsed.begin(), parsed.end());
    SortSteps();
    return true;
}

// Press(10, "A", 4) adds A at frame 10 and an empty mask at frame 14. That second step names no
// key, so it isn't a release of A alone.
void KeyTimeline::Press(u32 frame, const std::string& keys, u32 holdFrames) {
    u32 mask = 0;
    KeyMask(keys, &mask);
    steps.push_back({frame, mask});
    steps.push_back({frame + holdFrames, 0});
    SortSteps();
}

// Stable, so steps of the same frame keep the order they were added in: a press added at frame 14
// stays behind an earlier press's release at 14.
void KeyTimeline::SortSteps() {
    std::stable_sort(steps.begin(), steps.end(),
                     [](const KeyStep& a, const KeyStep& b) { return a.frame < b.frame; });
}

u32 KeyTimeline::HeldAt(u32 frame) const {
    return KeysHeldAt(steps, frame);
}

RomRunner::RomRunner() {
    if (!systemInitialised) {
        // Saves the programs write go to a scratch folder of this test process, never into the
        // user's own battery folder.
        const std::string battery = ProcessTempDir() + "/battery";
        std::filesystem::remove_all(battery);
        pathSettings.SetPathString(PathSettings::Battery, battery);
        systemInitialised = InitSystem() == 0;
    }
}

RomRunner::~RomRunner() = default;

bool RomRunner::Load(const std::string& path, std::string* error) {
    if (!systemInitialised) {
        if (error) *error = "InitSystem failed";
        return false;
    }
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        if (error) *error = "cannot open " + path;
        return false;
    }
    const int r = LoadRom(path.c_str());
    if (r < 1) {
        if (error) *error = "LoadRom returned " + std::to_string(r) + " for " + path;
        return false;
    }
    // Timelines count from this boot. Keys and touches are kept, so a runner that loads again
    // replays them.
    frame = 0;
    printed.clear();
    // The software renderer, as the headless runner selects it by default.
    if (gpuCore && currentCore3DIndex != RENDERER3D_SOFT) gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
    return true;
}

void RomRunner::ApplyInput() {
    const u32 m = keys.HeldAt(frame);
    auto held = [&](InputButton b) { return static_cast<u8>((m >> b) & 1); };
    Input_SetButtons(held(BUTTON_RIGHT), held(BUTTON_LEFT), held(BUTTON_DOWN), held(BUTTON_UP),
                     held(BUTTON_SELECT), held(BUTTON_START), held(BUTTON_B), held(BUTTON_A), held(BUTTON_Y),
                     held(BUTTON_X), held(BUTTON_L), held(BUTTON_R), held(BUTTON_DEBUG), held(BUTTON_LID));
    bool touching = false;
    u16 tx = 0, ty = 0;
    // The last entry at or before this frame decides. With (128, 96) from frame 10 and x = 0xFFFF
    // from frame 20, frame 15 touches and frame 20 releases. The early break relies on the sort in
    // Run.
    for (const auto& [from, xy] : touches) {
        if (from > frame) break;
        touching = xy.first != 0xFFFF;
        tx = xy.first;
        ty = xy.second;
    }
    if (touching)
        Input_SetTouch(tx, ty);
    else
        Input_ReleaseTouch();
    Input_Commit();
}

u32 RomRunner::Run(u32 frames) {
    u32 n = 0;
    std::sort(touches.begin(), touches.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // GoogleTest allows one stdout capture at a time, so a caller must not hold its own around
    // Run.
    testing::internal::CaptureStdout();
    // The stop is checked before each frame: the frame that causes it is counted, and a stopped
    // machine runs none. The frame number carries on between calls.
    for (; n < frames && !Stopped(); ++n, ++frame) {
        ApplyInput();
        ExecuteCoreFrame();
    }
    std::fflush(stdout);
    printed += testing::internal::GetCapturedStdout();
    return n;
}

// False covers both the limit being reached and a stop for another reason; Stopped tells them
// apart.
bool RomRunner::RunUntilPowerOff(u32 maxFrames) {
    Run(maxFrames);
    return PoweredOff();
}

bool RomRunner::Stopped() const {
    return emulationStopInfo.reason != STOP_REASON_NONE || !executeEnabled.load(std::memory_order_relaxed);
}

bool RomRunner::PoweredOff() const {
    return emulationStopInfo.reason == STOP_REASON_POWER_OFF;
}

EmulationStopInfo RomRunner::StopInfo() const {
    return emulationStopInfo;
}

std::string RomRunner::StopDescription() const {
    const EmulationStopInfo& s = emulationStopInfo;
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "stop reason %u value %u after %u frames; ARM9 R15 %08X instr %08X at %08X; "
                  "ARM7 R15 %08X instr %08X at %08X",
                  s.reason, s.value, frame, s.arm9R15, s.arm9Instruction, s.arm9InstructionAddress, s.arm7R15,
                  s.arm7Instruction, s.arm7InstructionAddress);
    return buf;
}

u32 RomRunner::Read32(u32 addr) const {
    // The mask folds the address into main RAM: with 4 MiB, 0x027FE000 reads offset 0x3FE000.
    return ReadLE32(mmu.mainRam, addr & mmu.mainRamMask32);
}

std::string RomRunner::GuestLog() const {
    constexpr u32 LOG_ADDR = 0x027FE000, LOG_MAGIC = 0x474F4C56, LOG_CAPACITY = 0xFF0;
    if (Read32(LOG_ADDR) != LOG_MAGIC) return {};
    // The text starts 8 bytes in, after the magic and length words. The cap bounds the read
    // whatever length the guest wrote.
    const u32 len = std::min(Read32(LOG_ADDR + 4), LOG_CAPACITY);
    std::string s;
    for (u32 i = 0; i < len; ++i)
        s += static_cast<char>(mmu.mainRam[(LOG_ADDR + 8 + i) & mmu.mainRamMask8]);
    return s;
}

const u16* RomRunner::Screen(int screen) const {
    return gpuCore ? gpuCore->ScreenPixels(screen) : nullptr;
}

const u16* RomRunner::VramBank(int bank) const {
    // The bank number wraps at four, so 5 gives bank 1. The pointer is into live VRAM, so copy the
    // data to compare it across frames.
    return reinterpret_cast<const u16*>(mmu.vram + (bank & 3) * VRAM_BANK_SIZE_ABCD);
}
