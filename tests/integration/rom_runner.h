#pragma once
// Runs a cartridge image in-process through the console core's API: load, run frames with a
// scripted key and touch timeline, then look at what the guest printed, its memory and screens.
#include "core/input.h"
#include "frontend/headless/input_script.h"
#include "system/system.h"
#include "types.h"

#include <string>
#include <vector>

// Keys held from a frame on, in the headless runner's notation: "60:START 64: 120:A+B 124:"
// holds START on frames 60-63 and A and B on frames 120-123.
class KeyTimeline {
  public:
    bool Parse(const std::string& script, std::string* error);
    // Appends a press of `keys` ("A", "UP", "A+B") for `holdFrames` from `frame` on.
    void Press(u32 frame, const std::string& keys, u32 holdFrames = 4);
    u32 HeldAt(u32 frame) const; // bit mask of InputButton
    static bool KeyMask(const std::string& keys, u32* mask);

  private:
    void SortSteps();
    std::vector<KeyStep> steps; // sorted by frame
};

class RomRunner {
  public:
    RomRunner();
    ~RomRunner();

    // Loads and boots an image; false with a reason when the core refuses it.
    bool Load(const std::string& path, std::string* error);
    // Runs up to `frames` frames; stops early when the emulation stops (power-off, exception).
    // Returns the number of frames run.
    u32 Run(u32 frames);
    // Runs until the guest powers off, at most maxFrames.
    bool RunUntilPowerOff(u32 maxFrames);

    KeyTimeline keys;
    std::vector<std::pair<u32, std::pair<u16, u16>>> touches; // from frame: x, y (release: x = 0xFFFF)

    u32 FramesRun() const { return frame; }
    bool Stopped() const;
    bool PoweredOff() const;
    EmulationStopInfo StopInfo() const;
    std::string StopDescription() const;

    // Everything the guest printed through the debug-print SWI while running (standard output).
    const std::string& Printed() const { return printed; }
    // The guest test runtime's log in main RAM (our own programs only).
    std::string GuestLog() const;

    u32 Read32(u32 arm9Address) const; // main RAM only, no side effects
    const u16* Screen(int screen) const;
    const u16* VramBank(int bank) const; // A-D, LCDC layout

  private:
    void ApplyInput();
    u32 frame = 0;
    std::string printed;
};
