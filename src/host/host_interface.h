#pragma once
// The services the core and the script host ask of the front end, and the user-message hooks.
// The core reaches the front end only through these (and the frame and sound interfaces).
#include <memory>

#include "types.h"

// Asked by the 3D engine at every flush whether the host wants a copy of the geometry lists.
class Host3DSnapshotHook {
  public:
    virtual ~Host3DSnapshotHook() = default;
    virtual bool WantsSnapshot() { return false; }
    virtual void SnapshotReady() {}
};

// Receives the lines of the on-screen message queue; set by the on-screen display once it exists.
// Colour is red, green, blue, alpha.
using OsdLineSink = void (*)(const char* text, u8 r, u8 g, u8 b, u8 a);

// 17 operations in this order; the base answers as a host without a window would.
class HostInterface {
  public:
    HostInterface();
    virtual ~HostInterface();
    HostInterface(const HostInterface&) = delete;
    HostInterface& operator=(const HostInterface&) = delete;

    // Interleaved s16 stereo samples for the video recorder; nothing when none records.
    virtual void FeedAviAudio(const s16* samples, u32 sampleFrames) { (void)samples, (void)sampleFrames; }
    virtual bool IsAviRecording() { return false; }
    virtual bool IsWavRecording() { return false; }
    virtual void ShowMessageLine(const char* text) { (void)text; }
    virtual void RequestRedraw() {}
    // Keeps the host's own picture on screen: presentation interval in ms, force flag.
    virtual void SetDisplayHold(int milliseconds, bool force) { (void)milliseconds, (void)force; }
    // 1 after a normal frame step, 0 when it only idled, -1 when the host cannot step frames.
    virtual int EmulateFrameForScript(bool limitFrameRate, bool respectPause, int frameSkip,
                                      bool skipCounters, bool skipEmulation) {
        (void)limitFrameRate, (void)respectPause, (void)frameSkip, (void)skipCounters, (void)skipEmulation;
        return -1;
    }
    virtual void SetPaused(bool paused) { (void)paused; }
    virtual bool IsPaused() { return false; }
    virtual bool IsFastForward() { return false; }
    virtual bool IsRomLoaded() { return true; }
    // False only while the core runs a frame.
    virtual bool IsAtFrameBoundary() { return true; }
    virtual void Idle() {}
    // Argument: which view to refresh (0 = the IO-register view).
    virtual void RefreshToolWindows(int view = 0) { (void)view; }
    // Formats a line (at most 1023 characters) into the on-screen message queue in the current
    // colour; nothing while no queue exists.
    virtual void ShowFormattedMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Colour of later lines (alpha 255).
    virtual void SetMessageColour(u8 r, u8 g, u8 b);

    Host3DSnapshotHook* GetSnapshotHook() const { return snapshotHook; }
    // The hook to use from now on (null: the default).
    void SetSnapshotHook(std::unique_ptr<Host3DSnapshotHook> hook);
    // Frees a replaced hook and points back at the static default.
    void ResetSubObject();

    u8 messageColour[4] = {255, 255, 255, 255};

  private:
    Host3DSnapshotHook* snapshotHook;              // the set hook or the static default
    std::unique_ptr<Host3DSnapshotHook> ownedHook; // a set one
};

// The one published host object; never null (the base object until the front end installs its own).
extern HostInterface* hostInterface;
// null restores the base object. The caller keeps ownership of host.
void HostInterface_Set(HostInterface* host);
// The message queue that ShowFormattedMessage fills; null while no on-screen display exists.
void HostInterface_SetOsdLineSink(OsdLineSink sink);

// Information, confirmation (true = yes), error and warning hooks, each printf-style.
struct UserMessageCallbacks {
    void (*info)(const char* format, ...);
    bool (*confirm)(const char* format, ...);
    void (*error)(const char* format, ...);
    void (*warning)(const char* format, ...);
};

// Console defaults: log the text with "[INFO] ", "[CONF] ", "[ERR] " or "[WARN] " on standard output.
// Nobody can answer on a console, so the default confirmation answers no: nothing is overwritten
// or discarded on a guess.
extern const UserMessageCallbacks consoleUserMessages;
// Never null.
extern const UserMessageCallbacks* userMessages;
void UserMessages_Set(const UserMessageCallbacks* callbacks); // null restores the console defaults
