// The HUD elements' positions: loaded from and saved to the "HudEdit" settings, dragged with the
// mouse in edit mode, and their edit boxes.
#include <cstdio>
#include <string>

#include "osd/osd.h"

namespace {

// The settings keys in their order: the elements from the frame rate on, the slot strip last.
constexpr const char* ELEMENT_NAMES[HUD_ELEMENT_COUNT] = {
    "SavestateSlots",        "FpsDisplay",      "FrameCounter", "InputDisplay",
    "GraphicalInputDisplay", "LagFrameCounter", "Microphone",   "RTCDisplay"};
constexpr int KEY_ORDER[HUD_ELEMENT_COUNT] = {
    HUD_FPS,         HUD_FRAME_COUNTER, HUD_INPUT, HUD_GRAPHICAL_INPUT,
    HUD_LAG_COUNTER, HUD_MICROPHONE,    HUD_RTC,   HUD_SAVESTATE_SLOTS};
constexpr const char* FIELDS[4] = {".x", ".y", ".xsize", ".ysize"};

// f counts in the order of FIELDS, so key suffix and member stay paired; a reordering must touch
// both. A value other than 0, 1 or 2 yields ysize.
s32* Field(HudElement& e, int f) {
    return f == 0 ? &e.x : f == 1 ? &e.y : f == 2 ? &e.xsize : &e.ysize;
}

} // namespace

// The reset comes first because each default is passed to read as its third argument. With no
// store or no read function the layout stays at those defaults, scaled by the current Osd().scale.
void Hud_LoadLayout(const HudSettingsStore* store) {
    hudLayout.Reset();
    if (!store || !store->read) return;
    for (int k : KEY_ORDER)
        for (int f = 0; f < 4; f++) {
            const std::string key = std::string(ELEMENT_NAMES[k]) + FIELDS[f];
            s32* v = Field(hudLayout.elements[k], f);
            *v = store->read("HudEdit", key.c_str(), *v);
        }
}

void Hud_SaveLayout(const HudSettingsStore* store) {
    if (!store || !store->write) return;
    for (int k : KEY_ORDER)
        for (int f = 0; f < 4; f++) {
            const std::string key = std::string(ELEMENT_NAMES[k]) + FIELDS[f];
            store->write("HudEdit", key.c_str(), *Field(hudLayout.elements[k], f));
        }
}

// A drag lasts over several calls: the first hit stores the distance from the element's corner to
// the mouse, and later calls keep it. With el.x at 100 and a press at 110, grabX is 10, so a move
// to 150 puts the element at 140.
void Hud_EditByMouse(int x, int y) {
    const double s = Osd().scale;
    const int maxX = (int)((int)(256 * s) - 11 * s), maxY = (int)(2 * (int)(192 * s) - 16 * s);
    for (int i = 0; i < HUD_ELEMENT_COUNT; i++) {
        HudElement& el = hudLayout.elements[i];
        if (!el.clicked) el.grabX = el.grabY = 0;
        const int ym = Osd_AdjustY(y), ye = Osd_AdjustY(el.y);
        // Both y values go through Osd_AdjustY, so the box is tested where it is drawn. While
        // grabbed is set, a dragged element can't pick up others it passes over; where boxes
        // overlap, the lowest index wins.
        if (el.x <= x && x <= el.x + el.xsize && ye <= ym && ym <= ye + el.ysize && !hudLayout.grabbed) {
            el.clicked = 1;
            el.grabX = x - el.x;
            el.grabY = y - el.y;
        }
        if (el.clicked) {
            el.x = x - el.grabX;
            el.y = y - el.grabY;
        }
        // The clamp limits the corner, not the far edge. At scale 1 the limits are 245 and 368.
        if (el.x < 0) el.x = 0;
        if (el.y < 0) el.y = 0;
        if (el.x > maxX) el.x = maxX;
        if (el.y > maxY) el.y = maxY;
        if (el.clicked) {
            hudLayout.grabbed = true;
            return;
        }
    }
}

// Ends a drag. Until this or a layout reset runs, grabbed stays set and further Hud_EditByMouse
// calls go on moving the same element.
void Hud_ClearClicked() {
    for (int i = 0; i < HUD_ELEMENT_COUNT; i++)
        hudLayout.elements[i].clicked = 0;
    hudLayout.grabbed = false;
}

void Hud_DrawEditBoxes() {
    DrawTarget& t = HudDrawTarget();
    const double s = Osd().scale;
    for (int i = 0; i < HUD_ELEMENT_COUNT; i++) {
        const HudElement& el = hudLayout.elements[i];
        const int y = Osd_AdjustY(el.y);
        t.fillColor(DrawColor{0, 0, 0, 0});
        t.lineColor(DrawColor{0, 0, 0, 64});
        t.lineWidth(2 * s);
        t.rectangle(el.x, y, el.x + el.xsize + 1, y + el.ysize + 1);
        // The thin line goes over the wider translucent one, which leaves a dark edge; a clicked
        // element is orange, the others yellow.
        t.lineColor(el.clicked ? DrawColor{255, 127, 0, 255} : DrawColor{255, 255, 0, 255});
        t.lineWidth(s);
        t.rectangle(el.x - 0.5, y - 0.5, el.x + el.xsize + 0.5, y + el.ysize + 0.5);
    }
}
