// The session's run state as the menus and hotkeys change it: pause, the speed and its limit,
// the frame skip, fast forward, the slot chosen and the sound's volume; each change the settings file keeps
// is written to it at once.
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/ini_settings.h"
#include "system/sound_output.h"

// Changes how the game runs (pause, frame limit, skip, speed step, slot and volume) by setting the
// run object and storing what the settings file keeps. The two arguments here override the file
// for this run without being written back. Speed steps and skip text are read back from the run
// object before storing, so the file holds what it accepted.
void DesktopSession::ReadRunSettings(bool disableLimiter, int frameSkip) {
    run.frameLimit = disableLimiter ? false : ini.Get(Setting::FRAME_LIMIT);
    run.frameLimitHold = ini.Get(Setting::FRAME_LIMIT_HOLD);
    run.ParseFrameSkipSetting(ini.Get(Setting::FRAME_SKIP));
    // A negative count means no override; 0 is a real choice.
    if (frameSkip >= 0) run.SetFrameSkip(false, (u32)frameSkip);
    run.SetFpsScalerIndex((int)ini.Get(Setting::FPS_SCALER_INDEX));
}

void DesktopSession::TogglePause() {
    run.TogglePause();
}

void DesktopSession::SetFrameSkipCount(u32 count) {
    run.skip.frameSkipRate = count > 9 ? 9 : count;
    ini.Set(Setting::FRAME_SKIP, run.FrameSkipSettingText());
}

void DesktopSession::ToggleAutoFrameSkip() {
    run.skip.autoFrameSkip = !run.skip.autoFrameSkip;
    ini.Set(Setting::FRAME_SKIP, run.FrameSkipSettingText());
    run.InitThrottle();
}

void DesktopSession::SetSpeedStep(int index) {
    run.SetFpsScalerIndex(index);
    ini.Set(Setting::FPS_SCALER_INDEX, run.GetFpsScalerIndex());
    // Choosing a step brings the limiter back and ends fast forward, undoing SetUnlimitedSpeed.
    run.frameLimit = true;
    run.fastForward = false;
    ini.Set(Setting::FRAME_LIMIT, 1);
}

void DesktopSession::SetUnlimitedSpeed() {
    run.frameLimit = false;
    run.fastForward = true;
    ini.Set(Setting::FRAME_LIMIT, 0);
    ini.Set(Setting::FAST_FORWARD, 1);
}

double DesktopSession::ChangeSpeed(bool faster) {
    const double factor = faster ? run.IncreaseSpeed() : run.DecreaseSpeed();
    ini.Set(Setting::FPS_SCALER_INDEX, run.GetFpsScalerIndex());
    return factor;
}

void DesktopSession::ToggleFrameLimit() {
    run.frameLimit = !run.frameLimit;
    ini.Set(Setting::FRAME_LIMIT, run.frameLimit);
}

void DesktopSession::ToggleFrameLimitHold() {
    run.frameLimitHold = !run.frameLimitHold;
    ini.Set(Setting::FRAME_LIMIT_HOLD, run.frameLimitHold);
}

void DesktopSession::SetFastForward(bool on) {
    run.fastForward = on;
}

void DesktopSession::SelectSlot(int slot) {
    // Wraps in both directions: 10 gives 0, and -1 gives 9, because the remainder of a negative
    // number is negative.
    currentSaveSlot = ((slot % 10) + 10) % 10;
}

void DesktopSession::FocusChanged(bool active) {
    if (!backgroundPause || !romLoaded) return;
    // A pause made by the user is left alone, so regaining focus resumes only a pause that was
    // made here.
    if (!active && !run.userPaused) {
        run.Pause();
        run.pausedByFocusLoss = true;
    } else if (active && run.pausedByFocusLoss) {
        run.Unpause();
    }
}

void DesktopSession::SetVolume(int value) {
    volume = value < 0 ? 0 : value > 100 ? 100 : value;
    SoundOutput_SetVolume(volume);
}

void DesktopSession::ToggleMute() {
    // Muting at 60 saves 60 and the next call restores it. At zero with nothing saved, the volume
    // goes to 100.
    if (volume > 0) {
        savedVolume = volume;
        SetVolume(0);
    } else {
        SetVolume(savedVolume > 0 ? savedVolume : 100);
    }
}
