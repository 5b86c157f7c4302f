#include "movie/movie.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include "addons/backup.h"
#include "addons/loaded_rom.h"
#include "core/input.h"
#include "core/machine.h"
#include "core/settings.h"
#include "firmware/user_settings.h"
#include "host/host_interface.h"
#include "host/host_state.h"
#include "host/microphone.h"
#include "rtc/rtc.h"
#include "savestate/savestate.h"
#include "utils/calendar_time.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/log.h"
#include "utils/paths.h"
#include "utils/strings.h"

MovieMode movieMode = MOVIEMODE_INACTIVE;
bool movieResetPending = false;
bool movieReadOnly = true;
MovieFile currentMovie;

namespace {
// The console reset a movie starts with; set by the layer above.
bool NoReset() {
    return false;
}
bool (*resetStep)() = NoReset;
std::string moviePath;
// The user's settings while a movie's are applied.
std::optional<MovieFile> settingsSnapshot;
// Set around the resets (and the savestate load) that start a playback.
bool movieDrivenReset = false;
// The first read+write savestate load after playback start keeps a copy of the movie.
bool backupPending = false;
// While recording, the movie file stays open: the header and the records so far were written
// when recording started (or went on after a rerecord), each frame's record is appended and
// flushed at least every RECORD_FLUSH_FRAMES frames and at every savestate, so a recording that
// is killed keeps all but its last few frames.
EMUFILE_HOSTFILE recordStream;
constexpr u32 RECORD_FLUSH_FRAMES = 60;
u32 unflushedRecords = 0;
// The movie chunk of the state being loaded, applied only once the whole state has loaded.
enum class LoadedMovieChunk { NONE, NO_MOVIE, MOVIE };
LoadedMovieChunk loadedChunk = LoadedMovieChunk::NONE;
MovieFile loadedMovie;

void ResetCounters() {
    frameCount = 0;
    lagFrameCount = 0;
    lagStreak = 0;
}

bool WriteMovie(const std::string& path, std::string& why) {
    EMUFILE_MEMORY ms;
    currentMovie.Write(ms, false);
    return WriteFileAtomic(path, ms.Data(), (size_t)ms.Size(), why);
}

// The whole movie replaces the file (a failure leaves the old one), which then stays open for
// the records that follow.
bool OpenRecordStream(std::string& why) {
    recordStream.Close();
    unflushedRecords = 0;
    if (!WriteMovie(moviePath, why)) return false;
    if (recordStream.Open(moviePath, "ab")) return true;
    why = std::strerror(errno);
    return false;
}

void FlushRecordStream() {
    recordStream.Flush();
    unflushedRecords = 0;
}

// False when some record or the close did not reach the file.
bool CloseRecordStream() {
    if (!recordStream.IsOpen()) return false;
    recordStream.Close();
    const bool ok = !recordStream.Fail();
    recordStream.ClearFail();
    return ok;
}

// A copy of the movie as "<name>-NNN.bak" under the first free number.
void WriteBackupCopy() {
    const std::string base = Path_StripExtension(moviePath);
    for (int n = 0; n < 999; n++) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "-%03d.bak", n);
        const std::string name = base + suffix;
        if (Path_FileExists(name)) continue;
        std::string why;
        if (!WriteMovie(name, why))
            Log_Message(LOG_CHANNEL_CORE, __FILE__, __LINE__, "Movie backup '%s' not written: %s\n",
                        name.c_str(), why.c_str());
        return;
    }
}

// The game sees the movie's save memory, or none; a savestate brought its own. Memory only,
// so the game's battery file is never written by a movie.
void UseMovieSaveMemory() {
    backupDevice.Reset();
    if (!currentMovie.sram.empty())
        Movie_LoadSram(currentMovie.sram);
    else
        backupDevice.StartMemoryOnly(currentMovie.startsFromSavestate);
}

bool SramImageValid(const std::vector<u8>& image) {
    BackupDevice probe;
    EMUFILE_MEMORY ms(image.data(), (s32)image.size());
    return probe.LoadFromStream(ms);
}

void CopySettings(MovieFile& to, const MovieFile& from) {
    to.useExtBios = from.useExtBios;
    to.swiFromBios = from.swiFromBios;
    to.useExtFirmware = from.useExtFirmware;
    to.bootFromFirmware = from.bootFromFirmware;
    to.firmNickname = from.firmNickname;
    to.firmMessage = from.firmMessage;
    to.firmFavColour = from.firmFavColour;
    to.firmBirthMonth = from.firmBirthMonth;
    to.firmBirthDay = from.firmBirthDay;
    to.firmLanguage = from.firmLanguage;
    to.advancedTiming = from.advancedTiming;
    to.jitBlockSize = from.jitBlockSize;
}

// UTF-8 text into a firmware text field of at most max characters; empty text keeps the old.
void SetFirmwareText(const std::string& utf8, u16* field, u8& length, size_t max) {
    if (utf8.empty()) return;
    const std::u16string w = Str_Utf8ToWide(utf8);
    const size_t n = std::min(w.size(), max);
    for (size_t i = 0; i <= max; i++)
        field[i] = i < n ? (u16)w[i] : 0;
    length = (u8)n;
}
std::string FirmwareText(const u16* field, u8 length, size_t max) {
    return Str_WideToUtf8(std::u16string(field, field + std::min<size_t>(length, max)));
}
} // namespace

const std::string& Movie_Path() {
    return moviePath;
}

std::string Movie_StatePath(const std::string& path) {
    return Path_StripExtension(path) + ".vlt";
}

std::string Movie_OtherGame(const MovieFile& m) {
    // Fields a file leaves out (or an unknown checksum, 0) match any game.
    const bool serial = !m.romSerial.empty() && m.romSerial != loadedRom.serial;
    const bool checksum = m.romChecksum != 0 && m.romChecksum != loadedRom.crc32;
    if (!serial && !checksum) return {};
    char crc[2][12];
    std::snprintf(crc[0], sizeof crc[0], "%08X", m.romChecksum);
    std::snprintf(crc[1], sizeof crc[1], "%08X", loadedRom.crc32);
    return "The movie was recorded on another ROM (" + m.romSerial + ", checksum " + crc[0] +
           ") than the one you are running (" + loadedRom.serial + ", checksum " + crc[1] +
           ").\nIt will most likely not play as it was recorded.";
}

MovieFile Movie_SettingsFromCore() {
    const CoreSettings& c = coreSettings;
    const FirmwareUserSettings& u = c.firmwareUserSettings;
    MovieFile m;
    m.useExtBios = c.useExtBios;
    m.swiFromBios = c.useExtBios ? c.swiFromBios : -1;
    m.useExtFirmware = c.useExtFirmware;
    m.bootFromFirmware = c.useExtFirmware ? c.bootFromFirmware : -1;
    if (!c.useExtFirmware) {
        m.firmNickname = FirmwareText(u.nickname, u.nicknameLength, 10);
        m.firmMessage = FirmwareText(u.message, u.messageLength, 26);
        m.firmFavColour = u.favouriteColour;
        m.firmBirthMonth = u.birthdayMonth;
        m.firmBirthDay = u.birthdayDay;
        m.firmLanguage = u.language;
    }
    m.advancedTiming = c.advancedTiming;
    m.jitBlockSize = c.jitEnabled ? (int)c.jitBlockSize : 0;
    return m;
}

void Movie_ApplySettings(const MovieFile& m) {
    CoreSettings& c = coreSettings;
    if (m.useExtBios != -1) c.useExtBios = m.useExtBios != 0;
    if (m.swiFromBios != -1) c.swiFromBios = m.swiFromBios != 0;
    if (m.useExtFirmware != -1) c.useExtFirmware = m.useExtFirmware != 0;
    if (m.bootFromFirmware != -1) c.bootFromFirmware = m.bootFromFirmware != 0;
    if (!c.useExtFirmware) {
        // The next reset writes them into the built-in firmware; values the firmware cannot
        // hold are left out.
        FirmwareUserSettings& u = c.firmwareUserSettings;
        SetFirmwareText(m.firmNickname, u.nickname, u.nicknameLength, 10);
        SetFirmwareText(m.firmMessage, u.message, u.messageLength, 26);
        if (m.firmFavColour >= 0 && m.firmFavColour <= 15) u.favouriteColour = (u8)m.firmFavColour;
        if (m.firmBirthMonth >= 1 && m.firmBirthMonth <= 12) u.birthdayMonth = (u8)m.firmBirthMonth;
        if (m.firmBirthDay >= 1 && m.firmBirthDay <= 31) u.birthdayDay = (u8)m.firmBirthDay;
        if (m.firmLanguage >= 0 && m.firmLanguage <= 7) u.language = (u8)m.firmLanguage;
    }
    if (m.advancedTiming != -1) c.advancedTiming = m.advancedTiming != 0;
    c.jitEnabled = m.jitBlockSize >= 1 && m.jitBlockSize <= 100;
    if (c.jitEnabled) c.jitBlockSize = (u32)m.jitBlockSize;
}

bool Movie_LoadSram(const std::vector<u8>& image) {
    EMUFILE_MEMORY ms(image.data(), (s32)std::min<size_t>(image.size(), 0x7FFFFFFF));
    return backupDevice.LoadMemoryOnly(ms);
}

std::string Movie_StartPlayback(const std::string& path, bool readOnly) {
    Movie_Stop();
    MovieFile m;
    {
        EMUFILE_HOSTFILE f;
        std::string why;
        if (!f.OpenForReading(path, MOVIE_FILE_MAX, why)) return "failed to load movie: it " + why;
        if (!m.Read(f)) return "failed to load movie";
    }
    if (!m.sram.empty() && !SramImageValid(m.sram)) return "failed to load sram";
    const std::string otherGame = Movie_OtherGame(m);
    if (!otherGame.empty()) userMessages->warning("%s", otherGame.c_str());
    settingsSnapshot = Movie_SettingsFromCore();
    Movie_ApplySettings(m);
    Rtc_SetMovieClockStart(m.clockStart);
    if (m.startsFromSavestate) {
        std::string why;
        movieDrivenReset = true;
        const bool loaded = Savestate_LoadFile(Movie_StatePath(path), why);
        movieDrivenReset = false;
        if (!loaded) {
            // Nothing started: the user's settings come back at once.
            Movie_RestoreSettings();
            return "Could not load movie's savestate. There should be a .vlt file with the same name as the "
                   "movie, in the same folder. (" +
                   why + ")";
        }
    }
    currentMovie = std::move(m);
    moviePath = path;
    Mic_SetSamples(currentMovie.micSamples);
    movieMode = MOVIEMODE_PLAY;
    if (!currentMovie.startsFromSavestate) {
        movieDrivenReset = true; // the movie's own power-on
        resetStep();
        movieDrivenReset = false;
    }
    movieResetPending = false;
    ResetCounters();
    movieReadOnly = readOnly;
    backupPending = true;
    UseMovieSaveMemory();
    Host_ClearAutoHold();
    return {};
}

std::string Movie_StartRecording(const std::string& path, MovieStartMode mode, const std::string& sramPath,
                                 const std::string& author, s64 clockStart) {
    Movie_Stop();
    MovieFile m;
    std::string why;
    if (mode == MOVIE_START_SRAM) {
        if (!ReadFileToVector(sramPath, m.sram, BACKUP_MAX_SIZE + BACKUP_FOOTER_SIZE, &why))
            return "cannot read the save-memory file '" + sramPath + "' (" + why + ")";
        if (!SramImageValid(m.sram)) return "failed to load sram";
    }
    // Every target must take its file before either is written.
    const std::string statePath = Movie_StatePath(path);
    if (!CanReplaceFile(path, why)) return "cannot write the movie file (" + why + ")";
    if (mode == MOVIE_START_SAVESTATE) {
        if (statePath == path)
            return "the movie's savestate would replace the movie: give the movie another extension than "
                   ".vlt";
        if (!CanReplaceFile(statePath, why))
            return "cannot write the movie's savestate '" + statePath + "' (" + why + ")";
    }
    m.guid = Guid::Generate();
    if (!author.empty()) m.comments.push_back("author " + author);
    m.romSerial = loadedRom.serial;
    m.romChecksum = loadedRom.crc32;
    m.romFilename = Path_GetFileName(loadedRom.fileName);
    if (clockStart >= 0)
        m.clockStart = clockStart;
    else if (CalendarTime::IsNowFixed())
        m.clockStart = CalendarTime::Now().ticks;
    CopySettings(m, Movie_SettingsFromCore());
    m.startsFromSavestate = mode == MOVIE_START_SAVESTATE;
    m.micSamples = Mic_Samples();
    if (m.startsFromSavestate && !Savestate_SaveFile(statePath, why))
        return "cannot write the movie's savestate '" + statePath + "' (" + why + ")";
    currentMovie = std::move(m);
    moviePath = path;
    if (!OpenRecordStream(why)) {
        moviePath.clear();
        return "cannot write the movie file (" + why + ")";
    }
    Rtc_SetMovieClockStart(currentMovie.clockStart);
    movieMode = MOVIEMODE_RECORD;
    if (!currentMovie.startsFromSavestate) resetStep();
    movieResetPending = false; // where the movie starts is no reset command
    ResetCounters();
    movieReadOnly = false;
    UseMovieSaveMemory();
    return {};
}

bool Movie_Stop(std::string* error) {
    bool ok = true;
    // A movie whose records did not all reach the file through the stream is written whole.
    if ((recordStream.IsOpen() || movieMode == MOVIEMODE_RECORD) && !CloseRecordStream()) {
        std::string why;
        ok = WriteMovie(moviePath, why);
        if (!ok && error) *error = why;
    }
    if (movieMode != MOVIEMODE_INACTIVE) backupDevice.EndMemoryOnly();
    movieMode = MOVIEMODE_INACTIVE;
    moviePath.clear();
    backupPending = false;
    return ok;
}

void Movie_PlayFrame() {
    if (movieMode != MOVIEMODE_PLAY) return;
    if (frameCount >= currentMovie.records.size()) {
        movieMode = MOVIEMODE_FINISHED;
        return;
    }
    const MovieFrameInput& r = currentMovie.records[frameCount];
    if (r.commands & MOVIE_CMD_RESET) {
        resetStep();
        return;
    }
    movieResetPending = false;
    UserInput& in = bufferedInput;
    for (int i = 0; i < BUTTON_LID; i++)
        in.buttons[i] = (r.pad >> i) & 1;
    in.buttons[BUTTON_LID] = (r.commands & MOVIE_CMD_LID) != 0;
    in.touchDown = r.touch != 0;
    in.touchX = (u16)(r.touchX << 4);
    in.touchY = (u16)(r.touchY << 4);
    in.microphone = (r.commands & MOVIE_CMD_MIC) != 0;
    // The sample the recording played, so that the replay hears the same.
    micSampleSelection = r.micSample;
    bufferedInputPending = true;
}

void Movie_RecordFrame() {
    if (movieMode != MOVIEMODE_RECORD) return;
    const UserInput& in = appliedInput;
    MovieFrameInput r;
    for (int i = 0; i < BUTTON_LID; i++)
        if (in.buttons[i]) r.pad |= (u16)(1u << i);
    if (in.buttons[BUTTON_LID]) r.commands |= MOVIE_CMD_LID;
    if (movieResetPending) {
        r.commands |= MOVIE_CMD_RESET;
        movieResetPending = false;
    }
    if (in.touchDown) {
        r.touch = 1;
        r.touchX = (u8)(in.touchX >> 4);
        r.touchY = (u8)(in.touchY >> 4);
    }
    if (in.microphone) r.commands |= MOVIE_CMD_MIC;
    r.micSample = micSampleSelection;
    currentMovie.records.push_back(r);
    if (!recordStream.IsOpen()) return;
    r.WriteText(recordStream);
    if (++unflushedRecords >= RECORD_FLUSH_FRAMES) FlushRecordStream();
}

void Movie_RestoreSettings() {
    if (!settingsSnapshot || movieDrivenReset || Movie_IsActive()) return;
    const MovieFile user = std::move(*settingsSnapshot);
    settingsSnapshot.reset();
    Movie_ApplySettings(user);
}

void Movie_SetResetStep(bool (*reset)()) {
    resetStep = reset ? reset : NoReset;
}

void Movie_WriteStateChunk(EMUFILE& os) {
    // The file then holds at least the frames the state does.
    if (recordStream.IsOpen()) FlushRecordStream();
    if (movieMode == MOVIEMODE_INACTIVE) {
        os.Write("NOMO", 4);
        return;
    }
    os.Write("MOVI", 4);
    currentMovie.Write(os, true);
}

bool Movie_ReadStateChunk(EMUFILE& is, u32 size) {
    loadedChunk = LoadedMovieChunk::NONE;
    char tag[4];
    if (size < 4 || is.Read(tag, 4) != 4) return false;
    if (std::memcmp(tag, "NOMO", 4) == 0) {
        loadedChunk = LoadedMovieChunk::NO_MOVIE;
        return true;
    }
    if (std::memcmp(tag, "MOVI", 4) != 0) return false;
    MovieFile embedded;
    if (!embedded.Read(is, size - 4)) return false;
    loadedMovie = std::move(embedded);
    loadedChunk = LoadedMovieChunk::MOVIE;
    return true;
}

void Movie_BeginStateLoad() {
    loadedChunk = LoadedMovieChunk::NONE;
    loadedMovie = MovieFile();
}

bool Movie_EndStateLoad(bool refused, std::string& error) {
    const LoadedMovieChunk chunk = refused ? LoadedMovieChunk::NONE : loadedChunk;
    MovieFile embedded = std::move(loadedMovie);
    Movie_BeginStateLoad();
    if (chunk == LoadedMovieChunk::NO_MOVIE) {
        if (Movie_IsRecordingOrPlaying()) movieMode = MOVIEMODE_FINISHED;
        return true;
    }
    if (chunk != LoadedMovieChunk::MOVIE || movieMode == MOVIEMODE_INACTIVE)
        return true; // a state with a movie loads as a plain state
    if (embedded.guid != currentMovie.guid) {
        const std::string text =
            "There is a mismatch between savestate's movie and current movie.\ncurrent: " +
            currentMovie.guid.ToString() + "\nsavestate: " + embedded.guid.ToString() +
            "\n\nThis means that you have loaded a savestate belonging to a different movie "
            "than the one you are playing now.";
        // Playing read-only, the state only moves the playback; recording on from it would
        // put another movie's run into this one, or that movie over this one's file.
        if (!movieReadOnly ||
            !userMessages->confirm("%s\n\nContinue loading this savestate anyway?", text.c_str())) {
            error = text;
            return false;
        }
    }
    if (!movieReadOnly && backupPending) WriteBackupCopy();
    backupPending = false;
    // The file keeps what was recorded up to here unless the recording goes on below.
    CloseRecordStream();
    if (!movieReadOnly) {
        const int rerecords = currentMovie.rerecordCount;
        currentMovie = std::move(embedded);
        currentMovie.rerecordCount = rerecords;
    }
    if (frameCount > currentMovie.records.size()) {
        movieMode = MOVIEMODE_FINISHED;
    } else if (movieReadOnly) {
        movieMode = MOVIEMODE_PLAY;
    } else {
        currentMovie.rerecordCount++;
        currentMovie.TruncateAtCurrentFrame();
        std::string why;
        if (!OpenRecordStream(why)) {
            // Recording goes on in memory; the stop tries the file again.
            hostInterface->SetMessageColour(255, 0, 0);
            hostInterface->ShowFormattedMessage("Can't save movie file!");
            hostInterface->SetMessageColour(255, 255, 255);
            Log_Message(LOG_CHANNEL_CORE, __FILE__, __LINE__, "Movie file '%s' not written: %s\n",
                        moviePath.c_str(), why.c_str());
        }
        movieMode = MOVIEMODE_RECORD;
    }
    return true;
}
