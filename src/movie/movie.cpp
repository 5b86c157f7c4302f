#include "movie/movie.h"

#include <cstring>
#include "core/NDSSystem.h"
#include "core/input.h"
#include "core/romload.h"
#include "rtc/rtc.h"
#include "utils/calendar_time.h"
#include "utils/emufile.h"
#include "utils/files.h"
#include "utils/paths.h"

MovieMode movieMode = MOVIEMODE_INACTIVE;
bool movieResetPending = false;
bool movieReadOnly = true;
MovieFile currentMovie;

namespace {
std::string moviePath;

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
} // namespace

std::string Movie_StartPlayback(const std::string& path, bool readOnly) {
    Movie_Stop();
    MovieFile m;
    {
        EMUFILE_HOSTFILE f(path, "rb");
        if (!f.IsOpen() || !m.Read(f)) return "failed to load movie";
    }
    if (m.startsFromSavestate) return "movies that start from a savestate are not supported yet";
    currentMovie = std::move(m);
    moviePath = path;
    Rtc_SetMovieClockStart(currentMovie.clockStart);
    movieMode = MOVIEMODE_PLAY; // the reset below is the movie's own
    ResetSystem();
    movieResetPending = false;
    ResetCounters();
    movieReadOnly = readOnly;
    Input_ClearAutoHold();
    return {};
}

std::string Movie_StartRecording(const std::string& path) {
    Movie_Stop();
    currentMovie = MovieFile();
    currentMovie.guid = Guid::Generate();
    currentMovie.romSerial = loadedRom.serial;
    currentMovie.romChecksum = loadedRom.crc32;
    currentMovie.romFilename = Path_GetFileName(loadedRom.fileName);
    if (CalendarTime::IsNowFixed()) currentMovie.clockStart = CalendarTime::Now().ticks;
    moviePath = path;
    // The file is created at once, so a path that cannot be written is known before the run.
    std::string why;
    if (!WriteMovie(path, why)) return "cannot write the movie file (" + why + ")";
    Rtc_SetMovieClockStart(currentMovie.clockStart);
    movieMode = MOVIEMODE_RECORD;
    ResetSystem();
    movieResetPending = false; // power-on is where the movie starts, no reset command
    ResetCounters();
    movieReadOnly = false;
    return {};
}

bool Movie_Stop(std::string* error) {
    bool ok = true;
    if (movieMode == MOVIEMODE_RECORD) {
        std::string why;
        ok = WriteMovie(moviePath, why);
        if (!ok && error) *error = why;
    }
    movieMode = MOVIEMODE_INACTIVE;
    moviePath.clear();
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
        ResetSystem();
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
    currentMovie.records.push_back(r);
}

void Movie_RestoreSettings() {}

void Movie_WriteStateChunk(EMUFILE& os) {
    if (movieMode == MOVIEMODE_INACTIVE) {
        os.Write("NOMO", 4);
        return;
    }
    os.Write("MOVI", 4);
    currentMovie.Write(os, true);
}

bool Movie_ReadStateChunk(EMUFILE& is, u32 size) {
    char tag[4];
    if (size < 4 || is.Read(tag, 4) != 4) return false;
    if (std::memcmp(tag, "NOMO", 4) == 0) {
        if (Movie_IsRecordingOrPlaying()) movieMode = MOVIEMODE_FINISHED;
        return true;
    }
    if (std::memcmp(tag, "MOVI", 4) != 0) return false;
    MovieFile embedded;
    if (!embedded.Read(is, size - 4)) return false;
    if (movieMode == MOVIEMODE_INACTIVE) return true; // a state with a movie loads as a plain state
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
        currentMovie.records.resize(frameCount);
        movieMode = MOVIEMODE_RECORD;
    }
    return true;
}
