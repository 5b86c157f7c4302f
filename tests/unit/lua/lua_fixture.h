/*
 * Gives each Lua test a fresh script context whose print, stop and busy callbacks append to shared
 * lists. Run writes the script text to a file in a temporary folder and runs it in that context,
 * so a test then checks the lists or the returned context.
 */
#pragma once
// A script context with its printed lines recorded, and scripts written to a private folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lua/lua_host.h"

class LuaHostTest : public ::testing::Test {
  protected:
    static constexpr int ID = 7;
    // Static because the callbacks in SetUp capture nothing and cannot reach the fixture object;
    // the list outlives a test, hence the clearing there.
    static std::vector<std::string>& Printed() {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::vector<bool>& Stops() {
        static std::vector<bool> stops;
        return stops;
    }
    static std::vector<bool>& BusyCalls() {
        static std::vector<bool> calls;
        return calls;
    }

    void SetUp() override {
        char tmpl[] = "/tmp/vl_lua_XXXXXX";
        folder = mkdtemp(tmpl);
        Printed().clear();
        Stops().clear();
        BusyCalls().clear();
        LuaHost_OpenScriptContext(ID);
        LuaScriptContext* c = scriptContexts[ID].get();
        c->onPrint = [](int, const char* text) {
            std::string t = text;
            // A bare "\r\n" is dropped, but a lone "\n" is recorded as an empty line; "a\r\n"
            // becomes "a".
            if (t == "\r\n") return;
            while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
                t.pop_back();
            Printed().push_back(t);
        };
        c->onStop = [](int, bool ok) { Stops().push_back(ok); };
        c->onBusy = [](int, bool on) { BusyCalls().push_back(on); };
    }
    void TearDown() override {
        LuaHost_CloseScriptContext(ID);
        // These hooks are not tied to the context, so one left set would reach the next test.
        LuaHost_SetRunEndCheck(nullptr);
        LuaHost_SetClock(nullptr);
        std::system(("rm -rf " + folder).c_str());
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        // The temporary stream closes at the semicolon, so the text is on disk before Run uses the
        // path.
        std::ofstream(path) << text;
        return path;
    }
    // Runs a script file made of text; returns the context.
    LuaScriptContext& Run(const std::string& text, const std::string& name = "script.lua") {
        LuaHost_RunScript(ID, Write(name, text));
        return *scriptContexts[ID];
    }
    bool PrintedLine(const std::string& line) const {
        for (const std::string& p : Printed())
            if (p == line) return true;
        return false;
    }
    std::string folder;
};
