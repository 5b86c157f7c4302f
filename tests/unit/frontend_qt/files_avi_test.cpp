// The game-image check, the script path resolution and the AVI writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/desktop_files.h"
#include "frontend/qt/frame_pages.h"

namespace {

struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/vl_desktop_XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string Write(const std::string& name, const std::string& data) const {
        const std::string p = path + "/" + name;
        std::ofstream(p, std::ios::binary) << data;
        return p;
    }
};

TEST(GameImage, RejectsWhatCannotBeAGameBeforeItReplacesOne) {
    TempDir dir;
    struct Case {
        std::string path;
        bool ok;
        const char* why;
    } cases[] = {
        {dir.path + "/missing.nds", false, "cannot be opened"},
        {dir.Write("short.nds", std::string(100, 'x')), false, "is too short to be a game image"},
        {dir.Write("noise.nds", std::string(0x400, '\xFF')), false, "has an invalid game card header"},
        {std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds", true, ""},
        {dir.path + "/games.ZIP", true, ""}, // the loader looks into archives itself
    };
    for (const Case& c : cases) {
        if (c.ok && c.path.find("desktop.nds") != std::string::npos && access(c.path.c_str(), R_OK) != 0) continue;
        std::string why;
        EXPECT_EQ(CheckGameImage(c.path, why), c.ok) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
}

TEST(ResolveRelativePath, KeepsAbsolutePathsAndTriesTheExtraFolder) {
    TempDir dir;
    dir.Write("script.lua", "print(1)");
    const std::string abs = dir.path + "/script.lua";
    struct Case {
        std::string path, extra, expected;
    } cases[] = {
        {"", "", ""},
        {abs, "", abs},                                         // an absolute Linux path stays whole
        {"/no/such/file.lua", "", "/no/such/file.lua"},
        {"C:\\games\\x.lua", "", "C:\\games\\x.lua"},          // a drive path stays
        {".\\script.lua", dir.path, dir.path + "/script.lua"}, // stripped, then found below the folder
        {"./script.lua|member", dir.path, dir.path + "/script.lua|member"},
        {"  missing.lua", dir.path, "missing.lua"},             // nothing opens: the stripped path
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.path, c.extra), c.expected) << c.path;
}

TEST(AviRecorder, ClampsEachFramesSoundAndWritesAWholeFile) {
    TempDir dir;
    AviRecorder avi;
    EXPECT_EQ(avi.Open(dir.path + "/noextension", 256, 192), "the file name has no extension");
    EXPECT_FALSE(avi.IsOpen());
    const std::string path = dir.path + "/movie.avi";
    ASSERT_EQ(avi.Open(path, 256, 192), "");
    FramePages pages;
    std::vector<u16> frame(256 * 384, 0x7C00);
    std::vector<s16> sound(2 * 4000, 1000);
    for (int f = 0; f < 10; f++) {
        avi.BeginFrame();
        avi.AddAudio(sound.data(), 735);
        avi.AddAudio(sound.data(), 4000); // far more than a frame's slot holds
        EXPECT_EQ(avi.AudioBytesThisFrame(), AviRecorder::AUDIO_SLOT_BYTES);
        pages.Publish(frame.data(), 256, 192, 2, false, 0);
        avi.AddFrame(pages);
    }
    avi.Close();
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(data.size(), 1000u);
    EXPECT_EQ(data.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(data.compare(8, 4, "AVI "), 0);
    u32 riffSize;
    std::memcpy(&riffSize, data.data() + 4, 4);
    EXPECT_EQ(riffSize, data.size() - 8); // finished: the sizes were written back
    EXPECT_NE(data.find("idx1"), std::string::npos);
}

} // namespace
