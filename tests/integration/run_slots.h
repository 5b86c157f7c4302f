#pragma once
// The runner processes that tests start side by side (every renderer at every multiplier, up to a
// few hundred MiB each) take one of a few slots of their build tree first: a parallel ctest
// starting such tests together, or two clones' suites at once, would otherwise start a hundred of
// them and run the machine out of memory. A slot is a lock on a file of the build tree (so
// another clone has slots of its own), and goes with its holder, one that crashed included.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

class RunSlot {
  public:
    explicit RunSlot(const std::string& folder = VL_RUN_SLOTS_DIR) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const int count = (int)std::clamp(std::thread::hardware_concurrency() / 2, 2u, 8u);
        for (int i = 0; i < count && fd < 0; ++i)
            Take(folder, i, LOCK_EX | LOCK_NB);
        // All taken: wait on one, a different one for each process, for as long as it is held.
        if (fd < 0) Take(folder, (int)(getpid() % count), LOCK_EX);
    }
    ~RunSlot() {
        if (fd >= 0) close(fd); // the lock goes with the descriptor
    }
    RunSlot(const RunSlot&) = delete;
    RunSlot& operator=(const RunSlot&) = delete;

  private:
    void Take(const std::string& folder, int index, int how) {
        const std::string path = folder + "/slot" + std::to_string(index);
        const int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (f < 0) return;
        int r;
        while ((r = flock(f, how)) != 0 && errno == EINTR) {
        }
        if (r == 0)
            fd = f;
        else
            close(f);
    }

    int fd = -1;
};
