#pragma once
// The headless runner's input timelines: "60:START 64: 120:A+B 124:" holds START on frames
// 60-63 and A and B on 120-123; "100:128,96 104:" touches (128, 96) on frames 100-103.
#include <string>
#include <vector>
#include "types.h"

struct KeyStep {
    u32 frame;
    u32 mask; // bit n = InputButton n
};
struct TouchStep {
    u32 frame;
    bool down;
    u16 x, y;
};

// The microphone key "MIC", the bit above the InputButton ones.
constexpr u32 HEADLESS_MIC_KEY_BIT = 14;
// Key name ("A", "START", "LID", "MIC", ...) to its bit mask; 0 when unknown.
u32 HeadlessKeyMask(const std::string& name);
// false with a message naming the bad token.
bool ParseKeyScript(const std::string& script, std::vector<KeyStep>& out, std::string& error);
bool ParseTouchScript(const std::string& script, std::vector<TouchStep>& out, std::string& error);
u32 KeysHeldAt(const std::vector<KeyStep>& steps, u32 frame);
// Last step at or before frame; none means no touch.
const TouchStep* TouchAt(const std::vector<TouchStep>& steps, u32 frame);
