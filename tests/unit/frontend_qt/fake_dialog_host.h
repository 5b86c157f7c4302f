/*
 * Stands in for the running program in dialog tests. Requests to the program are added to a list
 * of strings in the order they come, while the three settings structs are kept in plain members
 * that a test can set before and inspect after. Settings go to a real file, so a test can read it
 * again and see what a new start would find. The getters and the Apply functions for the settings
 * structs leave no entry in the list.
 */
#pragma once
// A DialogHost that records what the dialogs asked of the program, over a settings file in a
// temporary folder.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/qt/dialogs/settings_logic.h"
#include "frontend/qt/ini_file.h"

class FakeDialogHost final : public DialogHost {
  public:
    FakeDialogHost() {
        // The process id keeps test programs running side by side apart, and the counter does so
        // for several hosts in one process. A file left under the same name is removed before
        // loading, so each host starts without settings.
        path = "/tmp/vl_dialog_ini_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".ini";
        std::remove(path.c_str());
        ini.Load(path);
    }
    ~FakeDialogHost() override { std::remove(path.c_str()); }
    // A new start: the file read again.
    IniFile Reloaded() const {
        // Reads from the disk and not from ini, so a value that was set but not written does not
        // show up.
        IniFile fresh;
        fresh.Load(path);
        return fresh;
    }
    IniFile& Ini() override { return ini; }
    bool RomLoaded() const override { return romLoaded; }
    bool AskResetNow() override {
        calls.push_back("ask");
        return answerYes;
    }
    void ResetSystem() override { calls.push_back("reset"); }
    int SoundOutputId() const override { return outputId; }
    int SoundBufferSize() const override { return bufferSize; }
    void ChangeSoundOutput(int id, int size) override {
        calls.push_back("output " + std::to_string(id) + " " + std::to_string(size));
        // Remembers the new output, so that a second apply with the same values finds nothing to
        // change.
        outputId = id;
        bufferSize = size;
    }
    void SetVolume(int v) override { calls.push_back("volume " + std::to_string(v)); }
    void SetSynchMode(int mode, int method) override {
        calls.push_back("synch " + std::to_string(mode) + " " + std::to_string(method));
    }
    void SetWifi(u32 level, int adapter) override {
        calls.push_back("wifi " + std::to_string(level) + " " + std::to_string(adapter));
    }
    void ApplyMicrophone(u32 mode, const std::string& file) override {
        calls.push_back("mic " + std::to_string(mode) + " " + file);
    }
    void RequestFramebufferScale(int f) override { calls.push_back("scale " + std::to_string(f)); }
    void RequestRenderer(int i) override {
        calls.push_back("renderer " + std::to_string(i));
        // Stores the choice along with recording it, so the key is in the file after a dialog has
        // asked for a renderer.
        ini.WriteInt("3D", "Renderer", i);
    }
    void ApplyColourDepth(int bpp) override { calls.push_back("bpp " + std::to_string(bpp)); }
    void SetHudFont(int i) override { calls.push_back("font " + std::to_string(i)); }
    void RestoreMovieSettings() override { calls.push_back("movie settings"); }
    // Device ids 0x40 + index (slot 1) and 0x60 + index (slot 2).
    u8 SelectSlot1Device(u32 i) override {
        calls.push_back("slot1 " + std::to_string(i));
        // The two slots use different bases, so an id shows which slot it came from: index 2 gives
        // 0x42 here and 0x62 for slot 2.
        return (u8)(0x40 + i);
    }
    u8 SelectSlot2Device(u32 i) override {
        calls.push_back("slot2 " + std::to_string(i));
        return (u8)(0x60 + i);
    }
    CoreSettings CoreSettingsNow() const override { return core; }
    void ApplyCoreSettings(const CoreSettings& s) override { core = s; }
    Render3DSettings Render3DSettingsNow() const override { return render3D; }
    void ApplyRender3DSettings(const Render3DSettings& s) override { render3D = s; }
    GLRenderSettings OpenGLSettingsNow() const override { return gl; }
    void ApplyOpenGLSettings(const GLRenderSettings& s) override { gl = s; }

    IniFile ini;
    std::string path;
    // Both off by default: no reset question is expected, and if one comes the answer is no.
    bool romLoaded = false, answerYes = false;
    int outputId = 2, bufferSize = 5880;
    std::vector<std::string> calls;
    // The settings the dialogs read and change.
    CoreSettings core;
    Render3DSettings render3D;
    GLRenderSettings gl;

  private:
    // Inline, so that the header can define it; shared by the hosts of a process to number their
    // files.
    static inline int counter = 0;
};
