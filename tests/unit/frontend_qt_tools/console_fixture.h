#pragma once
// The console started once per test binary, for tool windows that read and write its memory.
#include <gtest/gtest.h>

#include "core/memhooks.h"
#include "core/settings.h"
#include "system/system.h"

class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static const bool ok = [] {
            SetDefaultSettings();
            return InitSystem() == 0;
        }();
        ASSERT_TRUE(ok);
        ReadWatchList.clear();
        WriteWatchList.clear();
    }
    void TearDown() override {
        ReadWatchList.clear();
        WriteWatchList.clear();
    }
};
