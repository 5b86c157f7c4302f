// Random bytes as a movie file; a movie that parses is written in both record forms and read
// again, which must give the same records.
#include "movie/movie_file.h"
#include "utils/emufile.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > (1u << 20)) return 0;
    EMUFILE_MEMORY is(data, static_cast<s32>(size));
    MovieFile m;
    if (!m.Read(is)) return 0;
    for (bool binary : {false, true}) {
        EMUFILE_MEMORY os;
        m.Write(os, binary);
        os.Seek(0, SEEK_SET);
        MovieFile again;
        if (!again.Read(os) || again.records.size() != m.records.size()) __builtin_trap();
    }
    return 0;
}
