// Host input staging and its conversion into the key registers, the touch-screen values and
// the keypad and lid interrupts at the start of each frame.
#include "core/input.h"

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/firmware_records.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "utils/emufile.h"

u32 turboPhase[INPUT_BUTTON_COUNT] = {};
// Input moves through three records: the setters edit intendedInput, Input_Commit copies it to
// bufferedInput, and Input_Apply copies that to appliedInput, the one ApplyPadInput reads.
UserInput intendedInput;
UserInput bufferedInput;
UserInput appliedInput;
bool bufferedInputPending = false;
u32 lidClosed = 0;
u8 lidDebounce = 0;
TouchState touchState;

namespace {

// Only A, B, Select, Start, Right and Left take part in the keypad interrupt.
constexpr u16 KEYCNT_SELECT_MASK = 0x3F;
constexpr u8 LID_DEBOUNCE_FRAMES = 30;

// The calibration the firmware's default settings hold; used when the loaded one is unusable.
constexpr TouchCalibration DEFAULT_CALIBRATION = {.adcX1 = 0x200,
                                                  .adcX2 = 0xE00,
                                                  .adcY1 = 0x200,
                                                  .adcY2 = 0x800,
                                                  .adcWidth = 0xE00 - 0x200,
                                                  .adcHeight = 0x800 - 0x200,
                                                  .scrX1 = 0x21,
                                                  .scrX2 = 0xE1,
                                                  .scrY1 = 0x21,
                                                  .scrY2 = 0x81,
                                                  .scrWidth = 0xE1 - 0x21,
                                                  .scrHeight = 0x81 - 0x21};

// Input_Reset does not touch this, so a loaded calibration survives a system reset.
TouchCalibration calibration = DEFAULT_CALIBRATION;

} // namespace

void Input_SetCalibration(const TouchCalibration& c) {
    calibration = c;
}
const TouchCalibration& Input_GetCalibration() {
    return calibration;
}

// Replaces all fourteen states, so the caller has to pass held buttons each time. The parameter
// order differs from InputButton, so each value is stored by name.
void Input_SetButtons(u8 right, u8 left, u8 down, u8 up, u8 select, u8 start, u8 b, u8 a, u8 y, u8 x, u8 l,
                      u8 r, u8 debug, u8 lid) {
    u8* k = intendedInput.buttons;
    k[BUTTON_RIGHT] = right;
    k[BUTTON_LEFT] = left;
    k[BUTTON_DOWN] = down;
    k[BUTTON_UP] = up;
    k[BUTTON_SELECT] = select;
    k[BUTTON_START] = start;
    k[BUTTON_B] = b;
    k[BUTTON_A] = a;
    k[BUTTON_Y] = y;
    k[BUTTON_X] = x;
    k[BUTTON_L] = l;
    k[BUTTON_R] = r;
    k[BUTTON_DEBUG] = debug;
    k[BUTTON_LID] = lid;
}

namespace {
bool FineTouch() {
    return false;
}
bool (*coarseTouch)() = FineTouch;
} // namespace

void Input_SetCoarseTouchSource(bool (*coarse)()) {
    coarseTouch = coarse ? coarse : FineTouch;
}

void Input_SetTouch(u16 x, u16 y) {
    // Stored as pixel times 16: pixel 200 becomes 3200, and ApplyPadInput shifts it back before
    // converting.
    u16 tx = (u16)(x << 4), ty = (u16)(y << 4);
    if (coarseTouch()) {
        tx &= 0xFF0;
        ty &= 0xFF0;
    }
    intendedInput.touchX = tx;
    intendedInput.touchY = ty;
    intendedInput.touchDown = true;
}

void Input_ReleaseTouch() {
    intendedInput.touchX = 0;
    intendedInput.touchY = 0;
    intendedInput.touchDown = false;
}

void Input_SetMicrophone(u8 value) {
    intendedInput.microphone = value;
}

void Input_Commit() {
    bufferedInput = intendedInput;
    bufferedInputPending = true;
}

// Applies the buffered record even when nothing new was committed, so held buttons and touches
// persist across frames.
void Input_Apply() {
    appliedInput = bufferedInput;
    bufferedInputPending = false;
    ApplyPadInput();
}

// intendedInput is kept, so the next Input_Commit brings the staged state back.
void Input_Clear() {
    bufferedInput = UserInput{};
    appliedInput = UserInput{};
}

void Input_Reset() {
    intendedInput = UserInput{};
    Input_Clear();
    bufferedInputPending = false;
    lidClosed = 0;
    lidDebounce = 0;
    touchState = TouchState{};
}

// Maps the pixel linearly through the first reference point and the two spans, then clamps to
// 0-4095. With the default X calibration, pixel 128 gives (128 - 33 + 1) * 3072 / 192 + 512 =
// 2048, and pixel 32 lands exactly on the first point, 512. yAxis only chooses which defaults
// replace a zero span.
u16 Input_TouchToAdc(s32 pixel, s32 scr1, s32 adc1, s32 adcSpan, s32 scrSpan, bool yAxis) {
    if (scrSpan == 0) {
        // A zero span in the firmware settings would divide by zero: use the defaults.
        const TouchCalibration& d = DEFAULT_CALIBRATION;
        scr1 = yAxis ? d.scrY1 : d.scrX1;
        adc1 = yAxis ? d.adcY1 : d.adcX1;
        adcSpan = yAxis ? d.adcHeight : d.adcWidth;
        scrSpan = yAxis ? d.scrHeight : d.scrWidth;
    }
    // The product is formed in 64 bits so that large arguments do not overflow it.
    const s64 v = (s64)(pixel - scr1 + 1) * adcSpan / scrSpan + adc1;
    if (v <= 0) return 0;
    return v > 4095 ? 4095 : (u16)v;
}

// Derives the key registers, touch values and lid state from appliedInput. Run it once per frame,
// since the lid debounce counts calls and not time.
void ApplyPadInput() {
    const u8* k = appliedInput.buttons;
    // A released button reads 1.
    const auto up = [k](int button, u16 bit) { return k[button] ? 0 : bit; };
    const u16 keyinput =
        (u16)(up(BUTTON_A, KEYINPUT_A) | up(BUTTON_B, KEYINPUT_B) | up(BUTTON_SELECT, KEYINPUT_SELECT) |
              up(BUTTON_START, KEYINPUT_START) | up(BUTTON_RIGHT, KEYINPUT_RIGHT) |
              up(BUTTON_LEFT, KEYINPUT_LEFT) | up(BUTTON_UP, KEYINPUT_UP) | up(BUTTON_DOWN, KEYINPUT_DOWN) |
              up(BUTTON_R, KEYINPUT_R) | up(BUTTON_L, KEYINPUT_L));
    WriteLE16(mmu.arm9Io, REG_KEYINPUT, keyinput);
    WriteLE16(mmu.arm7Io, REG_KEYINPUT, keyinput);

    for (int cpu = 0; cpu < 2; cpu++) {
        const u16 keycnt = ReadLE16(UnitIo(cpu), REG_KEYCNT);
        if (!(keycnt & KEYCNT_IRQ_ENABLE)) continue;
        const u16 sel = keycnt & KEYCNT_SELECT_MASK;
        const u16 pressed = sel & (u16)~keyinput;
        // This tests the level, not an edge, so a held key raises the interrupt again on each
        // call. With A and B selected and only A down, OR mode fires and AND mode does not.
        const bool fire = (keycnt & KEYCNT_AND_MODE) ? (pressed == sel) : (pressed != 0);
        if (fire) {
            SetIrqFlag(cpu, IRQ_BIT_KEYPAD);
            RequestReschedule();
        }
    }

    if (appliedInput.touchDown) {
        touchState.rawX = appliedInput.touchX;
        touchState.rawY = appliedInput.touchY;
        touchState.jitterCounter = 0;
        const TouchCalibration& c = calibration;
        touchState.touchAdcX =
            Input_TouchToAdc(appliedInput.touchX >> 4, c.scrX1, c.adcX1, c.adcWidth, c.scrWidth, false);
        touchState.touchAdcY =
            Input_TouchToAdc(appliedInput.touchY >> 4, c.scrY1, c.adcY1, c.adcHeight, c.scrHeight, true);
        touchState.touchActive = 1;
    } else {
        touchState.touchAdcX = touchState.touchAdcY = 0;
        touchState.rawX = touchState.rawY = 0;
        touchState.touchActive = 0;
    }

    // The lid button toggles the lid instead of holding it shut. After a toggle the next 30 calls
    // only count down, so a button kept down toggles again on the 31st. Only opening raises the
    // interrupt.
    if (k[BUTTON_LID] && lidDebounce == 0) {
        lidClosed = !lidClosed;
        lidDebounce = LID_DEBOUNCE_FRAMES;
        if (!lidClosed) {
            SetIrqFlag(ARMCPU_ARM7, IRQ_BIT_LID);
            RequestReschedule();
        }
    } else if (lidDebounce != 0) {
        lidDebounce--;
    }

    // Built after the lid step so that a toggle shows in the same frame. The pen, X, Y and debug
    // bits are set while released, but the hinge bit is set while closed.
    u16 ext = EXTKEYIN_SET_BITS | (appliedInput.touchDown ? 0 : EXTKEYIN_PEN_UP);
    ext |= up(BUTTON_X, EXTKEYIN_X) | up(BUTTON_Y, EXTKEYIN_Y) | up(BUTTON_DEBUG, EXTKEYIN_DEBUG) |
           (lidClosed ? EXTKEYIN_HINGE_CLOSED : 0);
    WriteLE16(mmu.arm7Io, REG_EXTKEYIN, ext);
}
