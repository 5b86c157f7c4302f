#pragma once
// Runs a shell command and returns what it printed (stdout and stderr); its exit code in code
// (-1 when it did not exit normally).
#include <sys/wait.h>

#include <cstdio>
#include <string>

inline std::string CommandOutput(const std::string& command, int* code = nullptr) {
    const std::string cmd = command + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int status = pclose(p);
        if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return out;
}
