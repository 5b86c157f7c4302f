// The File menu's rows: games, run, states, backup memory, screenshots, recordings, movies.
#include <mutex>

#include "frontend/qt/command_builders.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "system/movies.h"
#include "system/recordings.h"
#include "system/system.h"
#include "utils/threads.h"

namespace {

// Names for the save rows, indexed by slot number like LOAD_NAMES below. The loop at the end of
// CommandRows_File pairs entry n with slot n, so both arrays must keep ten entries in slot order.
const char* const SAVE_NAMES[10] = {"save_slot_0", "save_slot_1", "save_slot_2", "save_slot_3",
                                    "save_slot_4", "save_slot_5", "save_slot_6", "save_slot_7",
                                    "save_slot_8", "save_slot_9"};
const char* const LOAD_NAMES[10] = {"load_slot_0", "load_slot_1", "load_slot_2", "load_slot_3",
                                    "load_slot_4", "load_slot_5", "load_slot_6", "load_slot_7",
                                    "load_slot_8", "load_slot_9"};

// Restarts the console under the emulation lock, then brings the tool windows up to date and lets
// the game run again where that is allowed. It is a named function and not a lambda because it has
// several steps.
void Reset(C& c, const R&) {
    {
        // The inner braces limit the lock to the reset itself. It keeps out any thread that takes
        // the same lock while the system is half reset, and it is released before the refresh and
        // the unpause, which run without it.
        std::lock_guard<EmulationLock> hold(emulationLock);
        ResetSystem();
    }
    // Comes after the reset so that open tools show the new state even if the game stays paused
    // and no further frame refreshes them.
    Tools_RefreshNow();
    // A pause set by the user survives the reset, and an active movie keeps its run state
    // untouched. Only with no movie and no user pause is the game set running.
    if (!System_MovieActive() && !c.session.run.userPaused) c.session.run.Unpause();
}

} // namespace

// Appends the File rows: first the fixed commands in one block, then a save and a load row for
// each slot. Most rows set needsGame; opening a ROM, importing the release list and quitting leave
// it out because they have a use with no game open.
void CommandRows_File(std::vector<CommandRow>& rows) {
    // The checked and enabled tests ask the session or the system for the current state on each
    // call and keep no copy, so a recording or movie that ends by other means is shown correctly
    // at the next query.
    rows.insert(
        rows.end(),
        {
            {.id = 101,
             .name = "open_rom",
             .text = QT_TRANSLATE_NOOP("Commands", "ROMを開く(&O)..."),
             .hotkey = HK_OPEN_ROM,
             .run = [](C& c, const R&) { c.window.OpenRomDialog(); }},
            {.id = 328,
             .name = "close_rom",
             .text = QT_TRANSLATE_NOOP("Commands", "ROMを閉じる"),
             .needsGame = GAME,
             .run = [](C& c, const R&) { c.window.CloseRom(); }},
            {.id = 113,
             .name = "pause",
             .text = QT_TRANSLATE_NOOP("Commands", "一時停止(&P)"),
             .needsGame = GAME,
             .hotkey = HK_PAUSE,
             .run = [](C& c, const R&) { c.session.TogglePause(); },
             .checked = [](C& c, const R&) { return c.session.run.userPaused; }},
            {.id = 114,
             .name = "reset",
             .text = QT_TRANSLATE_NOOP("Commands", "リセット(&R)"),
             .needsGame = GAME,
             .hotkey = HK_RESET,
             .run = Reset,
             // A read-only movie plays the game from its start; a reset would leave it.
             .enabled = [](C&, const R&) { return !(Movies_Mode() == MOVIEMODE_PLAY && Movies_ReadOnly()); }},
            {.id = 40053,
             .name = "mute",
             .text = QT_TRANSLATE_NOOP("Commands", "音量オン/オフ"),
             .needsGame = GAME,
             .run = [](C& c, const R&) { c.session.ToggleMute(); },
             .checked = [](C& c, const R&) { return c.session.volume == 0; }},
            {.id = 136,
             .name = "save_state_as",
             .text = QT_TRANSLATE_NOOP("Commands", "ステートセーブ(名前付き)..."),
             .needsGame = GAME,
             .run = [](C& c, const R&) { c.window.NamedStateDialog(true); }},
            {.id = 135,
             .name = "load_state_from",
             .text = QT_TRANSLATE_NOOP("Commands", "ステートロード(名前付き)..."),
             .needsGame = GAME,
             .run = [](C& c, const R&) { c.window.NamedStateDialog(false); }},
            {.id = 201,
             .name = "import_backup",
             .text = QT_TRANSLATE_NOOP("Commands", "バックアップメモリ読込..."),
             .needsGame = GAME,
             .run = [](C& c, const R&) { c.window.ImportBackupDialog(); }},
            {.id = 40018,
             .name = "export_backup",
             .text = QT_TRANSLATE_NOOP("Commands", "バックアップメモリ書出..."),
             .needsGame = GAME,
             .run = [](C& c, const R&) { c.window.ExportBackupDialog(); }},
            {.id = 40103,
             .name = "import_release_list",
             .text = QT_TRANSLATE_NOOP("Commands", "Trovix DB読込..."),
             .run = [](C& c, const R&) { c.window.ImportReleaseListDialog(); }},
            {.id = 129,
             .name = "save_screenshot_as",
             .text = QT_TRANSLATE_NOOP("Commands", "スクリーンショット保存(&A)..."),
             .needsGame = GAME,
             .hotkey = HK_SAVE_SCREENSHOT_AS,
             .run = [](C& c, const R&) { c.window.SaveScreenshotAs(); }},
            {.id = 130,
             .name = "quick_screenshot",
             .text = QT_TRANSLATE_NOOP("Commands", "クイックスクリーンショット(&Q)"),
             .needsGame = GAME,
             .hotkey = HK_QUICK_SCREENSHOT,
             .run = [](C& c, const R&) { c.window.QuickScreenshot(); }},
            {.id = 40017,
             .name = "record_wav",
             .text = QT_TRANSLATE_NOOP("Commands", "WAV録音"),
             .needsGame = GAME,
             .hotkey = HK_RECORD_WAV,
             .run =
                 [](C& c, const R&) {
                     // One row both starts and stops. With no recording running it opens the
                     // dialog and returns, so the stop below is reached only when there is
                     // something to stop. The argument 0 selects this row's kind of recording; the
                     // output row passes 1.
                     if (!c.session.WavRecording()) return c.window.StartWavRecordingDialog(0);
                     c.session.StopWav();
                 },
             .checked = [](C& c, const R&) { return c.session.WavRecording(); }},
            // The user's sound output is recorded from its start; a running recording is stopped above.
            {.id = 40026,
             .name = "record_output_wav",
             .text = QT_TRANSLATE_NOOP("Commands", "ユーザーSPU WAV録音"),
             .needsGame = GAME,
             .run = [](C& c, const R&) { c.window.StartWavRecordingDialog(1); },
             .checked = [](C& c, const R&) { return c.session.WavRecording(); },
             .enabled = [](C& c, const R&) { return !c.session.WavRecording(); }},
            {.id = 40015,
             .name = "record_avi",
             .text = QT_TRANSLATE_NOOP("Commands", "AVI録画"),
             .needsGame = GAME,
             .hotkey = HK_RECORD_AVI,
             .run =
                 [](C& c, const R&) {
                     // Chooses between two calls made for their effect, so both must have
                     // compatible result types. Unlike the WAV row, stopping goes through the
                     // window and not straight to the session.
                     c.session.AviRecording() ? c.window.StopAviRecording()
                                              : c.window.StartAviRecordingDialog();
                 },
             .checked = [](C& c, const R&) { return c.session.AviRecording(); }},
            {.id = 603,
             .name = "play_movie",
             .text = QT_TRANSLATE_NOOP("Commands", "ムービー再生(&P)..."),
             .needsGame = GAME,
             .hotkey = HK_PLAY_MOVIE,
             .run = [](C& c, const R&) { c.window.PlayMovieDialog(); }},
            {.id = 602,
             .name = "record_movie",
             .text = QT_TRANSLATE_NOOP("Commands", "ムービー録画(&R)..."),
             .needsGame = GAME,
             .hotkey = HK_RECORD_MOVIE,
             .run = [](C& c, const R&) { c.window.RecordMovieDialog(); }},
            {.id = 40019,
             .name = "stop_movie",
             .text = QT_TRANSLATE_NOOP("Commands", "ムービー停止(&S)"),
             .needsGame = GAME,
             .hotkey = HK_STOP_MOVIE,
             .run = [](C& c, const R&) { c.session.StopMovie(); },
             .enabled = [](C&, const R&) { return System_MovieActive(); }},
            {.id = 102,
             .name = "quit",
             .text = QT_TRANSLATE_NOOP("Commands", "終了(&Q)\tAlt F4"),
             .run =
                 [](C& c, const R&) {
                     // Unsaved RAM watches are asked about first; Cancel keeps the program running.
                     if (RamWatch_AskSaveChanges()) c.window.RequestQuit();
                 }},
        });
    // The save slots.
    for (int n = 0; n < 10; n++) {
        // Slot n becomes command 139 + n, so saving takes 139 to 148 and loading, below, 149 to
        // 158: slot 3 is saved by 142 and loaded by 152. The hotkeys are reckoned the same way,
        // which requires the ten hotkeys from HK_SAVE_TO_SLOT_0 on to be consecutive and in slot
        // order. The handler captures nothing and finds its slot in the row's value.
        rows.push_back({.id = 139 + n,
                        .name = SAVE_NAMES[n],
                        .text = DIGIT_TEXTS[n],
                        .needsGame = GAME,
                        .hotkey = HK_SAVE_TO_SLOT_0 + n,
                        .run = [](C& c, const R& r) { c.window.SaveToSlot(r.value, true); },
                        .value = n});
        // Save and load rows alternate in the vector and share the digit as their text, so only
        // the id, the name and the hotkey tell the two apart. The true passed here and above
        // stands where the quick save and quick load hotkeys pass whether the key was just
        // pressed, so each use of a slot row counts as a first press.
        rows.push_back({.id = 149 + n,
                        .name = LOAD_NAMES[n],
                        .text = DIGIT_TEXTS[n],
                        .needsGame = GAME,
                        .hotkey = HK_LOAD_FROM_SLOT_0 + n,
                        .run = [](C& c, const R& r) { c.window.LoadFromSlot(r.value, true); },
                        .value = n});
    }
}
