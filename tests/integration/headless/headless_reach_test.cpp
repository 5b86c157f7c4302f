// Runner options that reach the frame skip, the microphone, the cheat database and wireless.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <zlib.h>

#include "headless_run.h"
#include "support/cheatdb_builder.h"
#include "test_images.h"
#include "unit/core_system/system_fixture.h"

using namespace systest;

namespace {

std::string Field(const Result& r, const std::string& key) {
    const std::string& out = r.output;
    const size_t at = out.find(key + ": ");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return out.substr(from, out.find('\n', from) - from);
}

// Skipped frames are emulated in full: the same RAM, a third of the frames drawn. A request
// after frame k reaches the 2D lines of frame k + 3, and the first two calls never skip, so 90
// frames at a count of 2 draw frames 0-4 and one in three after them: 33.
TEST_F(HeadlessRunnerTest, FrameSkipDrawsOneFrameInThreeWithTheSameRam) {
    for (const char* name : {"armwrestler.nds", "homebrew/matrix.nds", "homebrew/raycasting_example_4.nds"}) {
        const std::string rom = std::string(VL_TESTROMS_DIR) + "/" + name;
        VL_REQUIRE_TEST_IMAGE(rom);
        const std::string args =
            Quote(rom) + " --frames 90 --hash --disable-sound --start-time '2010-01-01 00:00:00'";
        const Result plain = RunHeadless(args);
        const Result skipped = RunHeadless(args + " --frameskip 2");
        ASSERT_EQ(plain.code, 0) << plain.output;
        ASSERT_EQ(skipped.code, 0) << skipped.output;
        EXPECT_EQ(Field(plain, "frames-drawn"), "90") << name;
        EXPECT_EQ(Field(skipped, "frames-drawn"), "33") << name;
        EXPECT_NE(Field(plain, "ram-hash"), "");
        EXPECT_EQ(Field(plain, "ram-hash"), Field(skipped, "ram-hash")) << name;
    }
}

// --mic-wav: a file that is no PCM WAV is refused before the run; a good one is heard
// while MIC is held, and a recorded movie keeps the sample and the frames that held the key.
TEST_F(HeadlessRunnerTest, MicWavFeedsTheMicrophoneAndTheMovieKeepsIt) {
    const std::string rom = WriteTempFile("mic.nds", MakeImage(ImageSpec{}));
    const std::vector<u8> wav = {'R',  'I',  'F', 'F', 40,   0,    0, 0, 'W',  'A',  'V',  'E',
                                 'f',  'm',  't', ' ', 16,   0,    0, 0, 1,    0,    1,    0,
                                 0x40, 0x1F, 0,   0,   0x40, 0x1F, 0, 0, 1,    0,    8,    0,
                                 'd',  'a',  't', 'a', 4,    0,    0, 0, 0x11, 0x22, 0x33, 0x44};
    std::vector<u8> floats = wav;
    floats[20] = 3;
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        const char* why;
    };
    const Case bad[] = {
        {"floating point", floats, "must be PCM of 8 or 16 bits"},
        {"cut", {wav.begin(), wav.end() - 2}, "cut short"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "not a valid RIFF WAVE file"},
    };
    for (const Case& c : bad) {
        const Result r =
            RunHeadless(Quote(rom) + " --frames 2 --mic-wav " + Quote(WriteTempFile("bad.wav", c.bytes)));
        ASSERT_TRUE(r.exited) << c.name;
        EXPECT_EQ(r.code, 2) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.why), std::string::npos) << c.name << "\n" << r.output;
    }
    const std::string movie = TempPath("mic.vlm");
    const Result r =
        RunHeadless(Quote(rom) + " --frames 6 --mic-wav " + Quote(WriteTempFile("good.wav", wav)) +
                    " --keys '2:MIC 4:' --record-movie " + Quote(movie));
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream f(movie);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("micsample0 "), std::string::npos) << text;
    // Commands digit 1 (microphone) on frames 2 and 3 only.
    size_t held = 0, records = 0;
    for (size_t at = text.find("\n|"); at != std::string::npos; at = text.find("\n|", at + 1)) {
        records++;
        if (text.compare(at + 1, 3, "|1|") == 0) held++;
    }
    EXPECT_EQ(records, 6u) << text;
    EXPECT_EQ(held, 2u) << text;
    std::remove(movie.c_str());
}

// --cheat-db: a scrambled database lists the entries of its plain form; the chosen entries run
// (a write to main RAM changes its hash); numbers that are no entry are refused.
TEST_F(HeadlessRunnerTest, CheatDatabaseListsAndAppliesTheGamesEntries) {
    using namespace support::cheatdb;
    // Action Replay codes run at the ARM7's VBlank: a game whose ARM7 takes that interrupt.
    const std::string rom = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    VL_REQUIRE_TEST_IMAGE(rom);
    std::ifstream in(rom, std::ios::binary);
    std::vector<u8> image(512);
    in.read(reinterpret_cast<char*>(image.data()), 512);
    const u32 key = ~(u32)crc32(crc32(0L, Z_NULL, 0), image.data(), 512);
    char code[5] = {};
    std::memcpy(code, image.data() + 12, 4);
    Block other("Other", 1);
    other.Cheat("not this game", "", {0x02100000, 1});
    Block game("Homebrew", 3);
    std::vector<u32> padding;
    for (u32 i = 0; i < 200; i++)
        padding.push_back(0x02200000 + 4 * i), padding.push_back(i);
    game.Folder("RAM", "test", 1)
        .Cheat("write", "", {0x02100000, 0x12345678})
        .Cheat("long one", "1 KB", padding);
    const std::vector<u8> plainBytes = MakeDatabase({{"AAAA", 1, other.b}, {code, key, game.b}});
    const std::string plain = WriteTempFile("plain.dat", plainBytes);
    const std::string scrambled = WriteTempFile("scrambled.dat", Scramble(plainBytes));

    const std::string base = Quote(rom) + " --frames 3 --hash --start-time '2010-01-01 00:00:00'";
    const Result listPlain = RunHeadless(base + " --list-cheats --cheat-db " + Quote(plain));
    const Result listScrambled = RunHeadless(base + " --list-cheats --cheat-db " + Quote(scrambled));
    ASSERT_EQ(listPlain.code, 0) << listPlain.output;
    ASSERT_EQ(listScrambled.code, 0) << listScrambled.output;
    EXPECT_NE(listPlain.output.find("1: RAM [test]: write\n2: long one | 1 KB\n"), std::string::npos)
        << listPlain.output;
    EXPECT_EQ(listPlain.output.find("ram-hash"), std::string::npos) << "listing ends the run";
    EXPECT_EQ(listScrambled.output, listPlain.output);

    const Result none = RunHeadless(base);
    const Result applied = RunHeadless(base + " --cheat-db " + Quote(scrambled) + " --apply-cheats 1");
    const Result long1 = RunHeadless(base + " --cheat-db " + Quote(plain) + " --apply-cheats=2,1");
    ASSERT_EQ(applied.code, 0) << applied.output;
    EXPECT_NE(Field(applied, "ram-hash"), Field(none, "ram-hash"));
    EXPECT_NE(Field(long1, "ram-hash"), Field(applied, "ram-hash"));

    struct Case {
        std::string args;
        int code;
        const char* says;
    };
    const Case bad[] = {
        {" --cheat-db " + Quote(plain) + " --apply-cheats 3", 1, "no entry"},
        {" --cheat-db " + Quote(plain) + " --apply-cheats 0", 1, "no entry"},
        {" --cheat-db " + Quote(plain) + " --apply-cheats 1,,2", 1, "no entry"},
        {" --cheat-db " + Quote(plain) + " --apply-cheats one", 1, "entry numbers"},
        {" --list-cheats", 1, "go with --cheat-db"},
        {" --cheat-db " + Quote(rom) + " --list-cheats", 2, "not an R4 cheat database"},
        {" --cheat-db " + Quote(WriteTempFile("nogame.dat", MakeDatabase({{"AAAA", 1, other.b}}))) +
             " --list-cheats",
         2, "no cheats for this game"},
        {" --cheat-db " + Quote(testing::TempDir()) + " --list-cheats", 2, "cannot use the cheat database"},
    };
    for (const Case& c : bad) {
        const Result r = RunHeadless(base + c.args);
        ASSERT_TRUE(r.exited) << c.args;
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
    }
}

// Wireless from the runner: the levels as the wireless unit numbers them, the link modes, and
// an ad-hoc link whose socket stays on the loopback network unless an address is given.
TEST_F(HeadlessRunnerTest, WirelessOptionsAndTheLoopbackLink) {
    const std::string rom = WriteTempFile("wifi.nds", MakeImage(ImageSpec{}));
    struct Case {
        const char* args;
        int code;
        const char* says;
        const char* never = nullptr;
    };
    const Case cases[] = {
        {"--wifi-level 0", 0, "WIFI: Emulation level is OFF."},
        {"--wifi-level 10000", 0, "WIFI: Ad-hoc: Initialization successful."},
        {"--wifi-level 65535 --wifi-mode adhoc", 0, "WIFI: Ad-hoc: Initialization successful."},
        // No ad-hoc link by choice, not for want of sockets.
        {"--wifi-level 10000 --wifi-mode ap", 0,
         "WIFI: Ad-hoc mode is not started: this session links only through the access point.", "sockets"},
        {"--wifi-level 5", 1, "takes 0 (off), 10000 (normal) or 65535"},
        {"--wifi-level 10000 --wifi-mode infra", 1, "takes adhoc or ap"},
        {"--wifi-level 10000 --wifi-address localhost", 1, "takes an IPv4 address"},
        {"--wifi-mode adhoc", 1, "go with --wifi-level"},
    };
    for (const Case& c : cases) {
        const Result r = RunHeadless(Quote(rom) + " --frames 2 " + c.args);
        ASSERT_TRUE(r.exited) << c.args;
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        if (c.never) {
            EXPECT_EQ(r.output.find(c.never), std::string::npos) << c.args << "\n" << r.output;
        }
    }
    // While a runner runs, each of its UDP sockets is bound inside 127.0.0.0/8 (the kernel's table
    // shows the address little-endian: its last byte is the first octet). The runner's own sockets
    // (by inode, from its descriptors) are waited for, however long a loaded machine takes.
    const std::string cmd =
        "'" + RunnerPath() + "' " + Quote(rom) +
        " --frames 1000000 --wifi-level 10000 >/dev/null 2>&1 & pid=$!; "
        "for i in $(seq 1200); do found=; "
        "for n in $(ls -l /proc/$pid/fd 2>/dev/null | sed -n 's/.*socket:\\[\\([0-9]*\\)\\].*/\\1/p'); do "
        "l=$(awk -v n=$n '$10 == n' /proc/net/udp); [ -n \"$l\" ] && found=\"$found$l\n\"; done; "
        "[ -n \"$found\" ] && break; sleep 0.1; done; printf \"$found\"; kill $pid; wait $pid";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string table;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        table.append(buf, n);
    pclose(p);
    int onPort = 0;
    for (size_t at = table.find(":1B58 "); at != std::string::npos; at = table.find(":1B58 ", at + 1)) {
        onPort++;
        EXPECT_EQ(table.substr(at - 2, 2), "7F") << table;
    }
    EXPECT_GE(onPort, 1) << table;
}

std::string LineAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The link's port is the program's own: two runners that must hear only each other, while
// other suites run the same pair beside them, get a network of their own where the machine
// lets a test have one (a namespace with its loopback up).
std::string InOwnNetwork(const std::string& command) {
    static const bool own = std::system("unshare -n sh -c 'ip link set lo up' >/dev/null 2>&1") == 0;
    if (!own) return command;
    const std::string script = TempPath("own_network.sh");
    std::ofstream(script) << command << "\n";
    return "unshare -n sh -c \"ip link set lo up && sh '" + script + "'\"";
}

// Two runners on the loopback link with the guest program wifilink: the one started with A held
// sends a data frame through the wireless registers every few frames, the one with B held takes
// it from its receive buffer into main RAM and checks it there. The sender repeats until the
// receiver is done, so a slow start of either costs only time.
TEST_F(HeadlessRunnerTest, TwoRunnersExchangeAWirelessFrame) {
    const std::string rom = std::string(VL_GUEST_ROMS_DIR) + "/wifilink.nds";
    VL_REQUIRE_GUEST_IMAGE(rom);
    const std::string recvOut = TempPath("wifi_recv.out"), sendOut = TempPath("wifi_send.out");
    const std::string runner =
        "timeout -s KILL 600 '" + RunnerPath() + "' " + Quote(rom) + " --wifi-level 10000 ";
    const std::string cmd = runner + "--until-poweroff --keys 0:B >'" + recvOut + "' 2>&1 & r=$!; " + runner +
                            "--frames 10000000 --keys 0:A >'" + sendOut + "' 2>&1 & s=$!; " +
                            "wait $r; code=$?; kill $s; wait $s; echo $code";
    FILE* p = popen(InOwnNetwork(cmd).c_str(), "r");
    ASSERT_TRUE(p);
    char buf[64] = {};
    const size_t got = std::fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    std::ifstream recvFile(recvOut), sendFile(sendOut);
    const std::string received((std::istreambuf_iterator<char>(recvFile)), {});
    const std::string sent((std::istreambuf_iterator<char>(sendFile)), {});
    std::remove(recvOut.c_str());
    std::remove(sendOut.c_str());
    EXPECT_EQ(std::string(buf, got), "0\n") << received;
    EXPECT_NE(received.find("\nPASS\n"), std::string::npos) << received;
    // The frame as sent and as the receiver's main RAM holds it; the unit wrote the sequence
    // number (bytes 22-23) at sending.
    std::string want = LineAfter(sent, "SENT "), have = LineAfter(received, "RECEIVED ");
    ASSERT_EQ(want.size(), 2u * 56) << sent;
    ASSERT_EQ(have.size(), want.size()) << received;
    EXPECT_EQ(have.substr(0, 44) + have.substr(48), want.substr(0, 44) + want.substr(48));
    EXPECT_NE(have.find("5665784c6f7261"), std::string::npos) << have; // "VexLora"
}

} // namespace
