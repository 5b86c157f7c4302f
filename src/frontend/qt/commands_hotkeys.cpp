// The hotkeys without a menu command, as rows of their own: no text, no place in the menus, a
// number above the menus' (HOTKEY_COMMAND_BASE plus the hotkey). Their presses repeat while the
// key is held (a handler that acts once per press tells the first by the context), and some act
// at the release too.
#include <cstdio>
#include <string>

#include "frontend/qt/command_builders.h"
#include "frontend/qt/host_input.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "host/host_state.h"
#include "host/microphone.h"
#include "system/console_settings.h"
#include "system/input.h"
#include "system/movies.h"
#include "system/recordings.h"
#include "system/system.h"

namespace {

// Names for the rows that select a slot without saving or loading, indexed by slot number.
const char* const SELECT_NAMES[10] = {"select_slot_0", "select_slot_1", "select_slot_2", "select_slot_3",
                                      "select_slot_4", "select_slot_5", "select_slot_6", "select_slot_7",
                                      "select_slot_8", "select_slot_9"};
// Turbo keys in table order: Right, Left, Down, Up, Select, Start, B, A, Y, X, R, L.
const struct {
    // The row's stable name. The position in this table also picks the hotkey, so entries cannot
    // be reordered without the hotkeys from HK_TURBO_RIGHT on.
    const char* name;
    // The button whose turbo flag the key sets. It becomes the row's value and then the index into
    // the turbo array, so it need not equal the position in the table.
    int button;
} TURBOS[12] = {{"turbo_right", CB_RIGHT}, {"turbo_left", CB_LEFT},     {"turbo_down", CB_DOWN},
                {"turbo_up", CB_UP},       {"turbo_select", CB_SELECT}, {"turbo_start", CB_START},
                {"turbo_b", CB_B},         {"turbo_a", CB_A},           {"turbo_y", CB_Y},
                {"turbo_x", CB_X},         {"turbo_r", CB_R},           {"turbo_l", CB_L}};

// Reads the slot back from the session after the change, so the text shows the slot really
// selected and not the number asked for. The next and previous keys rely on this, since they may
// ask for a number above 9.
void ShowSelectedSlot(C& c) {
    c.window.ShowText("State " + std::to_string(c.session.currentSaveSlot) + " selected");
}

// Moves the block size by one step, within 1 to 100, and does nothing while the JIT is off. The
// settings are a local copy: nothing takes effect until it is applied, and the recompiler is reset
// only after that, with the new size in force.
void ChangeJitBlockSize(C& c, int step) {
    CoreSettings s = ConsoleSettings_Core();
    // A reference into the local copy, so changing the size also changes the settings applied
    // below.
    u32& size = s.jitBlockSize;
    // The limits are tested before the step: 99 may still go up to 100 and 2 down to 1, while 100
    // and 1 stay put. An early return also spares the recompiler's reset and shows no text.
    if (!s.jitEnabled || (step > 0 ? size > 99 : size < 2)) return;
    // A step of -1 becomes the largest u32, and unsigned addition wraps round, so 20 ends at 19.
    // The test above keeps the size from reaching 0.
    size += (u32)step;
    ConsoleSettings_ApplyCore(s);
    c.window.ShowText("JIT block size changed to: " + std::to_string(size));
    ConsoleSettings_ResetRecompiler(true, true);
}

// The session makes the change and returns the resulting factor; this function only reports it, on
// the standard output and on the screen.
void ChangeSpeed(C& c, bool up) {
    const double f = c.session.ChangeSpeed(up);
    // Both formats take exactly one double, so either can be chosen with the same argument. Any
    // change to one has to keep that match.
    std::printf(up ? "Throttle fps scaling increased to: %f\n" : "Throttle fps scaling decreased to: %f\n",
                f);
    char text[64];
    // Four decimals are shown, so a factor of 1.5 reads 1.5000. snprintf cuts a longer text to the
    // buffer and still ends it with a zero.
    std::snprintf(text, sizeof text, up ? "Target FPS up to %2.04f" : "Target FPS down to %2.04f", f);
    c.window.ShowText(text);
}

// Changes the stylus pressure by ten points and keeps it within 0 to 100. Only the sign of step
// counts, not its size.
void ChangePressure(C& c, int step) {
    CoreSettings s = ConsoleSettings_Core();
    u32& p = s.stylusPressure;
    // The value is unsigned, so going down is tested before subtracting: 7 becomes 0 instead of
    // wrapping to a huge number. Going up, 95 becomes 100 and 50 becomes 60.
    p = step > 0 ? (p + 10 > 100 ? 100 : p + 10) : (p < 10 ? 0 : p - 10);
    ConsoleSettings_ApplyCore(s);
    c.window.ShowText("Stylus Pressure to " + std::to_string(p) + "%");
}

// The volume is read back after it is set, so the text shows what the session holds and not the
// sum that was asked for.
void ChangeVolume(C& c, int step) {
    c.session.SetVolume(c.session.volume + step);
    c.window.ShowText("Volume " + std::to_string(c.session.volume));
}

// Appends the rows for save slots, speed, movies, scripts and volume. None sets an id;
// CommandRows_Hotkeys fills that in afterwards from the hotkey.
void AddSlotAndRunRows(std::vector<CommandRow>& rows) {
    // Counts on the ten hotkeys from HK_SELECT_SLOT_0 on being consecutive and in slot order.
    for (int n = 0; n < 10; n++)
        rows.push_back({.name = SELECT_NAMES[n],
                        .needsGame = GAME,
                        .hotkey = HK_SELECT_SLOT_0 + n,
                        .run =
                            [](C& c, const R& r) {
                                c.session.SelectSlot(r.value);
                                c.window.ShowText("State " + std::to_string(r.value) + " selected");
                            },
                        .value = n});
    // Held keys such as frame advance and fast forward set a state in run and undo it in release.
    // As run repeats while the key is down, such handlers must stand being called again with the
    // same value; switches that may flip only once per press test justPressed.
    rows.insert(
        rows.end(),
        {
            {.name = "quick_save",
             .hotkey = HK_QUICK_SAVE,
             .run = [](C& c, const R&) { c.window.SaveToSlot(c.session.currentSaveSlot, c.justPressed); }},
            {.name = "quick_load",
             .hotkey = HK_QUICK_LOAD,
             .run = [](C& c, const R&) { c.window.LoadFromSlot(c.session.currentSaveSlot, c.justPressed); }},
            {.name = "next_save_slot",
             .hotkey = HK_NEXT_SAVE_SLOT,
             .run =
                 [](C& c, const R&) {
                     // From slot 9 this asks for 10, so SelectSlot has to bring the number back
                     // into the range of the ten slots.
                     c.session.SelectSlot(c.session.currentSaveSlot + 1);
                     ShowSelectedSlot(c);
                 }},
            {.name = "previous_save_slot",
             .hotkey = HK_PREVIOUS_SAVE_SLOT,
             .run =
                 [](C& c, const R&) {
                     // In a ring of ten slots, nine forward is one back: from slot 3 the sum is
                     // 12, which is 2 modulo 10. From slot 0 it is 9, so the number never goes
                     // negative as subtracting one would.
                     c.session.SelectSlot(c.session.currentSaveSlot + 9);
                     ShowSelectedSlot(c);
                 }},
            {.name = "reload_rom",
             .hotkey = HK_RELOAD_ROM,
             .run = [](C& c, const R&) { c.window.OpenRecentRom(0); }},
            {.name = "frame_advance",
             .hotkey = HK_FRAME_ADVANCE,
             .run = [](C& c, const R&) { c.session.run.FrameAdvanceKey(true); },
             .release = [](C& c, const R&) { c.session.run.FrameAdvanceKey(false); }},
            {.name = "fast_forward",
             .hotkey = HK_FAST_FORWARD,
             .run = [](C& c, const R&) { c.session.SetFastForward(true); },
             .release = [](C& c, const R&) { c.session.SetFastForward(false); }},
            {.name = "fast_forward_toggle",
             .hotkey = HK_FAST_FORWARD_TOGGLE,
             .run = [](C& c, const R&) { c.session.SetFastForward(!c.session.run.fastForward); }},
            {.name = "increase_speed",
             .hotkey = HK_INCREASE_SPEED,
             .run = [](C& c, const R&) { ChangeSpeed(c, true); }},
            {.name = "decrease_speed",
             .hotkey = HK_DECREASE_SPEED,
             .run = [](C& c, const R&) { ChangeSpeed(c, false); }},
            {.name = "frame_limit_toggle",
             .hotkey = HK_FRAME_LIMIT_TOGGLE,
             .run =
                 [](C& c, const R&) {
                     // Without this test a held key would flip the limit at every repeat and end
                     // in a state left to chance.
                     if (!c.justPressed) return;
                     c.session.ToggleFrameLimit();
                     // The speed rows of the Config menu take their check marks from the frame
                     // limit, so the menu is refreshed after the switch.
                     c.window.UpdateMenuState();
                 }},
            {.name = "toggle_read_only",
             .hotkey = HK_TOGGLE_READ_ONLY,
             .run =
                 [](C& c, const R&) {
                     Movies_SetReadOnly(!Movies_ReadOnly());
                     // The mode is asked for again after the change, so the text tells the mode
                     // now in force. The mode can be switched with no movie active, and the text
                     // then says so.
                     c.window.ShowText(std::string(Movies_ReadOnly() ? "Read-Only" : "Read+Write") +
                                       (System_MovieActive() ? "" : " (no movie)"));
                 }},
            {.name = "reset_lag_counter",
             .hotkey = HK_RESET_LAG_COUNTER,
             .run = [](C&, const R&) { System_ResetLagCounter(); }},
            {.name = "most_recent_lua_script",
             .hotkey = HK_MOST_RECENT_LUA_SCRIPT,
             .run =
                 [](C& c, const R&) {
                     // Opens the script once per press; repeats of a held key are ignored.
                     if (c.justPressed) ScriptWindows_OpenRecent(0);
                 }},
            {.name = "increase_volume",
             .hotkey = HK_INCREASE_VOLUME,
             .run = [](C& c, const R&) { ChangeVolume(c, 5); }},
            {.name = "decrease_volume",
             .hotkey = HK_DECREASE_VOLUME,
             .run = [](C& c, const R&) { ChangeVolume(c, -5); }},
        });
}

// Appends the rows that switch the processor mode, the renderer, the cursor and the screen
// arrangement.
void AddCoreRows(std::vector<CommandRow>& rows) {
    rows.insert(
        rows.end(),
        {
            {.name = "cpu_mode",
             .hotkey = HK_CPU_MODE,
             .run =
                 [](C& c, const R&) {
                     // A copy is changed and applied as a whole, so the other core settings keep
                     // their values.
                     CoreSettings s = ConsoleSettings_Core();
                     s.jitEnabled = !s.jitEnabled;
                     ConsoleSettings_ApplyCore(s);
                     // Follows the apply, so the reset happens with the new mode already in the
                     // settings. The new mode is passed along, and the text below reports it from
                     // the same copy.
                     ConsoleSettings_ResetRecompiler(s.jitEnabled, false);
                     c.window.ShowText(std::string("CPU mode: ") + (s.jitEnabled ? "JIT" : "Interpreter"));
                 }},
            {.name = "jit_block_size_down",
             .hotkey = HK_JIT_BLOCK_SIZE_DEC,
             .run = [](C& c, const R&) { ChangeJitBlockSize(c, -1); }},
            {.name = "jit_block_size_up",
             .hotkey = HK_JIT_BLOCK_SIZE_INC,
             .run = [](C& c, const R&) { ChangeJitBlockSize(c, 1); }},
            {.name = "toggle_rasterizer",
             .hotkey = HK_TOGGLE_RASTERIZER,
             .run =
                 [](C& c, const R&) {
                     if (!c.justPressed) return;
                     // Between the OpenGL renderers and the software one.
                     const int now = (int)c.session.ini.Get(Setting::RENDERER);
                     // Renderers 1 and 3 both lead to 2, and any other value leads to 1. Starting
                     // from 3, the key therefore asks for 2 and later for 1, but never for 3
                     // again.
                     c.window.RequestRenderer(now == 1 || now == 3 ? 2 : 1);
                 }},
            {.name = "toggle_cursor",
             .hotkey = HK_TOGGLE_CURSOR,
             .run =
                 [](C& c, const R&) {
                     if (c.justPressed) c.window.ToggleCursorShown();
                 }},
            // The layout and swap keys act at their release.
            {.name = "cycle_layout",
             .hotkey = HK_LCDS_LAYOUT_MODE,
             .run = [](C& c, const R&) { c.window.SetScreenLayout(((int)c.session.layout.layout + 1) % 3); },
             .release = [](C& c,
                           const R&) { c.window.SetScreenLayout(((int)c.session.layout.layout + 1) % 3); }},
            {.name = "swap_screens",
             .hotkey = HK_LCDS_SWAP,
             .run = [](C& c, const R&) { c.window.SetScreenSwap(-1); },
             .release = [](C& c, const R&) { c.window.SetScreenSwap(-1); }},
        });
}

// Appends the rows for turbo buttons, the microphone, the stylus and holding buttons.
void AddInputRows(std::vector<CommandRow>& rows) {
    // Row n takes its hotkey from its position but its button from the table, so the twelve turbo
    // hotkeys must be consecutive and in the table's order. A turbo flag is true just while its
    // key is down: run sets it, harmlessly again at each repeat, and release clears it.
    for (int n = 0; n < 12; n++)
        rows.push_back({.name = TURBOS[n].name,
                        .hotkey = HK_TURBO_RIGHT + n,
                        .run = [](C& c, const R& r) { c.window.Input().turbo[r.value] = true; },
                        .value = TURBOS[n].button,
                        .release = [](C& c, const R& r) { c.window.Input().turbo[r.value] = false; }});
    rows.insert(rows.end(),
                {
                    {.name = "microphone",
                     .hotkey = HK_MICROPHONE,
                     .run = [](C&, const R&) { ConsoleInput_SetMicrophone(1); },
                     .release = [](C&, const R&) { ConsoleInput_SetMicrophone(0); }},
                    {.name = "mic_previous_sample",
                     .hotkey = HK_MIC_PREV_SAMPLE,
                     .run =
                         [](C& c, const R&) {
                             // The call selects the sample and returns its number for the text, so
                             // it must be made exactly once; calling it again just to get the
                             // number would move on another sample.
                             c.window.ShowText("Mic sample " + std::to_string(Mic_SelectPreviousSample()) +
                                               " selected");
                         }},
                    {.name = "mic_next_sample",
                     .hotkey = HK_MIC_NEXT_SAMPLE,
                     .run =
                         [](C& c, const R&) {
                             c.window.ShowText("Mic sample " + std::to_string(Mic_SelectNextSample()) +
                                               " selected");
                         }},
                    {.name = "increase_pressure",
                     .hotkey = HK_INCREASE_PRESSURE,
                     .run = [](C& c, const R&) { ChangePressure(c, 1); }},
                    {.name = "decrease_pressure",
                     .hotkey = HK_DECREASE_PRESSURE,
                     .run = [](C& c, const R&) { ChangePressure(c, -1); }},
                    {.name = "auto_hold",
                     .hotkey = HK_AUTO_HOLD,
                     .run = [](C& c, const R&) { c.window.Input().autoHoldMode = true; },
                     .release = [](C& c, const R&) { c.window.Input().autoHoldMode = false; }},
                    {.name = "auto_hold_clear",
                     .hotkey = HK_AUTO_HOLD_CLEAR,
                     .run =
                         [](C& c, const R&) {
                             // Taken by reference, as clearing copies would leave the held buttons
                             // down.
                             for (bool& h : c.window.Input().hold)
                                 h = false;
                             // Held input is kept in three places: the window's button array, the
                             // host's auto hold and the stylus. All three are released here, so
                             // that one key lets go of everything.
                             Host_ClearAutoHold();
                             c.window.ReleaseStylusHold();
                         }},
                    {.name = "stylus_auto_hold",
                     .hotkey = HK_STYLUS_AUTO_HOLD,
                     .run =
                         [](C& c, const R&) {
                             // A toggle, so only the first press counts; a held key would
                             // otherwise switch the stylus hold on and off repeatedly.
                             if (c.justPressed) c.window.ToggleStylusHold();
                         }},
                });
}

} // namespace

// Appends all hotkey rows and then numbers them in one place, so the helpers need not repeat the
// formula and a row cannot be given a number that disagrees with its hotkey.
void CommandRows_Hotkeys(std::vector<CommandRow>& rows) {
    // Remembers where the new rows begin as an index and not an iterator, since appending may move
    // the vector's storage. Rows the caller already had lie before it and keep their ids.
    const size_t first = rows.size();
    AddSlotAndRunRows(rows);
    AddCoreRows(rows);
    AddInputRows(rows);
    // Every row added above sets its hotkey, which makes the sum meaningful. Two rows sharing a
    // hotkey would also share an id, so each hotkey may appear only once in this file.
    for (size_t i = first; i < rows.size(); i++)
        rows[i].id = HOTKEY_COMMAND_BASE + rows[i].hotkey;
}
