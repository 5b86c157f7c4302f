#include "frontend/headless/stdout_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// Everything the pipe holds now goes on to `to`; false once its writers are all gone.
bool PassOn(int from, int to, GuestVerdictReader& watched, std::mutex& lock) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(from, buf, sizeof(buf));
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN;
        }
        {
            std::lock_guard<std::mutex> g(lock);
            watched.Feed(buf, (size_t)n);
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, buf + done, (size_t)(n - done));
            if (w > 0) {
                done += w;
            } else if (!(w < 0 && errno == EINTR)) {
                break; // a reader gone or a full disk: the verdict still counts it
            }
        }
    }
}
} // namespace

bool StdoutCapture::Start() {
    if (savedFd >= 0) return true;
    int fds[2], wake[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    if (pipe2(wake, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    std::fflush(stdout);
    savedFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    // dup2 leaves standard output inheritable: a script's commands write into the pipe as well.
    if (savedFd < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
        for (int fd : {fds[0], fds[1], wake[0], wake[1]})
            close(fd);
        if (savedFd >= 0) close(savedFd);
        savedFd = -1;
        return false;
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    readFd = fds[0];
    wakeRead = wake[0];
    wakeWrite = wake[1];
    reader = std::thread([this] {
        bool writers = true;
        for (;;) {
            pollfd fds[2] = {{wakeRead, POLLIN, 0}, {readFd, POLLIN, 0}};
            if (poll(fds, writers ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (writers && fds[1].revents) writers = PassOn(readFd, savedFd, watched, lock);
            if (fds[0].revents) break;
        }
        // Stopping: what came after the last look. A program the run started (a script's
        // "sleep 15 &") may still hold the pipe open, so its end is not waited for.
        if (writers) PassOn(readFd, savedFd, watched, lock);
    });
    return true;
}

void StdoutCapture::Stop() {
    if (savedFd < 0) return;
    std::fflush(stdout);
    // Every write of the run is in the pipe once standard output is back in its place.
    dup2(savedFd, STDOUT_FILENO);
    const char stop = 1;
    while (write(wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    if (reader.joinable()) reader.join();
    for (int fd : {readFd, savedFd, wakeRead, wakeWrite})
        close(fd);
    readFd = savedFd = wakeRead = wakeWrite = -1;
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
