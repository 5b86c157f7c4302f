#pragma once
// The program's settings file: "[section]" headers and "key=value" lines, sections and keys
// matched without regard to case, written back at once by every change (through a temporary file
// and a rename, so a failed write never leaves half a file).
#include <string>
#include <vector>
#include "types.h"

class IniFile {
  public:
    // Reads path; a missing file is an empty one (created by the first write).
    bool Load(const std::string& path);
    const std::string& Path() const { return path; }

    bool Has(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def = "") const;
    // Decimal (or 0x hexadecimal) integer; a missing or unreadable value gives def.
    s64 ReadInt(const std::string& section, const std::string& key, s64 def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const {
        return ReadInt(section, key, def ? 1 : 0) != 0;
    }

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInt(const std::string& section, const std::string& key, s64 value) {
        WriteString(section, key, std::to_string(value));
    }
    // The low byte of value, as a decimal number.
    void WriteBool(const std::string& section, const std::string& key, int value) {
        WriteString(section, key, std::to_string(value & 0xFF));
    }
    // Off while a batch of writes is made; Save writes them together.
    void SetAutoSave(bool on) { autoSave = on; }
    bool Save() const;

  private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Entry* Find(const std::string& section, const std::string& key) const;
    std::vector<Section> sections;
    std::string path;
    bool autoSave = true;
};

// $XDG_CONFIG_HOME/vexlora/vexlora.ini, else ~/.config/vexlora/vexlora.ini; the folder is created.
std::string LocateIniFile();

// Corrections of values read at start-up.
s32 CorrectWindowPosition(s64 value); // below -10000: the system's default position
u32 CorrectScreenLayout(s64 value);   // above 2 (or negative): 0
u32 CorrectJitBlockSize(s64 value);   // 0 -> 1, above 100 (compared unsigned) -> 100
bool IsAllowedValue(s64 value, const std::vector<s64>& allowed);
constexpr s32 WINDOW_POSITION_DEFAULT = (s32)0x80000000;
