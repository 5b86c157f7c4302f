// The game-image check, the script path resolution and the AVI writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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
    // A .ds.gba image: a GBA header of its own, the game card header behind it.
    std::ifstream game(std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds", std::ios::binary);
    const std::string card((std::istreambuf_iterator<char>(game)), {});
    std::string gbaHeader(0x200, '\0');
    gbaHeader[0xB2] = (char)0x96; // the fixed value a GBA header holds
    struct Case {
        std::string path;
        bool ok;
        const char* why;
    };
    std::vector<Case> cases = {
        {dir.path + "/missing.nds", false, "does not exist"},
        // Refused without opening them for good: a pipe nobody writes to would block the open.
        {dir.path + "/pipe.nds", false, "is not a regular file"},
        {dir.path, false, "is a folder, not a file"},
        {dir.Write("short.nds", std::string(100, 'x')), false, "is too short to be a game image"},
        {dir.Write("noise.nds", std::string(0x400, '\xFF')), false, "has an invalid game card header"},
        {std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds", true, ""},
        {dir.path + "/games.ZIP", true, ""}, // the loader looks into archives itself
        {dir.Write("game.ds.gba", gbaHeader + card), !card.empty(),
         card.empty() ? "is too short to be a game image" : ""},
        {dir.Write("noprefix.DS.GBA", card.substr(0, 0x200) + std::string(0x200, '\xFF')), false,
         card.empty() ? "is too short to be a game image" : "has an invalid game card header"},
    };
    ASSERT_EQ(mkfifo((dir.path + "/pipe.nds").c_str(), 0600), 0);
    // A whole header over a cut-off image: loading it would close the running game first.
    std::string header(0x200, '\0');
    header[0x2C] = 0x10; // an ARM9 binary of 0x10 bytes at 0x4000, past the 0x200 bytes there are
    header[0x21] = 0x40;
    cases.push_back({dir.Write("cut.nds", header), false,
                     "is cut off: its ARM9 binary (0x10 bytes at 0x4000) reaches past the end of the file "
                     "(0x200 bytes)"});
    for (const Case& c : cases) {
        if (c.ok && c.path.find("desktop.nds") != std::string::npos && access(c.path.c_str(), R_OK) != 0)
            continue;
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
        {abs, "", abs}, // an absolute Linux path stays whole
        {"/no/such/file.lua", "", "/no/such/file.lua"},
        {"C:\\games\\x.lua", "", "C:\\games\\x.lua"},          // a drive path stays
        {".\\script.lua", dir.path, dir.path + "/script.lua"}, // stripped, then found below the folder
        {"./script.lua|member", dir.path, dir.path + "/script.lua|member"},
        {"  missing.lua", dir.path, "missing.lua"}, // nothing opens: the stripped path
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.path, c.extra), c.expected) << c.path;
}

TEST(DroppedFile, GoesToTheHandlerOfItsOwnExtension) {
    struct Case {
        const char* path;
        DroppedFile kind;
    } cases[] = {
        {"/m/run.vlm", DroppedFile::MOVIE},
        {"/m/RUN.VLM", DroppedFile::MOVIE},
        {"/s/game.vl0", DroppedFile::SAVESTATE},
        {"/s/game.vl9", DroppedFile::SAVESTATE},
        {"/s/game.vl-", DroppedFile::SAVESTATE},
        {"/s/game.vlt", DroppedFile::SAVESTATE},
        {"/s/game.vlx", DroppedFile::GAME}, // not a state: tried as a game, which says why it is not one
        {"/s/game.vl10", DroppedFile::GAME},
        {"/l/hud.lua", DroppedFile::SCRIPT},
        {"/w/list.wch", DroppedFile::WATCH_LIST},
        {"/g/game.nds", DroppedFile::GAME},
        {"/g/game.zip", DroppedFile::GAME},
        {"/g/run.vlm.zip", DroppedFile::GAME},       // an archive, whatever it holds
        {"/states.vl1/game.nds", DroppedFile::GAME}, // the folder's name does not count
        {"/g/noextension", DroppedFile::GAME},
        {"/g.lua/noextension", DroppedFile::GAME},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyDroppedFile(c.path), c.kind) << c.path;
}

TEST(ProposedRecordingPath, CutsTheNameSoThatFolderAndNameStayWithin256) {
    const std::string folder = "/rec/";
    struct Case {
        std::string folder, name;
        const char* ext;
        std::string expected;
    } cases[] = {
        {folder, "game_0102", ".avi", "/rec/game_0102.avi"},
        {folder, std::string(251, 'n'), ".wav", folder + std::string(251, 'n') + ".wav"}, // 256 exactly
        {folder, std::string(300, 'n'), ".avi", folder + std::string(251, 'n') + ".avi"},
        {std::string(300, 'f'), "name", ".avi", std::string(300, 'f') + ".avi"}, // no room left for a name
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposedRecordingPath(c.folder, c.name, c.ext), c.expected) << c.name.size();
}

TEST(BatteryFileAccess, ASaveThatCannotBeWrittenIsFoundAndNoEmptySaveIsLeft) {
    TempDir dir;
    const std::string kept = dir.Write("kept.vlv", "SAVEDATA");
    const std::string notFolder = dir.Write("plain", "x");
    struct Case {
        std::string path;
        bool ok;
    } cases[] = {
        {kept, true},
        {dir.path + "/new.vlv", true},
        {dir.path + "/missing/new.vlv", false},
        {notFolder + "/new.vlv", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckBatteryFileAccess(c.path), c.ok) << c.path;
    std::ifstream in(kept, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "SAVEDATA");
    EXPECT_NE(access((dir.path + "/new.vlv").c_str(), F_OK), 0); // the probe is gone
}

TEST(AviRecorder, ClampsEachFramesSoundAndWritesAWholeFile) {
    TempDir dir;
    AviRecorder avi;
    EXPECT_EQ(avi.Open(dir.path + "/noextension", 256, 192),
              "the file name has no extension (an AVI file goes on past 2 GB in NAME_part2.EXT)");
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

// An AVI file as FFmpeg reads it back: the green byte of each decoded frame's first pixel, in
// order, and the bytes of sound.
struct ReadBack {
    std::vector<int> greens;
    long audioBytes = 0;
    explicit ReadBack(const std::string& path) {
        AVFormatContext* f = nullptr;
        if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return;
        AVCodecContext* codec = nullptr;
        AVPacket* p = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        if (avformat_find_stream_info(f, nullptr) >= 0) {
            const int video = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            const AVCodec* decoder =
                video >= 0 ? avcodec_find_decoder(f->streams[video]->codecpar->codec_id) : nullptr;
            codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
            if (codec && avcodec_parameters_to_context(codec, f->streams[video]->codecpar) >= 0 &&
                avcodec_open2(codec, decoder, nullptr) >= 0) {
                while (av_read_frame(f, p) >= 0) {
                    if (p->stream_index == video) {
                        if (avcodec_send_packet(codec, p) >= 0 && avcodec_receive_frame(codec, frame) >= 0)
                            greens.push_back(frame->data[0][1]); // bytes blue, green, red, 0
                    } else {
                        audioBytes += p->size;
                    }
                    av_packet_unref(p);
                }
            }
        }
        av_frame_free(&frame);
        av_packet_free(&p);
        avcodec_free_context(&codec);
        avformat_close_input(&f);
    }
};

// A recording that outgrows the part limit goes on in movie_part2.avi, movie_part3.avi, ...:
// every part is a whole file within the limit, and together they hold every frame (each its own
// picture, in order) and all the sound. The writer thread writes them; Close waits for what is
// queued.
TEST(AviRecorder, ARecordingPastThePartLimitContinuesInNumberedParts) {
    EXPECT_EQ(AviRecorder::PartName("/v/movie", ".avi", 0), "/v/movie.avi");
    EXPECT_EQ(AviRecorder::PartName("/v/movie", ".avi", 1), "/v/movie_part2.avi");
    EXPECT_EQ(AviRecorder::PartName("/v/movie", ".avi", 2), "/v/movie_part3.avi");
    // 1x: 256 x 384 pixels of 4 bytes and a frame's sound: the full pool of 180 frames; a picture
    // that needs more than 1.5 GiB / 180 a frame gives fewer.
    EXPECT_EQ(AviRecorder::SlotCount(256 * 384 * 4 + AviRecorder::AUDIO_SLOT_BYTES), 180u);
    EXPECT_EQ(AviRecorder::SlotCount(0x60000000ull / 100), 100u);
    EXPECT_EQ(AviRecorder::SlotCount(0x70000000ull), 1u);

    TempDir dir;
    AviRecorder avi;
    const u64 frameEstimate = 256 * 384 * 4 + AviRecorder::AUDIO_SLOT_BYTES + 64;
    const u64 limit = frameEstimate + 30000;
    avi.SetPartLimit(limit);
    const std::string path = dir.path + "/movie.avi";
    ASSERT_EQ(avi.Open(path, 256, 192), "");
    FramePages pages;
    std::vector<u16> frame(256 * 384);
    std::vector<s16> sound(2 * 735);
    const int FRAMES = 60;
    for (int f = 0; f < FRAMES; f++) {
        // A plain picture (it compresses well) and a level, both numbered by frame.
        for (u16& p : frame)
            p = (u16)((f & 31) << 5);
        for (size_t i = 0; i < sound.size(); i++)
            sound[i] = (s16)(f * 100);
        avi.BeginFrame();
        avi.AddAudio(sound.data(), 735);
        pages.Publish(frame.data(), 256, 192, 2, false, 0);
        avi.AddFrame(pages);
    }
    avi.Close();
    const u32 parts = avi.PartsBegun();
    ASSERT_GE(parts, 3u) << "the limit holds only a few frames";
    EXPECT_LT(parts, (u32)FRAMES / 2) << "each part holds several";
    std::vector<int> greens;
    long audio = 0;
    for (u32 n = 0; n < parts; n++) {
        const std::string name = AviRecorder::PartName(dir.path + "/movie", ".avi", n);
        struct stat st {};
        ASSERT_EQ(stat(name.c_str(), &st), 0) << name;
        EXPECT_LE((u64)st.st_size, limit) << name;
        std::ifstream in(name, std::ios::binary);
        char head[8];
        in.read(head, 8);
        u32 riffSize;
        std::memcpy(&riffSize, head + 4, 4);
        EXPECT_EQ(riffSize, (u64)st.st_size - 8) << name << " is finished";
        const ReadBack back(name);
        EXPECT_FALSE(back.greens.empty()) << name;
        greens.insert(greens.end(), back.greens.begin(), back.greens.end());
        audio += back.audioBytes;
    }
    std::vector<int> expected;
    for (int f = 0; f < FRAMES; f++) {
        const int g = (f & 31) << 3;
        expected.push_back(g | g >> 5); // 5 bits widened to 8
    }
    EXPECT_EQ(greens, expected);
    EXPECT_EQ(audio, FRAMES * 735L * 4);
    struct stat st {};
    EXPECT_NE(stat(AviRecorder::PartName(dir.path + "/movie", ".avi", parts).c_str(), &st), 0)
        << "no part after the last";
}

// A file that cannot be written ends the recording (IsOpen turns false with the reason), and the
// emulation's calls go on without waiting or crashing; a path in a folder named a.b without an
// extension of its own is refused.
TEST(AviRecorder, AFailedPartEndsTheRecording) {
    TempDir dir;
    AviRecorder avi;
    ASSERT_EQ(mkdir((dir.path + "/a.b").c_str(), 0700), 0);
    EXPECT_EQ(avi.Open(dir.path + "/a.b/movie", 256, 192),
              "the file name has no extension (an AVI file goes on past 2 GB in NAME_part2.EXT)");
    // The second part would go into a folder that is gone.
    ASSERT_EQ(mkdir((dir.path + "/gone").c_str(), 0700), 0);
    avi.SetPartLimit(256 * 384 * 4 + AviRecorder::AUDIO_SLOT_BYTES + 64);
    ASSERT_EQ(avi.Open(dir.path + "/gone/movie.avi", 256, 192), "");
    ASSERT_EQ(std::remove((dir.path + "/gone/movie.avi").c_str()), 0);
    ASSERT_EQ(rmdir((dir.path + "/gone").c_str()), 0);
    FramePages pages;
    std::vector<u16> frame(256 * 384, 0x1234);
    pages.Publish(frame.data(), 256, 192, 2, false, 0);
    for (int f = 0; f < 400 && avi.IsOpen(); f++) {
        avi.BeginFrame();
        avi.AddFrame(pages);
        if (f == 399) usleep(100000);
    }
    for (int i = 0; i < 200 && avi.IsOpen(); i++)
        usleep(10000);
    EXPECT_FALSE(avi.IsOpen());
    EXPECT_NE(avi.FailureReason().find("cannot create the file"), std::string::npos) << avi.FailureReason();
    avi.BeginFrame();
    avi.AddFrame(pages);
    avi.Close();
}

// What cannot hold an AVI file says what it is, before an extension is looked for: a device
// such as /dev/full has none and yet is no place for one.
TEST(AviRecorder, PathsThatCannotHoldARecordingSayWhatTheyAre) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.path + "/pipe.avi").c_str(), 0600), 0);
    const std::string device =
        ": an AVI file is written over at its start when it ends, and goes on past 2 GB in "
        "files named after it";
    const struct {
        std::string path, why;
    } cases[] = {
        {"/dev/full", "it is a device" + device},
        {"/dev/null", "it is a device" + device},
        {dir.path + "/pipe.avi", "it is not a regular file" + device},
        {dir.path, "it is a folder"},
        {dir.path + "/movie",
         "the file name has no extension (an AVI file goes on past 2 GB in NAME_part2.EXT)"},
        {dir.path + "/movie.avi", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AviRecorder::CheckPath(c.path), c.why) << c.path;
        AviRecorder avi;
        if (!c.why.empty()) {
            EXPECT_EQ(avi.Open(c.path, 256, 192), c.why) << c.path;
        }
    }
}

} // namespace
