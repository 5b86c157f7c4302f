// A state whose processor is damaged is refused by the runner however it comes in.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_run.h"
#include "savestate/savestate.h"
#include "unit/core_system/cpu_states.h"
#include "unit/core_system/system_fixture.h"
#include "utils/emufile.h"
#include "utils/files.h"

namespace {

using namespace systest;
namespace fs = std::filesystem;

// A state file as the runner writes it (compressed), with one byte of its body set.
void PatchStateFile(const std::string& path, const char* tag, u8 value) {
    std::vector<u8> file;
    std::string why;
    ASSERT_TRUE(ReadFileToVector(path, file, SAVESTATE_MAX_BODY, &why)) << why;
    ASSERT_GT(file.size(), SAVESTATE_HEADER_SIZE);
    uLongf size = ReadLE32(file.data(), 24);
    std::vector<u8> body(size);
    ASSERT_EQ(uncompress(body.data(), &size, file.data() + SAVESTATE_HEADER_SIZE,
                         (uLong)(file.size() - SAVESTATE_HEADER_SIZE)),
              Z_OK);
    body[FieldData(body, tag)] = value;
    uLongf packed = compressBound((uLong)body.size());
    file.resize(SAVESTATE_HEADER_SIZE + packed);
    ASSERT_EQ(compress2(file.data() + SAVESTATE_HEADER_SIZE, &packed, body.data(), (uLong)body.size(), 1),
              Z_OK);
    file.resize(SAVESTATE_HEADER_SIZE + packed);
    WriteLE32(file.data(), 28, (u32)packed);
    WriteBytesTo(path, file);
}

// The damage the probe found (T, I and F with mode 0 in the ARM7's CPSR) is refused with its
// reason however the state comes in: as a file, as a slot, as the state a movie starts from.
TEST_F(HeadlessRunnerTest, ADamagedProcessorIsRefusedAsFileSlotAndMovieState) {
    const std::string img = WriteTempFile("cpu_paths.nds", MakeImage(BothStatesSpec()));
    const std::string data = TempPath("cpu_paths_data"), plain = TempPath("cpu_paths.vls"),
                      movie = TempPath("cpu_paths.vlm"), movieState = TempPath("cpu_paths.vlt");
    fs::remove_all(data);
    const fs::path slot = fs::path(data) / "vexlora" / "States" / (fs::path(img).stem().string() + ".vl1");
    fs::create_directories(slot.parent_path());
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_EQ(RunHeadless(Quote(img) + " --frames 4 --save-state " + Quote(plain)).code, 0);
    ASSERT_EQ(
        RunHeadless(Quote(img) + " --frames 4 --record-movie " + Quote(movie) + " --movie-from-state").code,
        0);
    const Result played = RunHeadless(Quote(img) + " --frames 4 --play-movie " + Quote(movie));
    ASSERT_EQ(played.code, 0) << played.output;

    PatchStateFile(plain, "7CPS", 0xE0);
    fs::copy_file(plain, slot, fs::copy_options::overwrite_existing);
    PatchStateFile(movieState, "7CPS", 0xE0);
    const std::string reason = "the savestate's ARM7 processor is in no mode it has (CPSR 000000E0)";
    for (const std::string& args :
         {"--load-state " + Quote(plain), std::string("--load-slot 1"), "--play-movie " + Quote(movie)}) {
        const Result r = RunHeadless(Quote(img) + " --frames 4 " + args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find(reason), std::string::npos) << args << "\n" << r.output;
    }
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(data);
}

} // namespace
