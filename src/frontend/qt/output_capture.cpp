#include "frontend/qt/output_capture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool SameFile(int a, int b) {
    struct stat sa {
    }, sb{};
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A pipe whose ends are not 0, 1 or 2, which a closed standard stream would leave free.
bool MakePipe(int (&p)[2], int flags) {
    if (pipe2(p, flags) != 0) return false;
    for (int& fd : p)
        if (fd < 3) {
            const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
            close(fd);
            fd = moved;
        }
    if (p[0] >= 0 && p[1] >= 0) return true;
    CloseIfOpen(p[0]);
    CloseIfOpen(p[1]);
    return false;
}

// The signals that end the program with a message it may just have written (an assertion, Qt's
// fatal message, abort) or after its last lines: the capture passes them on before it goes.
constexpr int FATAL_SIGNALS[] = {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
std::atomic<OutputCapture*> fatalTarget{nullptr};
struct sigaction fatalBefore[sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0])];

void OnFatalSignal(int sig) {
    if (OutputCapture* c = fatalTarget.exchange(nullptr)) c->PassOnAtFatalSignal();
    // The handler that was there before (or the default) takes the signal as it would have.
    for (size_t i = 0; i < sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]); i++)
        if (FATAL_SIGNALS[i] == sig) sigaction(sig, &fatalBefore[i], nullptr);
    raise(sig);
}

// A sanitizer's report ends the program without a signal.
[[maybe_unused]] void OnSanitizerDeath() {
    if (OutputCapture* c = fatalTarget.exchange(nullptr)) c->PassOnAtFatalSignal();
}

void WatchFatalSignals(OutputCapture* c) {
    fatalTarget.store(c);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    __sanitizer_set_death_callback(OnSanitizerDeath);
#endif
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGPIPE); // a reader gone makes a write fail, not end the program first
    for (size_t i = 0; i < sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]); i++)
        sigaction(FATAL_SIGNALS[i], &sa, &fatalBefore[i]);
}

void UnwatchFatalSignals() {
    // A handler that has begun has the target already.
    if (!fatalTarget.exchange(nullptr)) return;
    for (size_t i = 0; i < sizeof(FATAL_SIGNALS) / sizeof(FATAL_SIGNALS[0]); i++)
        sigaction(FATAL_SIGNALS[i], &fatalBefore[i], nullptr);
}

// The capture that holds the standard streams now, for StartDetached.
std::atomic<OutputCapture*> holding{nullptr};

// In a child before exec: only calls that are safe after fork.
void PutBack(int from, int fd) {
    if (from >= 0) {
        dup2(from, fd);
        return;
    }
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
    }
}

void FlushStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

bool OutputCapture::Start(LineSink lineSink) {
    if (reader.joinable() || !lineSink) return false;
    FlushStreams();
    sink = lineSink;
    int pipes[2][2] = {{-1, -1}, {-1, -1}};
    for (int i = 0; i < 2; i++) {
        Stream& s = streams[i];
        s = Stream{};
        s.fd = i + 1;
        // Kept from the programs this one starts: they get the pipe as their output, as before
        // they got the stream itself.
        if (fcntl(s.fd, F_GETFD) != -1) s.saved = fcntl(s.fd, F_DUPFD_CLOEXEC, 3);
        s.partial.reserve(MAX_PIECE + 8);
    }
    // One pipe when both go to the same place (2>&1, one terminal), so that their lines keep
    // the order in which they were written.
    streams[1].sharesPipe =
        streams[0].saved >= 0 && streams[1].saved >= 0 && SameFile(streams[0].saved, streams[1].saved);
    int wake[2] = {-1, -1};
    bool ok = MakePipe(pipes[0], O_CLOEXEC) && (streams[1].sharesPipe || MakePipe(pipes[1], O_CLOEXEC)) &&
              MakePipe(wake, O_CLOEXEC | O_NONBLOCK);
    if (ok) {
        for (int i = 0; i < 2; i++)
            if (pipes[i][0] >= 0) fcntl(pipes[i][0], F_SETFL, O_NONBLOCK);
        wakeRead = wake[0];
        wakeWrite = wake[1];
        streams[0].readEnd = pipes[0][0];
        streams[1].readEnd = pipes[1][0];
        // The reader passes a broken pipe on as a failed write, not as the end of the program.
        sigset_t pipeSignal, before;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
        try {
            reader = std::thread([this] { Read(); });
        } catch (const std::system_error&) {
            ok = false;
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (!ok) {
        for (auto& p : pipes)
            for (int& fd : p)
                CloseIfOpen(fd);
        CloseIfOpen(wake[0]);
        CloseIfOpen(wake[1]);
        wakeRead = wakeWrite = -1;
        for (Stream& s : streams)
            CloseIfOpen(s.saved);
        return false;
    }
    dup2(pipes[0][1], 1);
    dup2(streams[1].sharesPipe ? pipes[0][1] : pipes[1][1], 2);
    CloseIfOpen(pipes[0][1]);
    CloseIfOpen(pipes[1][1]);
    // A pipe makes the C library buffer whole blocks: the console shows each line as it comes.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    WatchFatalSignals(this);
    holding.store(this);
    return true;
}

bool OutputCapture::StartDetached(const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return false;
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out = 1, err = 2;
    if (const OutputCapture* c = holding.load()) {
        out = c->streams[0].saved;
        err = c->streams[1].saved;
    }
    // The grandchild reports a failed exec through it; a successful one closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        // The grandchild belongs to nobody here once the child has gone (no zombie left).
        if (fork() != 0) _exit(0);
        if (out != 1) PutBack(out, 1);
        if (err != 2) PutBack(err, 2);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &byDefault, nullptr);
        execv(argv[0], argv.data());
        const int why = errno;
        ssize_t ignored = write(report[1], &why, sizeof(why));
        (void)ignored;
        _exit(127);
    }
    close(report[1]);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int why = 0;
    ssize_t n;
    while ((n = read(report[0], &why, sizeof(why))) < 0 && errno == EINTR) {
    }
    close(report[0]);
    return n == 0;
}

void OutputCapture::PassOnAtFatalSignal() {
    char buffer[4096];
    for (Stream& s : streams) {
        if (s.readEnd < 0) continue;
        for (;;) {
            const ssize_t n = read(s.readEnd, buffer, sizeof(buffer));
            if (n <= 0) break;
            for (ssize_t done = 0; s.saved >= 0 && done < n;) {
                const ssize_t w = write(s.saved, buffer + done, (size_t)(n - done));
                if (w <= 0) break;
                done += w;
            }
        }
    }
    for (Stream& s : streams)
        if (s.saved >= 0) dup2(s.saved, s.fd);
}

void OutputCapture::Stop() {
    if (!reader.joinable()) return;
    holding.store(nullptr);
    UnwatchFatalSignals();
    // Writers through the C library (C++ streams among them) wait until the pipes are empty:
    // a line written after the switch must not overtake one still in a pipe.
    flockfile(stdout);
    flockfile(stderr);
    FlushStreams();
    for (Stream& s : streams) {
        if (s.saved >= 0) {
            dup2(s.saved, s.fd);
        } else {
            // It was closed: a file opened later must not become the program's output.
            int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0) {
                dup2(null, s.fd);
                close(null);
            } else {
                close(s.fd);
            }
        }
    }
    // Every write made before is in the pipes now: the reader takes it all and ends.
    const char stop = 1;
    while (write(wakeWrite, &stop, 1) < 0 && errno == EINTR) {
    }
    reader.join();
    funlockfile(stderr);
    funlockfile(stdout);
    for (Stream& s : streams) {
        CloseIfOpen(s.readEnd);
        CloseIfOpen(s.saved);
    }
    CloseIfOpen(wakeRead);
    CloseIfOpen(wakeWrite);
}

void OutputCapture::Pass(Stream& s, const char* data, size_t n) {
    // Where the stream went before gets the bytes as they came (a stream sharing the pipe goes to
    // the same place).
    const int to = s.saved;
    for (size_t done = 0; to >= 0 && done < n;) {
        const ssize_t w = write(to, data + done, n - done);
        if (w > 0) {
            done += (size_t)w;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd out{to, POLLOUT, 0};
            poll(&out, 1, 100);
        } else if (!(w < 0 && errno == EINTR)) {
            break; // a reader gone or a full disk: the console still shows it
        }
    }
    for (size_t i = 0; i < n; i++) {
        const char c = data[i];
        // A long line in pieces, never through a UTF-8 character.
        if (s.partial.size() >= MAX_PIECE + 4 || (s.partial.size() >= MAX_PIECE && (c & 0xC0) != 0x80))
            Flush(s);
        s.partial.push_back(c);
        if (c == '\n') Flush(s);
    }
    if (!s.partial.empty() && !s.waiting) {
        s.waiting = true;
        s.begun = std::chrono::steady_clock::now();
    }
}

void OutputCapture::Flush(Stream& s) {
    s.waiting = false;
    if (s.partial.empty()) return;
    sink(s.partial.c_str());
    s.partial.clear();
}

int OutputCapture::FlushWaited() {
    int wait = -1;
    const auto now = std::chrono::steady_clock::now();
    for (Stream& s : streams) {
        if (!s.waiting) continue;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(s.begun + LINE_WAIT - now).count();
        if (left > 0) {
            wait = wait < 0 ? (int)left : std::min(wait, (int)left);
            continue;
        }
        // What the line has so far, but a character not yet whole.
        size_t whole = s.partial.size();
        for (size_t back = 1; back <= 3 && back <= s.partial.size(); back++) {
            const unsigned char c = (unsigned char)s.partial[s.partial.size() - back];
            if ((c & 0xC0) == 0x80) continue;
            const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (length > back) whole = s.partial.size() - back;
            break;
        }
        const std::string rest = s.partial.substr(whole);
        s.partial.resize(whole);
        Flush(s);
        s.partial = rest;
        if (!rest.empty()) {
            s.waiting = true;
            s.begun = now;
        }
    }
    return wait;
}

void OutputCapture::Read() {
    char buffer[4096];
    bool open[2] = {streams[0].readEnd >= 0, streams[1].readEnd >= 0};
    // Everything the pipe holds now; false once its writers are all gone.
    auto drain = [&](Stream& s) {
        for (;;) {
            const ssize_t n = read(s.readEnd, buffer, sizeof(buffer));
            if (n > 0) {
                Pass(s, buffer, (size_t)n);
            } else if (n == 0) {
                return false;
            } else if (errno != EINTR) {
                return errno == EAGAIN;
            }
        }
    };
    for (;;) {
        pollfd fds[3];
        int at[3];
        nfds_t count = 0;
        fds[count] = {wakeRead, POLLIN, 0};
        at[count++] = -1;
        for (int i = 0; i < 2; i++)
            if (open[i]) {
                fds[count] = {streams[i].readEnd, POLLIN, 0};
                at[count++] = i;
            }
        // A line not ended is shown as far as it goes once it has waited LINE_WAIT.
        if (poll(fds, count, FlushWaited()) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t k = 1; k < count; k++)
            if (fds[k].revents) open[at[k]] = drain(streams[at[k]]);
        if (fds[0].revents) break;
    }
    // Stopping: what came after the last look, then the lines not yet ended.
    for (int i = 0; i < 2; i++)
        if (open[i]) drain(streams[i]);
    for (Stream& s : streams)
        Flush(s);
}
