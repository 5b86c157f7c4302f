#pragma once
// The headless runner run as a process, and the scratch files its tests hand it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "types.h"

namespace systest {

inline std::string RunnerPath() {
    return VL_HEADLESS_PATH;
}

struct Result {
    bool exited;
    int code;
    std::string output;
};

// The runner as a shell runs it, standard error folded into the output; killed (exit code 137)
// when it runs longer than the limit, so that a run that blocks fails instead of hanging.
// errors names where standard error goes instead.
inline Result RunHeadless(const std::string& args, int limitSeconds = 300, const std::string& errors = "&1") {
    const std::string cmd = "timeout -s KILL " + std::to_string(limitSeconds) + " '" + RunnerPath() + "' " +
                            args + " 2>" + errors;
    Result r{false, -1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0)
        r.output.append(buf, n);
    const int status = pclose(p);
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

struct Streams {
    int code; // -1 when the runner did not exit by itself
    std::string out, err;
};

// The runner with its standard output and standard error apart.
inline Streams RunHeadlessStreams(const std::string& args, const std::string& errPath,
                                  int limitSeconds = 300) {
    const Result r = RunHeadless(args, limitSeconds, "'" + errPath + "'");
    Streams s{r.exited ? r.code : -1, r.output, {}};
    std::ifstream f(errPath, std::ios::binary);
    s.err.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    std::remove(errPath.c_str());
    return s;
}

class HeadlessRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(RunnerPath().c_str(), X_OK) != 0)
            GTEST_SKIP() << "vexlora-headless not built at " << RunnerPath();
    }
};

inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// A per-process scratch path beside the other test files.
inline std::string TempPath(const std::string& name) {
    return ProcessTempDir() + "/" + name;
}

// A folder of the test's own under the process's scratch folder, empty.
inline std::string EmptyFolder(const std::string& name) {
    const std::string dir = TempPath(name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void WriteBytesTo(const std::filesystem::path& path, const std::vector<u8>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

// The whole file, or nothing when it cannot be read.
inline std::vector<u8> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A GBA cartridge header the console takes: the fixed byte and the header's complement check.
inline std::vector<u8> GbaRomImage() {
    std::vector<u8> rom(0x400, 0);
    const char title[] = "VLTESTGBA   AVLE01";
    std::copy(title, title + 18, rom.begin() + 0xA0);
    rom[0xB2] = 0x96;
    u8 c = 0;
    for (u32 i = 0xA0; i <= 0xBC; i++)
        c = (u8)(c - rom[i]);
    rom[0xBD] = (u8)(c - 0x19);
    return rom;
}

inline std::string MakeFifo(const std::string& name) {
    const std::string path = TempPath(name);
    std::remove(path.c_str());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

// Larger than any card, BIOS or save, yet cheap: the file is sparse.
inline std::string MakeSparse(const std::string& name, u64 size) {
    const std::string path = TempPath(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f) << path;
    if (f) {
        EXPECT_EQ(ftruncate(fileno(f), (off_t)size), 0);
        std::fclose(f);
    }
    return path;
}

} // namespace systest
