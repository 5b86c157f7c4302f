// Random bytes as a movie file; a movie that parses is written in both record forms and read
// again, which must give the same records, and its text form cut anywhere must read back as a
// prefix of those records. The same bytes as a savestate's movie chunk go to a read-only
// playback: applied, they may only move the playback, never turn it into a recording.
#include <cstring>
#include <string>
#include <vector>
#include "host/host_interface.h"
#include "movie/movie.h"
#include "movie/movie_file.h"
#include "utils/emufile.h"

namespace {
void Quiet(const char*, ...) {}
bool No(const char*, ...) {
    return false;
}
const UserMessageCallbacks QUIET = {Quiet, No, Quiet, Quiet};

void StateChunk(const u8* data, size_t size, const MovieFile& playing) {
    std::vector<u8> chunk;
    if (size && data[0] == 'v') chunk.assign({'M', 'O', 'V', 'I'});
    chunk.insert(chunk.end(), data, data + size);
    currentMovie = playing;
    movieMode = MOVIEMODE_PLAY;
    movieReadOnly = true;
    EMUFILE_MEMORY is(chunk.data(), static_cast<s32>(chunk.size()));
    std::string error;
    Movie_BeginStateLoad();
    if (Movie_ReadStateChunk(is, static_cast<u32>(chunk.size()))) Movie_EndStateLoad(false, error);
    if (movieMode != MOVIEMODE_PLAY && movieMode != MOVIEMODE_FINISHED) __builtin_trap();
    movieMode = MOVIEMODE_INACTIVE;
    currentMovie = MovieFile();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > (1u << 20)) return 0;
    UserMessages_Set(&QUIET);
    EMUFILE_MEMORY is(data, static_cast<s32>(size));
    MovieFile m;
    const bool parsed = m.Read(is);
    StateChunk(data, size, parsed ? m : MovieFile());
    if (!parsed) return 0;
    Movie_OtherGame(m);
    MovieFile text;
    for (bool binary : {false, true}) {
        EMUFILE_MEMORY os;
        m.Write(os, binary);
        os.Seek(0, SEEK_SET);
        MovieFile again;
        if (!again.Read(os) || again.records.size() != m.records.size()) __builtin_trap();
        if (binary) continue;
        text = again;
        const size_t cut = os.Size() ? (size * 7919u) % (size_t)(os.Size() + 1) : 0;
        EMUFILE_MEMORY cs(os.Data(), static_cast<s32>(cut));
        MovieFile shorter;
        if (!shorter.Read(cs)) continue; // cut inside the version line
        if (shorter.records.size() > text.records.size()) __builtin_trap();
        for (size_t i = 0; i < shorter.records.size(); i++)
            if (!(shorter.records[i] == text.records[i])) __builtin_trap();
    }
    return 0;
}
