#pragma once
// A debugger's end of a GDB remote connection over loopback, for the stub's tests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "types.h"

namespace support {

struct Client {
    int fd = -1;
    explicit Client(u16 port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) fd = -1;
    }
    ~Client() {
        if (fd >= 0) close(fd);
    }
    void Send(const std::string& s) {
        ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size()));
    }
    // Reads until at least that many bytes came, or nothing comes for a while.
    std::string Read(size_t atLeast, int quietMs = 2000) {
        std::string got;
        char buf[4096];
        while (got.size() < atLeast) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) break;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }
};

} // namespace support
