/*
 * Turns the text timelines for keys and touch into lists of steps sorted by frame, then answers
 * which step applies at a given frame. Each step is the whole state from its frame until the next
 * step, not a change to the one before. The lookups stop at the first later step, so they need the
 * order the parsers leave.
 */
#include "frontend/headless/input_script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "system/input.h"

namespace {

struct KeyName {
    const char* name;
    InputButton button;
};
// Names must be in capitals, because HeadlessKeyMask raises the asked name before comparing.
constexpr KeyName KEY_NAMES[] = {
    {"A", BUTTON_A},         {"B", BUTTON_B},       {"SELECT", BUTTON_SELECT}, {"START", BUTTON_START},
    {"RIGHT", BUTTON_RIGHT}, {"LEFT", BUTTON_LEFT}, {"UP", BUTTON_UP},         {"DOWN", BUTTON_DOWN},
    {"R", BUTTON_R},         {"L", BUTTON_L},       {"X", BUTTON_X},           {"Y", BUTTON_Y},
    {"DEBUG", BUTTON_DEBUG}, {"LID", BUTTON_LID},
};
static_assert(HEADLESS_MIC_KEY_BIT == BUTTON_COUNT, "the microphone key sits above the buttons");

// Allowing digits only keeps out the signs and spaces strtoul would accept, and nine of them at
// most (999999999) always fit in 32 bits.
bool ParseFrame(const std::string& token, size_t colon, u32& frame) {
    if (colon == 0 || colon == std::string::npos) return false;
    const std::string num = token.substr(0, colon);
    if (num.find_first_not_of("0123456789") != std::string::npos || num.size() > 9) return false;
    frame = (u32)std::strtoul(num.c_str(), nullptr, 10);
    return true;
}

// The range is checked before the value is narrowed, so max must not exceed 65535.
bool ParseU16(const std::string& s, u16& v, u32 max) {
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long n = std::strtoul(s.c_str(), nullptr, 10);
    if (n > max) return false;
    v = (u16)n;
    return true;
}

} // namespace

u32 HeadlessKeyMask(const std::string& name) {
    std::string upper = name;
    for (char& c : upper)
        c = (char)std::toupper((unsigned char)c);
    for (const KeyName& k : KEY_NAMES)
        if (upper == k.name) return 1u << k.button;
    return upper == "MIC" ? 1u << HEADLESS_MIC_KEY_BIT : 0;
}

// On failure, out still holds the steps before the bad token, unsorted, so the caller must not use
// it.
bool ParseKeyScript(const std::string& script, std::vector<KeyStep>& out, std::string& error) {
    out.clear();
    std::istringstream in(script);
    std::string token;
    while (in >> token) {
        const size_t colon = token.find(':');
        KeyStep step{0, 0};
        if (!ParseFrame(token, colon, step.frame)) {
            error = "bad key step '" + token + "' (expected FRAME:KEY+KEY)";
            return false;
        }
        std::string keys = token.substr(colon + 1);
        size_t pos = 0;
        // No keys at all, as in "64:", leaves the mask 0 and releases everything. The <= lets "A+"
        // reach the empty name after its plus, which is refused as unknown; with < it would pass
        // as "A".
        while (!keys.empty() && pos <= keys.size()) {
            const size_t plus = keys.find('+', pos);
            const std::string name =
                keys.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
            const u32 m = HeadlessKeyMask(name);
            if (m == 0) {
                error = "unknown key '" + name + "' in '" + token + "'";
                return false;
            }
            step.mask |= m;
            if (plus == std::string::npos) break;
            pos = plus + 1;
        }
        out.push_back(step);
    }
    // A stable sort keeps steps of the same frame in written order, so the last one written wins
    // in KeysHeldAt.
    std::stable_sort(out.begin(), out.end(),
                     [](const KeyStep& a, const KeyStep& b) { return a.frame < b.frame; });
    return true;
}

bool ParseTouchScript(const std::string& script, std::vector<TouchStep>& out, std::string& error) {
    out.clear();
    std::istringstream in(script);
    std::string token;
    while (in >> token) {
        const size_t colon = token.find(':');
        TouchStep step{0, false, 0, 0};
        if (!ParseFrame(token, colon, step.frame)) {
            error = "bad touch step '" + token + "' (expected FRAME:X,Y or FRAME:)";
            return false;
        }
        const std::string xy = token.substr(colon + 1);
        if (!xy.empty()) {
            const size_t comma = xy.find(',');
            // "1,2,3" fails here too, since "2,3" is not all digits.
            if (comma == std::string::npos || !ParseU16(xy.substr(0, comma), step.x, 255) ||
                !ParseU16(xy.substr(comma + 1), step.y, 191)) {
                error = "bad touch position in '" + token + "' (x 0-255, y 0-191)";
                return false;
            }
            step.down = true;
        }
        out.push_back(step);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TouchStep& a, const TouchStep& b) { return a.frame < b.frame; });
    return true;
}

u32 KeysHeldAt(const std::vector<KeyStep>& steps, u32 frame) {
    u32 mask = 0;
    for (const KeyStep& s : steps) {
        if (s.frame > frame) break;
        // Replaces the mask instead of adding to it: with "60:A 62:B", frame 62 holds only B.
        mask = s.mask;
    }
    return mask;
}

// The pointer leads into steps and lasts only while that vector is unchanged. A returned step may
// have down false, so callers must check for both null and a lifted stylus.
const TouchStep* TouchAt(const std::vector<TouchStep>& steps, u32 frame) {
    const TouchStep* last = nullptr;
    for (const TouchStep& s : steps) {
        if (s.frame > frame) break;
        last = &s;
    }
    return last;
}
