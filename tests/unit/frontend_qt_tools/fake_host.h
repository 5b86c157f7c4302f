#pragma once
// A program for the tool windows under test: a settings file in a temporary folder, the run
// flag and pause calls recorded, commands collected.
#include <QWidget>
#include <string>
#include <vector>

#include "core/corestate.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/tools/tool_window.h"

class FakeToolHost final : public ToolHost {
  public:
    explicit FakeToolHost(const std::string& iniPath) {
        ini.Load(iniPath);
        Tools_SetHost(this);
        // The breakpoint port as the desktop's ports install it.
        Frontend_SetBreakpointCallback(Tools_BreakpointPort(), nullptr);
    }
    ~FakeToolHost() override {
        Frontend_SetBreakpointCallback(nullptr, nullptr);
        Tools_SetHost(nullptr);
    }
    IniFile& Ini() override { return ini; }
    QWidget* MainWidget() override { return nullptr; }
    bool RomLoaded() override { return romLoaded; }
    bool CorePause() override {
        pauses++;
        return true;
    }
    void CoreUnpause() override { unpauses++; }
    void SetCoreRunning(bool running) override {
        coreRunning = running;
        if (driveCore) executeEnabled.store(running ? 1 : 0);
    }
    void ClearCorePaused() override { corePausedCleared = true; }
    void BreakpointPaused() override { breakpointPauses++; }
    void Command(int id) override { commands.push_back(id); }
    void ShowMessage(const QString& text) override { messages.push_back(text.toStdString()); }

    IniFile ini;
    bool romLoaded = true;
    bool driveCore = false; // the run flag goes to the console, as the program's does
    bool coreRunning = false;
    bool corePausedCleared = false;
    int pauses = 0, unpauses = 0, breakpointPauses = 0;
    std::vector<int> commands;
    std::vector<std::string> messages;
};

// The tool row of id, as the window files contribute it to the command table; null for none.
inline const CommandRow* ToolRow(int id) {
    for (const CommandRow& row : Command_Contributed())
        if (row.id == id && row.open) return &row;
    return nullptr;
}
// Opens the tool window of command id as its menu item would; false when no tool has that command.
inline bool OpenToolCommand(int id) {
    const CommandRow* row = ToolRow(id);
    if (row) row->open();
    return row != nullptr;
}
