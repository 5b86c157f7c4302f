/*
 * Runs OutputCapture on the process's real descriptors 1 and 2 and checks both ends: the text
 * handed to the sink and the bytes that reach the place each stream led to before. The fixture
 * puts the test's own streams aside, SendTo points a descriptor at a file in a temporary folder,
 * and Start then takes over whatever is there, so SendTo has to come first. Restore stops the
 * capture and brings the test's streams back. Checks on results mostly wait until then, since a
 * failure message printed earlier would land in the captured output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "frontend/qt/output_capture.h"

namespace {

// Guards sunk, which the capture's reader fills while the test looks at it.
std::mutex sinkLock;
std::vector<std::string> sunk;
// The text is copied into a string, so the pointer need only be valid during the call.
void Sink(const char* text) {
    std::lock_guard<std::mutex> hold(sinkLock);
    sunk.push_back(text);
}

// A missing file reads as empty, which the detached program's case relies on while it waits for a
// file to appear.
std::string ReadFile(const std::string& path) {
    std::string out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof(b), f)) > 0)
            out.append(b, n);
        std::fclose(f);
    }
    return out;
}

// The test's own standard output and error put aside, each stream sent where a case says.
class OutputCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Text still buffered from before the case would otherwise come out in the case's file.
        std::fflush(stdout);
        std::fflush(stderr);
        keptOut = dup(1);
        keptErr = dup(2);
        // mkdtemp replaces the X's in the string itself, so folder holds the real name afterwards.
        folder = ::testing::TempDir() + "capture_XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        sunk.clear();
    }
    // Restore runs again here because a failed ASSERT leaves a case before its own call. Stopping
    // twice and repeating the dup2 calls must therefore do no harm.
    void TearDown() override {
        Restore();
        close(keptOut);
        close(keptErr);
        for (const std::string& f : files)
            std::remove(f.c_str());
        // rmdir removes only an empty folder, so every file a case creates has to be listed in
        // files.
        rmdir(folder.c_str());
    }
    // A file of the case's folder as descriptor fd.
    std::string SendTo(int fd, const char* name) {
        const std::string path = folder + "/" + name;
        files.push_back(path);
        const int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The descriptor fd stays open on the file after f is closed; both share one open file.
        dup2(f, fd);
        close(f);
        return path;
    }
    // The test's own streams back, before its checks report anything.
    void Restore() {
        // The order matters: the capture ends first, then buffered text is flushed while 1 and 2
        // still lead to the case's places, and only then do the test's own streams return.
        // Flushing after the dup2 calls would send the case's last text to the test's output.
        capture.Stop();
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(keptOut, 1);
        dup2(keptErr, 2);
    }
    // Returns a copy made under the lock, so a caller can go through it while more text arrives.
    std::vector<std::string> Sunk() {
        std::lock_guard<std::mutex> hold(sinkLock);
        return sunk;
    }

    OutputCapture capture;
    int keptOut = -1, keptErr = -1;
    std::string folder;
    std::vector<std::string> files;
};

TEST_F(OutputCaptureTest, EveryWriterReachesTheSinkAndStillItsOwnPlace) {
    const std::string out = SendTo(1, "out"), err = SendTo(2, "err");
    ASSERT_TRUE(capture.Start(Sink));
    EXPECT_FALSE(capture.Start(Sink)); // once
    std::printf("c stdio %d\n", 1);
    std::cout << "c++ stream" << std::endl;
    ASSERT_EQ(write(1, "raw write\n", 10), 10);
    std::fprintf(stderr, "to stderr\n");
    std::cerr << "c++ error\n";
    // Without a line feed this is not a complete line; Stop has to hand it on all the same.
    std::printf("no line feed");
    capture.Stop();
    EXPECT_FALSE(capture.Active());
    // After the stop the streams go straight to their places again.
    std::printf("after\n");
    Restore();
    EXPECT_EQ(ReadFile(out), "c stdio 1\nc++ stream\nraw write\nno line feedafter\n");
    EXPECT_EQ(ReadFile(err), "to stderr\nc++ error\n");
    std::vector<std::string> fromOut, fromErr;
    // The sink isn't told which stream a text came from, so the lines are sorted by their content.
    // The order is checked within each stream, not between the two.
    for (const std::string& line : Sunk())
        (line == "to stderr\n" || line == "c++ error\n" ? fromErr : fromOut).push_back(line);
    EXPECT_EQ(fromOut,
              (std::vector<std::string>{"c stdio 1\n", "c++ stream\n", "raw write\n", "no line feed"}));
    EXPECT_EQ(fromErr, (std::vector<std::string>{"to stderr\n", "c++ error\n"}));
}

TEST_F(OutputCaptureTest, BothStreamsToOnePlaceKeepTheirOrder) {
    const std::string both = SendTo(1, "both");
    // A duplicate shares the file position, so writes through 1 and 2 follow each other. Opening
    // the file twice would let them overwrite one another.
    dup2(1, 2); // 2>&1
    ASSERT_TRUE(capture.Start(Sink));
    for (int i = 0; i < 50; i++) {
        std::printf("out %d\n", i);
        std::fprintf(stderr, "err %d\n", i);
    }
    Restore();
    std::string want;
    std::vector<std::string> lines;
    for (int i = 0; i < 50; i++)
        for (const char* kind : {"out", "err"})
            lines.push_back(std::string(kind) + " " + std::to_string(i) + "\n");
    for (const std::string& l : lines)
        want += l;
    EXPECT_EQ(ReadFile(both), want);
    EXPECT_EQ(Sunk(), lines);
}

TEST_F(OutputCaptureTest, ALongLineComesInPiecesNeverThroughACharacter) {
    const std::string out = SendTo(1, "out");
    SendTo(2, "err");
    std::string line;
    // Every three characters take five bytes, a and two é, which makes 2834 bytes with the line
    // feed. The mix of one and two byte characters lets a cut at a fixed size fall inside an é.
    for (int i = 0; i < 1700; i++)
        line += i % 3 ? "\xc3\xa9" : "a"; // é and a
    line += "\n";
    ASSERT_TRUE(capture.Start(Sink));
    std::fputs(line.c_str(), stdout);
    Restore();
    EXPECT_EQ(ReadFile(out), line);
    const std::vector<std::string> pieces = Sunk();
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (const std::string& p : pieces) {
        EXPECT_LE(p.size(), OutputCapture::MAX_PIECE + 4);
        // In UTF-8 a byte of the form 10xxxxxx continues a character: the second byte of é, 0xA9,
        // gives 0x80 here, while its first, 0xC3, gives 0xC0.
        EXPECT_NE((unsigned char)p[0] & 0xC0, 0x80) << "a piece begins inside a character";
        joined += p;
    }
    EXPECT_EQ(joined, line);
}

TEST_F(OutputCaptureTest, ALineNotEndedIsHandedOnAsFarAsItGoesNeverThroughACharacter) {
    const std::string out = SendTo(1, "out");
    SendTo(2, "err");
    ASSERT_TRUE(capture.Start(Sink));
    // A progress line, and the first byte of an é.
    ASSERT_EQ(write(1, "\rframe 1 \xc3", 10), 10);
    // Waits up to ten seconds for the unfinished line. The second half may be written only after
    // that, or both could arrive as one piece.
    for (int i = 0; i < 1000 && Sunk().empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> early = Sunk();
    ASSERT_EQ(write(1, "\xa9\rframe 2\n", 10), 10);
    Restore();
    EXPECT_EQ(early, (std::vector<std::string>{"\rframe 1 "})) << "shown before its line ends";
    // The held back 0xC3 opens the second piece, joined with its 0xA9.
    EXPECT_EQ(Sunk(), (std::vector<std::string>{"\rframe 1 ", "\xc3\xa9\rframe 2\n"}));
    EXPECT_EQ(ReadFile(out), "\rframe 1 \xc3\xa9\rframe 2\n");
}

TEST_F(OutputCaptureTest, AProgramStartedDetachedWritesWhereTheStreamsWentBefore) {
    const std::string out = SendTo(1, "out"), err = SendTo(2, "err");
    const std::string done = folder + "/done";
    files.push_back(done);
    ASSERT_TRUE(capture.Start(Sink));
    // It writes once this program's capture has ended, as an editor left open does.
    const std::string script = "while [ ! -e " + done +
                               " ]; do sleep 0.05; done; echo detached out; "
                               "echo detached err >&2; echo written > " +
                               done + ".2";
    files.push_back(done + ".2");
    EXPECT_TRUE(OutputCapture::StartDetached({"/bin/sh", "-c", script}));
    EXPECT_FALSE(OutputCapture::StartDetached({folder + "/no such program"}));
    std::printf("the program's own\n");
    Restore();
    std::fclose(std::fopen(done.c_str(), "w"));
    for (int i = 0; i < 1000 && ReadFile(done + ".2").empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(done + ".2"), "written\n");
    EXPECT_EQ(ReadFile(out), "the program's own\ndetached out\n");
    EXPECT_EQ(ReadFile(err), "detached err\n");
    // The detached program's lines reach the files but not the sink.
    EXPECT_EQ(Sunk(), (std::vector<std::string>{"the program's own\n"}));
}

TEST_F(OutputCaptureTest, NothingIsLostWhenStoppedWhileAThreadWrites) {
    const std::string out = SendTo(1, "out");
    SendTo(2, "err");
    ASSERT_TRUE(capture.Start(Sink));
    constexpr int LINES = 20000;
    std::thread writer([] {
        for (int i = 0; i < LINES; i++)
            std::printf("line %d\n", i);
        std::fflush(stdout);
    });
    // A short head start, so that the stop is likely to fall in the middle of the writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    capture.Stop();
    // Joined before Restore, or the remaining lines would go to the test's own output.
    writer.join();
    Restore();
    std::string want;
    std::vector<std::string> lines;
    for (int i = 0; i < LINES; i++)
        lines.push_back("line " + std::to_string(i) + "\n");
    for (const std::string& l : lines)
        want += l;
    // Every line once, in order, whether it went through the pipe or came after the stop.
    const std::string got = ReadFile(out);
    // Finds the first differing byte, so a failure shows 40 bytes from there and not the whole
    // text.
    size_t same = 0;
    while (same < got.size() && same < want.size() && got[same] == want[same])
        same++;
    EXPECT_TRUE(got == want) << got.size() << " bytes of " << want.size() << ", the first " << same
                             << " as written; then: " << got.substr(same, 40);
    const std::vector<std::string> seen = Sunk();
    // Lines written after the stop bypass the sink, so it may hold fewer than all, but what it
    // holds has to be the beginning. This check also keeps std::equal from reading past the end of
    // lines.
    ASSERT_LE(seen.size(), lines.size());
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), lines.begin()))
        << "the sink got whole lines from the start";
}

TEST_F(OutputCaptureTest, AClosedStreamAndAGoneReaderStillReachTheSink) {
    int gone[2];
    ASSERT_EQ(pipe(gone), 0);
    // Writing to a pipe without a reader fails with EPIPE and by default raises SIGPIPE, which
    // would end the process.
    close(gone[0]); // nobody reads standard output
    dup2(gone[1], 1);
    close(gone[1]);
    close(2); // no standard error at all
    ASSERT_TRUE(capture.Start(Sink));
    std::printf("to a gone reader\n");
    std::fprintf(stderr, "to nowhere\n");
    capture.Stop();
    struct stat st {};
    // Looked at between Stop and Restore, because Restore puts the kept stream back on 2. A
    // character device is what /dev/null would be; a free 2 could be taken by the next file
    // opened, which would then receive error messages.
    const bool nullThere = fstat(2, &st) == 0 && S_ISCHR(st.st_mode);
    Restore();
    std::vector<std::string> seen = Sunk();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"to a gone reader\n", "to nowhere\n"}));
    EXPECT_TRUE(nullThere) << "the closed stream is not left free for the next file opened";
}

TEST_F(OutputCaptureTest, AnAbortStillLeavesItsLastLinesWhereTheStreamWent) {
    const std::string err = SendTo(2, "err");
    SendTo(1, "out");
    // The child inherits a copy of unflushed buffers, so text left in them could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The reader is held in the sink by the first line while the second waits in the pipe
        // and the program aborts.
        static OutputCapture own;
        own.Start([](const char*) { std::this_thread::sleep_for(std::chrono::seconds(5)); });
        std::fprintf(stderr, "the first line\n");
        // Gives the reader time to take the first line and enter the sink's five second sleep
        // before the second line is written.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::fprintf(stderr, "the last words\n");
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    Restore();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "the abort is the program's end";
    // The second line has to be in the file although the sink was still busy with the first when
    // the child aborted.
    EXPECT_EQ(ReadFile(err), "the first line\nthe last words\n");
}

} // namespace
