#pragma once
// The program's settings file: "[section]" headers and "key=value" lines, sections and keys
// matched without regard to case, written back at once by every change (through a temporary file
// and a rename, so a failed write never leaves half a file). The program reads and writes its
// keys through the descriptors of ini_settings.h, which hold each key's type, default and range;
// the untyped calls are the file's own layer (and what tests look at).
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "types.h"

// What a value outside its range becomes.
enum class IniRange : u8 {
    CLAMP,          // the nearer end of the range
    DEFAULT,        // the default
    CLAMP_UNSIGNED, // the nearer end, the value compared as a 32-bit unsigned number (-1 is large)
};

struct IniBool {
    const char* section;
    const char* key; // nullptr: a family whose keys the caller names
    bool def;
};
struct IniInt {
    const char* section;
    const char* key;
    s64 def, min, max;
    IniRange range = IniRange::CLAMP;
    // When set, the only values taken (others give the default); min and max still bound writes.
    const s64* allowed = nullptr;
    u8 allowedCount = 0;
};
struct IniText {
    const char* section;
    const char* key;
    const char* def;
    u32 maxLength; // longer texts are cut when read and written
};

// A settings file larger than this is refused: no hand-kept file comes near it.
constexpr u64 INI_FILE_MAX = 32ull * 1024 * 1024;

class IniFile {
  public:
    // Reads path; a missing file is an empty one (created by the first write). A file that is not
    // a regular file (a pipe, a device, a folder, a link to one), is too large or cannot be read
    // is refused: false, LoadError says why, and nothing is ever written over it.
    bool Load(const std::string& path);
    // The text of a settings file, in place of what was held.
    void Parse(std::string_view text);
    const std::string& Path() const { return path; }
    const std::string& LoadError() const { return loadError; }

    // Typed access; key names a member of a family (nullptr key in the descriptor).
    bool Get(const IniBool& d, std::string_view key = {}) const;
    s64 Get(const IniInt& d, std::string_view key = {}) const;
    std::string Get(const IniText& d, std::string_view key = {}) const;
    void Set(const IniBool& d, bool value, std::string_view key = {});
    void Set(const IniInt& d, s64 value, std::string_view key = {}); // clamped to the range
    void Set(const IniText& d, const std::string& value, std::string_view key = {});
    bool Has(const IniBool& d, std::string_view key = {}) const { return Has(d.section, KeyOf(d.key, key)); }
    bool Has(const IniInt& d, std::string_view key = {}) const { return Has(d.section, KeyOf(d.key, key)); }
    bool Has(const IniText& d, std::string_view key = {}) const { return Has(d.section, KeyOf(d.key, key)); }
    // A value read as a descriptor reads it (for a value from elsewhere, a script or a dialog).
    static s64 Correct(const IniInt& d, s64 value);

    // Untyped access.
    bool Has(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, const std::string& def = "") const;
    // Decimal (or 0x hexadecimal) integer; a missing or unreadable value gives def.
    s64 ReadInt(std::string_view section, std::string_view key, s64 def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const {
        return ReadInt(section, key, def ? 1 : 0) != 0;
    }
    void WriteString(std::string_view section, std::string_view key, const std::string& value);
    void WriteInt(std::string_view section, std::string_view key, s64 value) {
        WriteString(section, key, std::to_string(value));
    }
    // The low byte of value, as a decimal number.
    void WriteBool(std::string_view section, std::string_view key, int value) {
        WriteString(section, key, std::to_string(value & 0xFF));
    }

    // Off while a batch of writes is made; Save writes them together.
    void SetAutoSave(bool on) { autoSave = on; }
    // false when the file could not be written (the first failure goes to the error report).
    bool Save();
    // The file's text as Save writes it.
    std::string Text() const;
    // Called once with the reason the first time a save fails; the program goes on.
    std::function<void(const std::string&)> onSaveError;
    const std::string& SaveError() const { return saveError; }

  private:
    static std::string_view KeyOf(const char* descriptorKey, std::string_view key) {
        return key.empty() && descriptorKey ? std::string_view(descriptorKey) : key;
    }
    // A hand-edited file's comment lines (";" or "#") stay above the line they stood above.
    struct Entry {
        std::string key, value;
        std::vector<std::string> comments;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> index; // lower-case key -> entry
        std::vector<std::string> comments;             // above its "[name]" line
    };
    const Entry* Find(std::string_view section, std::string_view key) const;
    Section& SectionFor(std::string_view name);
    void Put(Section& s, std::string_view key, std::string value);
    void Clear();
    std::vector<Section> sections;
    std::vector<std::string> closingComments;             // after the last key
    std::unordered_map<std::string, size_t> sectionIndex; // lower-case name -> section
    std::string path;
    std::string loadError, saveError;
    bool refused = false;
    bool saveErrorReported = false;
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
