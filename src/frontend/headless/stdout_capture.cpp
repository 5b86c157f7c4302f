#include "frontend/headless/stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

bool StdoutCapture::Start() {
    if (savedFd >= 0) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    savedFd = dup(STDOUT_FILENO);
    if (savedFd < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
        close(fds[0]);
        close(fds[1]);
        if (savedFd >= 0) close(savedFd);
        savedFd = -1;
        return false;
    }
    close(fds[1]);
    readFd = fds[0];
    reader = std::thread([this] {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(readFd, buf, sizeof(buf));
            if (n <= 0) break;
            {
                std::lock_guard<std::mutex> g(lock);
                watched.Feed(buf, (size_t)n);
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(savedFd, buf + done, (size_t)(n - done));
                if (w <= 0) break;
                done += w;
            }
        }
    });
    return true;
}

void StdoutCapture::Stop() {
    if (savedFd < 0) return;
    std::fflush(stdout);
    // Putting the saved descriptor back closes the pipe's last write end: the reader sees EOF.
    dup2(savedFd, STDOUT_FILENO);
    if (reader.joinable()) reader.join();
    close(readFd);
    close(savedFd);
    readFd = savedFd = -1;
}

GuestVerdict StdoutCapture::Verdict() {
    std::lock_guard<std::mutex> g(lock);
    return watched.Verdict();
}

bool StdoutCapture::EndsMidLine() {
    std::lock_guard<std::mutex> g(lock);
    return watched.EndsMidLine();
}

namespace {
bool Blank(char c) {
    return c == '\r' || c == ' ' || c == '\t';
}
} // namespace

void GuestVerdictReader::Feed(const char* text, size_t length) {
    for (size_t i = 0; i < length; i++) {
        const char c = text[i];
        if (c == '\n') {
            EndLine(done);
            lineLength = 0;
            restBlank = true;
            continue;
        }
        if (lineLength < sizeof(head)) head[lineLength] = c;
        if (lineLength >= 4 && !Blank(c)) restBlank = false;
        lineLength++;
    }
}

void GuestVerdictReader::EndLine(GuestVerdict& v) const {
    if (lineLength < 4) return;
    if (std::memcmp(head, "PASS", 4) == 0 && restBlank) v.pass = true;
    if (std::memcmp(head, "FAIL", 4) == 0 && (restBlank || head[4] == ' ' || head[4] == ':')) v.fail = true;
}

GuestVerdict GuestVerdictReader::Verdict() const {
    GuestVerdict v = done;
    EndLine(v);
    return v;
}
