// Both processors' GDB stubs on a running console (the whole machine, so not a unit test).
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/cpu_control.h"
#include "debug/gdb_session.h"
#include "support/image_builder.h"
#include "system/system.h"
#include "unit/debug/gdb_client.h"

namespace {
using support::Client;

// Both processors' stubs on a running console. While the machine is held for the ARM9's debugger
// the ARM7 runs no instruction, yet the ARM7's debugger connecting, and its Ctrl-C after a
// continue, are answered with the stop at once.
std::atomic<bool> sessionDone{false};
TEST(GdbSessionBothStubs, TheSecondDebuggerIsAnsweredWhileTheFirstHoldsTheMachine) {
    static const bool ready = [] {
        SetDefaultSettings();
        return InitSystem() == 0;
    }();
    ASSERT_TRUE(ready);
    const std::string image = ::testing::TempDir() + "vl_gdb_both_" + std::to_string(getpid()) + ".nds";
    {
        const std::vector<u8> bytes = support::MakeImage(support::ImageSpec{});
        FILE* f = std::fopen(image.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ASSERT_EQ(LoadRom(image.c_str()), 1);
    std::remove(image.c_str());
    GdbSession session;
    GdbSessionOptions options;
    options.ports[0] = options.ports[1] = 0;
    std::string error;
    ASSERT_TRUE(session.Start(options, error)) << error;
    session.quit = [] { return sessionDone.load(); };
    sessionDone = false;
    std::thread emulation([] {
        while (!sessionDone)
            ExecuteCoreFrame();
    });
    constexpr int WAIT = 10000;
    Client arm9(session.Port(0));
    arm9.Send("$?#3f");
    EXPECT_EQ(arm9.Read(8, WAIT), "+$S02#b5");
    arm9.Send("+");
    Client arm7(session.Port(1));
    arm7.Send("$?#3f");
    EXPECT_EQ(arm7.Read(8, WAIT), "+$S02#b5") << "the ARM7 stopped on connecting";
    arm7.Send("+$c#63\x03");
    EXPECT_EQ(arm7.Read(8, WAIT), "+$S02#b5") << "the ARM7 stopped on Ctrl-C";
    arm7.Send("+");
    for (Client* c : {&arm9, &arm7}) {
        c->Send("$c#63");
        EXPECT_EQ(c->Read(1, WAIT), "+");
    }
    sessionDone = true;
    emulation.join();
    session.Stop();
    ResumeCpus();
}
} // namespace
