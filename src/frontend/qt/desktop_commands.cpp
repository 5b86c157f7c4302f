// Menu commands, hotkey actions, the screen layout commands and the recordings.
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>
#include <cstdio>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/desktop.h"
#include "frontend/qt/desktop_files.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "frontend/qt/window_fit.h"
#include "system/console.h"
#include "system/display.h"
#include "system/system.h"
#include "system/video_filter.h"
#include "utils/image_writer.h"
#include "utils/paths.h"
#include "utils/threads.h"

// Fits the window to the screens' layout, rotation and gap, saves and loads the state slots, and
// writes screenshots and recordings. A layout change goes into the session first, then the view is
// resized or laid out again, and UpdateMenuState brings the menus, buttons, slot dates and title
// in line. Screenshots are made from the latest page the frames were put in. The recording dialogs
// pause the run while they are open, have the chosen name checked by OutputAllowed before anything
// starts, and share one remembered folder.
void Desktop::ApplyWindowSize(float factor) {
    if (!window || !view) return;
    s32 w, h;
    if (factor <= 0.0f) {
        // Free size: the stored one, turned to the layout's orientation, kept in proportion.
        s32 bw, bh;
        BaseSizeForLayout(session.layout, bw, bh);
        s32 sw = (s32)session.ini.Get(Setting::WINDOW_WIDTH),
            sh = (s32)session.ini.Get(Setting::WINDOW_HEIGHT);
        // A stored 800 x 600 becomes 600 x 800 for a layout that is higher than wide.
        if ((bw > bh) != (sw > sh)) std::swap(sw, sh);
        if (session.layout.windowForceRatio && bw > 0 && bh > 0) {
            // Cross products compare the two ratios without division, in 64 bits so that large
            // sizes cannot overflow. The side that is too short grows, the other stays: with a
            // base of 256 x 384, 600 x 800 gives 204800 < 230400 and becomes 600 x 900, while 500
            // x 800 gives 204800 > 192000 and becomes 533 x 800.
            if ((s64)bw * sh < (s64)bh * sw) {
                sh = (s32)((s64)bh * sw / bw);
            } else if ((s64)bw * sh > (s64)bh * sw) {
                sw = (s32)((s64)bw * sh / bh);
            }
        }
        w = sw, h = sh;
    } else {
        ScaledClientSize(session.layout, factor, w, h);
    }
    // Full screen keeps its size; the size is the one to come back to.
    if (session.windowStyle & STYLE_FULLSCREEN) return view->Relayout();
    // No larger than the screen's room for the screens, in proportion (a stored 16384 x 16384
    // would be a picture of a gigabyte).
    const qreal dpr = view->devicePixelRatio();
    // The window's size less the view's is what its other parts take up. That and the frame are
    // taken off the screen's area in logical pixels, and the rest is multiplied by the ratio to
    // match w and h, which are device pixels.
    const QSize room = (WindowFit_Area(window).size() - WindowFit_FrameExtra(window) -
                        (window->size() - window->ViewSize())) *
                       dpr;
    const QSize fitted = WindowFit_Size(QSize(w, h), room);
    w = fitted.width(), h = fitted.height();
    // Set before the resize, so that whatever runs during it already finds the size aimed at.
    expectedViewWidth = w;
    expectedViewHeight = h;
    // A locked size is the user's lock, not the program's: the new size is locked again.
    const bool locked = (session.windowStyle & STYLE_LOCKDOWN) != 0;
    if (locked) SetWindowStyleFlags(session.windowStyle & ~STYLE_LOCKDOWN);
    window->SetViewSize(w, h);
    if (locked) SetWindowStyleFlags(session.windowStyle | STYLE_LOCKDOWN);
    view->Relayout();
}

void Desktop::SetScreenLayout(int l) {
    if (l < 0 || l > 2) l = 0;
    // Only the vertical layout is shown turned. Leaving it sets the rotation to 0 without storing
    // that as the user's choice, so rotationSet keeps the angle and the way back below restores
    // it: 90 becomes 0 in another layout and 90 again on return.
    if (l != LAYOUT_VERTICAL && session.layout.rotation != 0) SetWindowRotation(0, false);
    l = session.SetScreenLayout(l);
    if (l == LAYOUT_VERTICAL && session.layout.rotationSet != session.layout.rotation)
        SetWindowRotation((int)session.layout.rotationSet, false);
    // A factor of 0 would select the free size in ApplyWindowSize; a windowSizeFactor of 0 is
    // passed as 1.0 instead.
    ApplyWindowSize(session.windowSizeFactor == 0 ? 1.0f : WindowSizeScale(session.windowSizeFactor));
    UpdateMenuState();
}

void Desktop::SetWindowRotation(int angle, bool storeAsSet) {
    const bool sideBefore = session.layout.rotation == 90 || session.layout.rotation == 270;
    // When the session does not take the angle, window and menus stay as they are.
    if (!session.SetRotation(angle, storeAsSet)) return;
    const bool sideAfter = angle == 90 || angle == 270;
    // Width and height change places only between upright and sideways: 0 to 90 turns 512 x 768
    // into 768 x 512, while 0 to 180 keeps the size. The view's logical size is scaled first
    // because SetViewSize takes device pixels.
    if (sideBefore != sideAfter && view) {
        const qreal dpr = view->devicePixelRatio();
        window->SetViewSize((int)(view->height() * dpr), (int)(view->width() * dpr));
    }
    if (view) view->Relayout();
    UpdateMenuState();
}

int Desktop::RotationButtonCommand(bool right) const {
    static const int LEFT[4] = {1006, 1003, 1004, 1005}, RIGHT[4] = {1004, 1005, 1006, 1003};
    // The index is the number of quarter turns, and the mask keeps it inside the four entries. At
    // 90 degrees it is 1, so right gives 1005 and left 1003; at 270 it is 3 and right wraps round
    // to 1003.
    const int i = (int)(session.layout.rotation / 90) & 3;
    return right ? RIGHT[i] : LEFT[i];
}

void Desktop::SetScreenSwap(int mode) {
    session.SetScreenSwap(mode);
    if (view) view->Relayout();
    UpdateMenuState();
}

void Desktop::SetScreenGap(int gap) {
    session.SetScreenGap(gap);
    // Only the vertical layout gets a new window size for a new gap; the others are laid out again
    // inside the present one.
    if (session.layout.layout == LAYOUT_VERTICAL)
        ApplyWindowSize(session.windowSizeFactor == 0 ? 1.0f : WindowSizeScale(session.windowSizeFactor));
    if (view) view->Relayout();
    UpdateMenuState();
}

// Reads everything afresh from the session, so it has to be called after a change is stored there,
// not before.
void Desktop::UpdateMenuState() {
    if (!window) return;
    // Every row's tick and enabling as its row reads them.
    CommandContext call = CommandCall();
    window->ApplyCommandState(call);
    window->SetRotationButtonsEnabled(session.layout.layout == LAYOUT_VERTICAL);
    window->SetPauseTip(EmulationHalted());
    // A running recording's item stops it, and says so.
    window->SetItemText(40017,
                        session.WavRecording() ? QT_TRANSLATE_NOOP("Commands", "WAV録音停止") : nullptr);
    window->SetItemText(40015,
                        session.AviRecording() ? QT_TRANSLATE_NOOP("Commands", "AVI録画停止") : nullptr);
    RefreshSaveSlotMenu();
    UpdateWindowTitle();
}

void Desktop::RefreshSaveSlotMenu() {
    if (!window) return;
    // A saved slot's items show when it was saved; a missing slot's only its number.
    const std::vector<std::string> dates =
        session.romLoaded ? System_SlotDates() : std::vector<std::string>(SYSTEM_SLOT_COUNT);
    // Each slot has two menu items, ten ids apart: slot 3 has 142 and 152. Without a ROM the dates
    // are empty strings, which clears the suffixes left by the last game.
    for (int n = 0; n < SYSTEM_SLOT_COUNT; n++) {
        const QString date = !dates[n].empty() ? "    " + QString::fromStdString(dates[n]) : QString();
        window->SetItemSuffix(139 + n, date);
        window->SetItemSuffix(149 + n, date);
    }
    // The slots' texts with the keys of their hotkeys.
    window->UpdateShortcutTexts(hotkeys);
}

void Desktop::SaveToSlot(int slot, bool justPressed) {
    // Only a new press counts, so a hotkey held down does not save the slot again and again.
    if (!session.romLoaded || !justPressed) return;
    std::string why;
    const bool ok = session.SaveSlot(slot, why);
    // The slot code says it on the screens itself.
    if (window)
        window->statusBar()->showMessage(ok ? QString("Saved state %1").arg(slot)
                                            : QString::fromStdString("Cannot save state: " + why),
                                         3000);
    // The slot's date may just have changed, and its menu items show it.
    RefreshSaveSlotMenu();
}

void Desktop::LoadFromSlot(int slot, bool justPressed) {
    if (!session.romLoaded || !justPressed) return;
    std::string why;
    const bool ok = session.LoadSlot(slot, why);
    // A load replaces the whole state at once, so the tool windows are refreshed now and not at
    // the next frame.
    if (ok) Tools_RefreshNow();
    if (window)
        window->statusBar()->showMessage(ok ? QString("Loaded state %1").arg(slot)
                                            : QString::fromStdString("Cannot load state: " + why),
                                         3000);
    if (view) view->RequestPresent();
}

// Converts the latest page to packed RGB, three bytes a pixel. It returns false, with the outputs
// untouched, when there is no page yet or its width is 0.
bool Desktop::LatestScreensRgb(std::vector<u8>& rgb, u32& w, u32& h) {
    const FramePages::Page* page = pages.Latest();
    if (!page || page->width == 0) return false;
    w = page->width;
    // The page's height is that of one screen and its pixels hold both, one below the other: a 256
    // x 192 page gives 256 x 384 and 294912 bytes.
    h = page->height * 2;
    rgb.resize((size_t)w * h * 3);
    if (page->rgba8888) {
        const u32* src = reinterpret_cast<const u32*>(page->pixels.data());
        for (size_t i = 0; i < (size_t)w * h; i++) {
            // Red is the lowest byte and the highest is dropped: 0xFF102030 is written as 30 20
            // 10.
            rgb[3 * i] = (u8)src[i];
            rgb[3 * i + 1] = (u8)(src[i] >> 8);
            rgb[3 * i + 2] = (u8)(src[i] >> 16);
        }
    } else {
        Display_Rgb555ToRgb888(reinterpret_cast<const u16*>(page->pixels.data()), rgb.data(), w * h);
    }
    return true;
}

bool Desktop::WriteScreenshot(const std::string& path, int format) {
    std::vector<u8> rgb;
    u32 w, h;
    if (!LatestScreensRgb(rgb, w, h)) return false;
    // Format 1 is BMP and any other value PNG. The rows are packed, so a row takes exactly w * 3
    // bytes.
    if (format == 1) return Bmp_Encode(path, rgb.data(), (int)w, (int)h, (int)w * 3, BMP_SOURCE_RGB24);
    return Png_Encode(path, rgb.data(), (int)w, (int)h, (int)w * 3, 3);
}

// Returns the refusal's text, or an empty string when the path may be written. The paths of the
// open script windows go into the check along with the output path.
std::string Desktop::OutputRefusal(const char* what, const std::string& path, bool savestate) {
    std::vector<std::string> scripts;
    for (const LuaScriptWindow* w : ScriptWindows_List())
        scripts.push_back(w->ScriptPath());
    std::string why;
    return session.CheckOutput(what, path, scripts, why, savestate) ? std::string() : "Not written: " + why;
}

// The same check for callers with no place of their own for the text: the refusal is shown as a
// notice and only the yes or no is returned.
bool Desktop::OutputAllowed(const char* what, const std::string& path, bool savestate) {
    const std::string why = OutputRefusal(what, path, savestate);
    if (!why.empty()) Notice("VexLora", QString::fromStdString(why));
    return why.empty();
}

void Desktop::StartWavRecordingDialog(int mode) {
    const bool paused = session.run.CorePause(true);
    // Sound and picture recordings share their folder.
    const std::string folder = pathSettings.GetPathString(PathSettings::AviFiles);
    const QString proposed =
        QString::fromStdString(ProposedRecordingPath(folder, pathSettings.FormatFileName(), ".wav"));
    QString name = QFileDialog::getSaveFileName(window, "Save WAV as", proposed, "WAV Files (*.wav)");
    if (!name.isEmpty()) {
        // Only the file name is searched for a dot, so one in a folder's name does not count:
        // "take" becomes "take.wav", and "take.1" stays.
        if (!QFileInfo(name).fileName().contains('.')) name += ".wav";
        // A name refused is said in its notice, and nothing is written.
        if (std::string why; OutputAllowed("the WAV recording", name.toStdString()) &&
                             !session.StartWav(name.toStdString(), mode, why))
            QMessageBox::warning(window, "VexLora", "Cannot create " + name);
        RememberRecordingFolder(name.toStdString());
    }
    if (paused && session.romLoaded) session.run.CoreUnpause(true);
    UpdateMenuState();
}

void Desktop::StartAviRecordingDialog() {
    const bool paused = session.run.CorePause(true);
    const std::string folder = pathSettings.GetPathString(PathSettings::AviFiles);
    const QString proposed =
        QString::fromStdString(ProposedRecordingPath(folder, pathSettings.FormatFileName(), ".avi"));
    QString name = QFileDialog::getSaveFileName(window, "Save AVI as", proposed, "AVI Files (*.avi)");
    if (!name.isEmpty()) {
        if (!QFileInfo(name).fileName().contains('.')) name += ".avi";
        // The recording already running is stopped only once the new name is allowed, so a refusal
        // leaves it going.
        if (OutputAllowed("the AVI recording", name.toStdString())) {
            // A new recording ends the one running first.
            session.StopAvi();
            if (std::string why; session.StartAvi(name.toStdString(), why))
                ShowMessage("AVI recording started.");
            else
                Notice("VexLora", "Error starting AVI file. " + QString::fromStdString(why));
        }
        RememberRecordingFolder(name.toStdString());
    }
    if (paused && session.romLoaded) session.run.CoreUnpause(true);
    UpdateMenuState();
}

// Keeps the folder in the running settings for the next dialog and in the ini for the next start.
// Both recording dialogs call it whether or not the recording could start.
void Desktop::RememberRecordingFolder(const std::string& path) {
    const std::string dir = Path_GetDirectory(path);
    pathSettings.SetPathString(PathSettings::AviFiles, dir);
    session.ini.Set(Setting::PATH_SETTING, dir, PathSettings::KindIniKey(PathSettings::AviFiles));
}

void Desktop::StopAviRecording() {
    session.StopAvi();
    UpdateMenuState();
}

void Desktop::SetVideoFilter(u32 type) {
    // Has to come before FilterType_Info, which is looked up by the type.
    if (type >= FILTER_TYPE_COUNT) type = FILTER_NONE;
    session.SetVideoFilter(type, FilterType_Info(type).scaleTimes2);
    if (view) view->SetFilterType(session.filterType);
    UpdateMenuState();
}
