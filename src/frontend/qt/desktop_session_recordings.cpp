// The session's recordings: the AVI (picture and sound), the WAV and the movies, and the frame
// step's stages as the session sets them.
#include <cstdio>
#include <cstring>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/desktop_session.h"
#include "lua/lua_host.h"
#include "system/console.h"
#include "system/frame_step.h"
#include "system/recordings.h"
#include "system/run_files.h"
#include "utils/cmdline.h"
#include "utils/files.h"
#include "utils/paths.h"

// Starts, feeds and ends the AVI, WAV and movie recordings, and hands the console the hooks that
// drive them in each frame step. The AVI recorder belongs to the session and takes sound and
// picture frame by frame; WAV and movies run inside the system layer, with only their paths
// remembered here. Those paths let CheckOutput and CheckRecordingsForGame refuse a file that is
// already in use. Failures that concern the run go through RunFileFailed, which sets the exit code
// StartRunFiles looks at before loading a slot.
bool DesktopSession::StartAvi(const std::string& path, std::string& why) {
    u32 width, height;
    System_ScreenSize(width, height);
    auto rec = std::make_unique<AviRecorder>();
    why = rec->Open(path, width, height);
    if (!why.empty()) {
        std::fprintf(stderr, "vexlora: AVI: %s\n", why.c_str());
        return false;
    }
    // Reached only after the file opened, so a failed start leaves the avi and aviFile of before
    // in place.
    avi = std::move(rec);
    aviFile = path;
    // The slot the next frame's sound and picture go to.
    avi->BeginFrame();
    return true;
}

void DesktopSession::StopAvi() {
    if (!avi) return;
    // The core is held while the recorder is destroyed, and resumed below only if CorePause
    // returned true.
    const bool paused = run.CorePause(true);
    avi.reset();
    view.ShowStatus("AVI recording ended.");
    if (paused) run.CoreUnpause(true);
}

void DesktopSession::FeedAviAudio(const s16* samples, u32 count) {
    if (avi) avi->AddAudio(samples, count);
}

// Runs as the recorders hook of the frame step. The slot opened at the end of the previous call
// has been collecting sound through FeedAviAudio; this adds the picture, closes the slot and opens
// the next, so a slot must be open before the first frame.
void DesktopSession::RecordFrame() {
    if (!avi) return;
    // A recorder found closed has failed since the last frame. Its reason is read before reset
    // destroys it.
    if (!avi->IsOpen()) {
        RunFileFailed("AVI: " + avi->FailureReason());
        avi.reset();
        view.ShowStatus("AVI recording ended.");
        return;
    }
    System_TakePicture(
        [this](const SystemPicture& p) { avi->AddPicture(p.pixels, p.width, p.height, p.rgba8888); });
    avi->EndFrame();
    // The slot the next frame's sound goes to.
    avi->BeginFrame();
}

bool DesktopSession::StartWav(const std::string& path, int source, std::string& why) {
    if (!System_StartWav(path, source, why)) return false;
    // Remembered only on success, since Recordings reports this path while a WAV is running.
    wavFile = path;
    return true;
}

bool DesktopSession::StopWav() {
    return System_StopWav();
}

bool DesktopSession::WavRecording() const {
    return System_WavRecording();
}

// Returns an empty string on success and the reason otherwise. movieFile and moviePlayed change
// only on success, so a refused movie does not disturb what Recordings reports.
std::string DesktopSession::PlayMovie(const std::string& path, bool readOnly) {
    if (!romLoaded) return "no game is open";
    const std::string why = System_PlayMovie(path, readOnly);
    if (why.empty()) {
        // The run's input while it plays (and rewritten by a rerecord): no other output's.
        movieFile = path;
        moviePlayed = true;
    }
    return why;
}

std::string DesktopSession::RecordMovie(const std::string& path, int start, const std::string& sramPath,
                                        const std::string& author, s64 clockStart) {
    if (!romLoaded) return "no game is open";
    const std::string why =
        System_RecordMovie(path, static_cast<MovieStartMode>(start), sramPath, author, clockStart);
    if (why.empty()) {
        movieFile = path;
        moviePlayed = false;
    }
    return why;
}

// Gathers the files the output must not overwrite: the console's own when a game is loaded, the
// scripts passed in, the scripts of the Lua contexts, and running recordings of another kind.
bool DesktopSession::CheckOutput(const char* what, const std::string& path,
                                 const std::vector<std::string>& scripts, std::string& why,
                                 bool savestate) const {
    std::vector<RunFile> kept = romLoaded ? RunFiles_OfConsole() : std::vector<RunFile>();
    for (const std::string& script : scripts)
        kept.push_back({"the script", script});
    for (const auto& [id, context] : LuaHost_ContextsById())
        kept.push_back({"the script", context->scriptPath});
    // A recording running is destroyed by another writer; one of its own kind ends it first (a
    // movie recorded ends the movie that plays too).
    const auto kind = [](const char* w) { return std::strncmp(w, "the movie ", 10) == 0 ? "the movie " : w; };
    for (const RunFile& r : Recordings())
        if (std::strcmp(kind(r.what), kind(what)) != 0) kept.push_back(r);
    return RunFiles_CheckOutput({what, path, savestate}, kept, why);
}

// An empty path marks a recording that is not running; callers must allow for it.
std::vector<RunFile> DesktopSession::Recordings() const {
    return {{"the AVI recording", avi ? aviFile : std::string()},
            {"the WAV recording", System_WavRecording() ? wavFile : std::string()},
            {moviePlayed ? "the movie being played" : "the movie recording",
             System_MovieActive() ? movieFile : std::string()}};
}

bool DesktopSession::CheckRecordingsForGame(const std::string& logical, std::string& why) const {
    // The save's name is worked out on a copy, so the session's own path settings stay as they are
    // if the game is refused.
    PathSettings next = pathSettings;
    next.SetRomPath(logical);
    const std::string save =
        next.FolderOf(PathSettings::Battery) + next.GetRomNameWithoutExtension() + SAVE_FILE_EXTENSION;
    const std::vector<RunFile> saves = {{"the game's save", save}, {"the game's save copy", save + ".bak"}};
    for (const RunFile& r : Recordings())
        if (!r.path.empty() && !RunFiles_CheckOutput({r.what, r.path}, saves, why)) {
            why = "Not opening " + logical + ": " + why + ". Stop the recording first.";
            return false;
        }
    return true;
}

void DesktopSession::StopMovie() {
    std::string why;
    if (!System_StopMovie(why)) view.ShowNotice("VexLora", "The movie could not be written: " + why);
}

void DesktopSession::FinishRecordings() {
    if (avi) {
        // Closed before the reason is read, so that a failure while finishing the file is reported
        // too.
        avi->Close();
        if (const std::string why = avi->FailureReason(); !why.empty()) RunFileFailed("AVI: " + why);
        avi.reset();
    }
    if (System_WavRecording() && !System_StopWav())
        RunFileFailed("The sound recording " + (wavPath.empty() ? std::string() : wavPath + " ") +
                      "could not be written");
    if (System_MovieActive()) {
        std::string why;
        if (!System_StopMovie(why)) RunFileFailed("The movie could not be written: " + why);
    }
}

// Reports to stderr instead of showing notices, and returns the exit code without storing it. A
// code already set is kept. A lost save is printed but does not change the code here.
int DesktopSession::FinishRecordingsHeld() {
    int code = exitCode;
    if (avi) {
        avi->Close();
        if (const std::string why = avi->FailureReason(); !why.empty()) {
            std::fprintf(stderr, "vexlora: AVI: %s\n", why.c_str());
            if (code == 0) code = EXIT_CODE_OUTPUT;
        }
    }
    for (const FileNotFinished& lost : System_FinishFilesHeld()) {
        std::fprintf(stderr, "vexlora: %s\n", lost.why.c_str());
        if (code == 0 && lost.kind != FileNotFinished::SAVE) code = EXIT_CODE_OUTPUT;
    }
    return code;
}

void DesktopSession::RunFileFailed(const std::string& text, int code) {
    // The first failure decides the exit code; later ones only show their notice.
    if (exitCode == 0) exitCode = code;
    view.ShowNotice("VexLora", text);
}

ConsolePorts DesktopSession::Ports() {
    // Made once and reused by later calls until RemovePorts. The ports hold a bare pointer to it
    // and the hooks capture this session, so both must outlive the installed ports.
    if (!host) host = MakeHostPort();
    ConsolePorts ports;
    ports.host = host.get();
    FrameStepHooks& hooks = ports.frameStep;
    hooks.pollInput = [this] { view.PollInput(); };
    hooks.beforeFrame = [this] { BeforeFrame(); };
    hooks.recorders = [this] { RecordFrame(); };
    // The scripts and the on-screen display draw on the overlay after the frame; it goes to the
    // display with the frame's page, so the display never reads it while it is drawn.
    hooks.afterFrame = [this] { AfterFrame(); };
    hooks.publish = [this] { view.Publish(); };
    return ports;
}

void DesktopSession::InstallPorts() {
    ConsolePorts_Install(Ports());
}

void DesktopSession::RemovePorts() {
    // Removed before the host is destroyed, because the installed ports still point to it.
    ConsolePorts_Remove();
    host.reset();
}

void DesktopSession::StartRunFiles(const CmdLineOptions& options) {
    // Known only now: the game's saves (from the path settings and the game's name).
    for (const RunFile& out : {RunFile{"--record-movie", options.recordMovie}, RunFile{"--wav", wavPath},
                               RunFile{"--avi", aviPath}})
        if (std::string why; !out.path.empty() && !CheckOutput(out.what, out.path, {}, why)) {
            RunFileFailed(why);
            return;
        }
    if (romLoaded) {
        if (!options.playMovie.empty()) {
            if (const std::string why = PlayMovie(options.playMovie, true); !why.empty())
                RunFileFailed("Cannot play the movie " + options.playMovie + ": " + why, EXIT_CODE_BAD_FILE);
        } else if (!options.recordMovie.empty()) {
            // The slot is loaded into the recording: a slot that cannot be loaded would leave a
            // movie of something else over the file, so the file is not touched.
            std::string why;
            // -1 means no slot was asked for; other numbers keep their last digit, so 12 means
            // slot 2.
            const int slot = options.loadSlot % 10;
            std::FILE* state =
                options.loadSlot == -1 ? nullptr : OpenRegularFile(System_SlotPath(slot), ~0ull, why);
            // Opened only to learn whether it can be read; the actual load comes after the movie
            // has started.
            if (state) std::fclose(state);
            if (options.loadSlot != -1 && !state)
                RunFileFailed("Not recording the movie " + options.recordMovie + ": savestate slot " +
                              std::to_string(slot) + " " + (why == "does not exist" ? "is empty" : why));
            else if (const std::string failed = RecordMovie(options.recordMovie, 0, "", ""); !failed.empty())
                RunFileFailed("Cannot record the movie " + options.recordMovie + ": " + failed);
        }
        // Skipped after any earlier failure, such as a movie that could not be played or recorded.
        if (options.loadSlot != -1 && exitCode == 0) {
            std::string why;
            const int slot = options.loadSlot % 10;
            if (System_LoadSlot(slot, why))
                currentSaveSlot = slot;
            else
                RunFileFailed("Cannot load savestate slot " + std::to_string(slot) + ": " + why,
                              EXIT_CODE_BAD_FILE);
        }
    }
    // Sound and picture recording need no game and are tried even if the movie or the slot failed.
    if (std::string why; !wavPath.empty() && !StartWav(wavPath, 0, why))
        RunFileFailed("Cannot record the sound to " + wavPath + ": " + why);
    if (std::string why; !aviPath.empty() && !StartAvi(aviPath, why))
        RunFileFailed("Cannot record " + aviPath + ": " + why);
}
