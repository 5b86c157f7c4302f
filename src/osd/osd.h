#pragma once
// The on-screen display: timed message lines, the counters (frame rate, frame and lag counters,
// microphone, clock), the input displays and the savestate-slot strip, drawn on the overlay in
// the HUD space (256 x 384, the upper screen in rows 0-191), at positions the HUD layout holds.
#include <mutex>
#include <string>
#include "osd/draw_target.h"
#include "types.h"

// The seven display switches of the "Display" settings.
struct OsdDisplayFlags {
    bool fps = false, frameCounter = false, input = false, graphicalInput = false, lagCounter = false,
         microphone = false, rtc = false;
    bool Any() const {
        return fps || frameCounter || input || graphicalInput || lagCounter || microphone || rtc;
    }
};
extern OsdDisplayFlags osdDisplay;
extern bool hudEditMode;

struct HudElement {
    s32 x, y, xsize, ysize, grabX, grabY, clicked;
};
enum HudElementIndex : int {
    HUD_SAVESTATE_SLOTS = 0,
    HUD_FPS,
    HUD_FRAME_COUNTER,
    HUD_INPUT,
    HUD_GRAPHICAL_INPUT,
    HUD_LAG_COUNTER,
    HUD_MICROPHONE,
    HUD_RTC,
    HUD_ELEMENT_COUNT
};
struct HudLayout {
    HudElement elements[HUD_ELEMENT_COUNT + 1];
    int fps = 0, fps3d = 0, cpuLoad[2] = {}, loopCount = 0;
    char clockText[25] = {};
    bool grabbed = false;
    void Reset(); // the defaults at scale s
};
extern HudLayout hudLayout;

// The clocks of the display: wall time in milliseconds since 1970 (the slot strip) and whole
// seconds (the message lines). A front end that wants the same pictures on every run (or a test)
// sets its own; null restores the system clock.
using OsdClock = s64 (*)();
void Osd_SetClock(OsdClock milliseconds);

struct OsdState {
    u16 lineX = 5, lineY = 120;
    DrawColor lineColor{255, 255, 255, 255};
    int lineCount = 0;
    std::string lineTexts[4];
    s64 lineTimes[4] = {};
    DrawColor lineColors[4];
    bool oneScreen = false, swapped = false;
    double scale = 1.0;
    std::mutex lock; // lines are added on any thread and drawn on the presenter's
};
OsdState& Osd();

void Osd_AddText(const char* text);
void Osd_AddLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Osd_SetLineColor(u8 r, u8 g, u8 b);
void Osd_DrawLines();
// Whether a message line waits to be drawn (or to expire).
bool Osd_HasLines();
void Osd_DrawTextAt(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int Osd_AdjustY(int y);

// The values the display shows that the front end measures.
struct OsdFrontEndValues {
    bool paused = false;
    u8 micLastSample = 0;
};
extern OsdFrontEndValues osdValues;

void Hud_DrawCounters();
void Hud_DrawInputDisplay();
void Hud_DrawTouchCrosshair();
void Hud_DrawGraphicalInput(int x, int y);
void Hud_DrawSaveSlots();
bool Hud_NeedsOverlay();
// The clock text for 100-ns ticks from the start of year 1: "2029-DEC-09 Sun 07:05:03".
std::string Hud_ClockText(s64 ticks);

// The front end's settings file, section and key, for the element positions.
struct HudSettingsStore {
    int (*read)(const char* section, const char* key, int defaultValue);
    void (*write)(const char* section, const char* key, int value);
};
// The defaults, then the "HudEdit" values the store holds (null: the defaults only).
void Hud_LoadLayout(const HudSettingsStore* store);
void Hud_SaveLayout(const HudSettingsStore* store);
// One drag step with the pointer at (x, y) in HUD space; the first element under the pointer is
// taken and follows it until Hud_ClearClicked.
void Hud_EditByMouse(int x, int y);
void Hud_ClearClicked();
void Hud_DrawEditBoxes();

// Sends the host's on-screen message lines here.
void Osd_Init();
