/*
 * Holds the settings text as sections and entries in file order and turns them back into text.
 * Parse and the writes both go through SectionFor and Put, which keep the lower-case indexes in
 * step with the vectors, and lookups go through Find. The typed Get and Set calls lay a
 * descriptor's default, range or length over the untyped storage. Load sets the path Save needs,
 * and also the refused state that makes Save fail without touching the file.
 */
#include "frontend/qt/ini_file.h"

#include <cstdio>
#include <cstdlib>

#include "utils/files.h"
#include "utils/paths.h"

namespace {
// Only ASCII letters are folded, whatever the locale, so names that differ in the case of an
// accented letter stay different.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return out;
}
// The result is a view into the text passed in and lives no longer than it. Taking off '\r' is
// what lets Parse split at '\n' alone and still read CRLF files.
std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        b++;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        e--;
    return s.substr(b, e - b);
}

// Decimal, or hexadecimal after "0x": a hand-written leading zero is no octal mark ("080" is 80).
bool ParseNumber(const std::string& text, long long& v) {
    const char* p = text.c_str();
    // Steps over one sign so that "-0x10" is seen as hexadecimal; strtoll then starts at the sign
    // itself and gives -16.
    const char* digits = p + (*p == '+' || *p == '-');
    const int base = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 16 : 10;
    char* end = nullptr;
    v = std::strtoll(p, &end, base);
    // One digit is enough and the text after the number is ignored: "12abc" gives 12, "abc" fails.
    // Numbers too large stop at the ends of long long.
    return end != p;
}
} // namespace

void IniFile::Clear() {
    sections.clear();
    sectionIndex.clear();
    closingComments.clear();
}

// Finds the section or appends it, keeping the first spelling of its name. The reference points
// into the vector, so a later call that adds a section can invalidate it.
IniFile::Section& IniFile::SectionFor(std::string_view name) {
    std::string low = Lower(name);
    const auto it = sectionIndex.find(low);
    if (it != sectionIndex.end()) return sections[it->second];
    sectionIndex.emplace(std::move(low), sections.size());
    sections.push_back({std::string(name), {}, {}, {}});
    return sections.back();
}

// A repeated key keeps its place, spelling and comments and takes the new value: "A=1" then "a=2"
// leaves one entry "A" holding 2.
void IniFile::Put(Section& s, std::string_view key, std::string value) {
    std::string low = Lower(key);
    const auto it = s.index.find(low);
    if (it != s.index.end()) {
        s.entries[it->second].value = std::move(value);
        return;
    }
    s.index.emplace(std::move(low), s.entries.size());
    s.entries.push_back({std::string(key), std::move(value), {}});
}

void IniFile::Parse(std::string_view text) {
    Clear();
    Section* current = nullptr;
    std::vector<std::string> comments; // waiting for the line they stand above
    // Appends instead of replacing, since a section or key met twice collects the comments of both
    // places.
    auto keep = [&comments](std::vector<std::string>& into) {
        into.insert(into.end(), std::make_move_iterator(comments.begin()),
                    std::make_move_iterator(comments.end()));
        comments.clear();
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view t = Trim(text.substr(pos, end - pos));
        // Without a final line break, end is the text's size and pos lands one past it, which ends
        // the loop.
        pos = end + 1;
        if (t.empty()) continue;
        if (t[0] == ';' || t[0] == '#') {
            comments.emplace_back(t);
            continue;
        }
        if (t[0] == '[') {
            const size_t close = t.find(']');
            // Text after ']' is dropped, and a header lacking it takes the rest of the line:
            // "[Video" still opens Video.
            current = &SectionFor(
                Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
            keep(current->comments);
            continue;
        }
        const size_t eq = t.find('=');
        // Such lines are not stored, so the next save leaves them out; comments waiting above them
        // move on to the next stored line.
        if (eq == std::string_view::npos || !current) continue;
        const std::string_view key = Trim(t.substr(0, eq));
        // Only the first '=' separates: "path=a=b" gives the key "path" and the value "a=b".
        Put(*current, key, std::string(Trim(t.substr(eq + 1))));
        // Looked up again because a repeated key sits at its old position, not at the end.
        keep(current->entries[current->index.find(Lower(key))->second].comments);
    }
    keep(closingComments);
}

bool IniFile::Load(const std::string& p) {
    path = p;
    loadError.clear();
    refused = false;
    Clear();
    std::vector<u8> data;
    std::string why;
    if (ReadFileToVector(p, data, INI_FILE_MAX, &why)) {
        Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        return true;
    }
    // This exact reason text tells a missing file from the others. It leaves refused off, so a
    // later Save may create the file.
    if (why == "does not exist") return false;
    // Whatever is there is the user's: never written over. The refusal is the one report.
    refused = true;
    // Save still returns false and fills saveError after this, but no longer calls onSaveError.
    saveErrorReported = true;
    loadError = "The settings file " + p + " " + why + "; the settings are not read or saved.";
    return false;
}

// The pointer is good until the next parse or write, which may move or replace the entries.
const IniFile::Entry* IniFile::Find(std::string_view section, std::string_view key) const {
    const auto s = sectionIndex.find(Lower(section));
    if (s == sectionIndex.end()) return nullptr;
    const Section& sec = sections[s->second];
    const auto e = sec.index.find(Lower(key));
    return e == sec.index.end() ? nullptr : &sec.entries[e->second];
}

bool IniFile::Has(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                const std::string& def) const {
    const Entry* e = Find(section, key);
    return e ? e->value : def;
}

s64 IniFile::ReadInt(std::string_view section, std::string_view key, s64 def) const {
    const Entry* e = Find(section, key);
    long long v = 0;
    return e && ParseNumber(e->value, v) ? v : def;
}

void IniFile::WriteString(std::string_view section, std::string_view key, const std::string& value) {
    // One line per value: a line break in a value would start a new key.
    std::string v = value;
    for (char& c : v)
        if (c == '\n' || c == '\r') c = ' ';
    Put(SectionFor(section), key, std::move(v));
    // The result is dropped here: a caller learns of a failure through onSaveError or SaveError.
    if (autoSave) Save();
}

// A list of allowed values decides alone, before the range is looked at: a "Window Size" of 7 lies
// within 0 to 65535 but gives the default 0.
s64 IniFile::Correct(const IniInt& d, s64 v) {
    if (d.allowed) {
        for (u8 i = 0; i < d.allowedCount; i++)
            if (d.allowed[i] == v) return v;
        return d.def;
    }
    switch (d.range) {
    case IniRange::DEFAULT:
        return v < d.min || v > d.max ? d.def : v;
    case IniRange::CLAMP_UNSIGNED: {
        // Only the low 32 bits count. With the range 1 to 100, -1 becomes 4294967295 and then 100,
        // while 0 becomes 1.
        const u32 u = (u32)v;
        return (s64)u < d.min ? d.min : (s64)u > d.max ? d.max : (s64)u;
    }
    case IniRange::CLAMP:
        break;
    }
    return v < d.min ? d.min : v > d.max ? d.max : v;
}

bool IniFile::Get(const IniBool& d, std::string_view key) const {
    return ReadBool(d.section, KeyOf(d.key, key), d.def);
}

s64 IniFile::Get(const IniInt& d, std::string_view key) const {
    const Entry* e = Find(d.section, KeyOf(d.key, key));
    long long v = 0;
    // The default is returned without Correct, so it may lie outside the range, as that of
    // "WindowPosX" does.
    return e && ParseNumber(e->value, v) ? Correct(d, v) : d.def;
}

std::string IniFile::Get(const IniText& d, std::string_view key) const {
    const Entry* e = Find(d.section, KeyOf(d.key, key));
    const std::string v = e ? e->value : std::string(d.def);
    // The length counts bytes, and a default text is cut like a stored one.
    return v.size() > d.maxLength ? v.substr(0, d.maxLength) : v;
}

void IniFile::Set(const IniBool& d, bool value, std::string_view key) {
    WriteString(d.section, KeyOf(d.key, key), value ? "1" : "0");
}

void IniFile::Set(const IniInt& d, s64 value, std::string_view key) {
    // Corrected before it is stored, so the file holds what Get would return: 150 for "Volume" is
    // written as 100.
    WriteString(d.section, KeyOf(d.key, key), std::to_string(Correct(d, value)));
}

void IniFile::Set(const IniText& d, const std::string& value, std::string_view key) {
    WriteString(d.section, KeyOf(d.key, key),
                value.size() > d.maxLength ? value.substr(0, d.maxLength) : value);
}

// Blank lines are not remembered by Parse; the one after each section is made here.
std::string IniFile::Text() const {
    std::string text;
    auto lines = [&text](const std::vector<std::string>& comments) {
        for (const std::string& c : comments) {
            text += c;
            text += '\n';
        }
    };
    for (const Section& s : sections) {
        lines(s.comments);
        text += '[';
        text += s.name;
        text += "]\n";
        for (const Entry& e : s.entries) {
            lines(e.comments);
            text += e.key;
            text += '=';
            text += e.value;
            text += '\n';
        }
        text += '\n';
    }
    lines(closingComments);
    return text;
}

bool IniFile::Save() {
    if (path.empty()) return false;
    std::string why;
    if (refused) {
        why = loadError;
    } else {
        const std::string text = Text();
        // Through a link to its target; a read-only file is kept.
        if (WriteFileAtomic(path, text.data(), text.size(), why)) return true;
        why = "The settings cannot be saved to " + path + ": " + why + ".";
    }
    // Each failure renews this text, but the callback runs for the first one only; a successful
    // save in between does not arm it again.
    saveError = why;
    if (!saveErrorReported) {
        saveErrorReported = true;
        if (onSaveError) onSaveError(why);
    }
    return false;
}

std::string LocateIniFile() {
    std::string base;
    // A relative XDG_CONFIG_HOME is passed over, as the XDG rules ask, and HOME is tried next.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') {
        base = x;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::string(h) + "/.config";
    } else {
        base = ".";
    }
    const std::string folder = Path_Join(base, "vexlora");
    Path_CreateFolders(Path_WithTrailingSeparator(folder));
    return Path_Join(folder, "vexlora.ini");
}

s32 CorrectWindowPosition(s64 value) {
    // Tested at 64 bits, before the cast could wrap: -10000 is kept, -10001 gives the default
    // position.
    if (value < -10000 || value > 0x7FFFFFFF) return WINDOW_POSITION_DEFAULT;
    return (s32)value;
}

u32 CorrectScreenLayout(s64 value) {
    return (value < 0 || value > 2) ? 0 : (u32)value;
}

u32 CorrectJitBlockSize(s64 value) {
    // The cast comes first, so -1 turns into a huge number and ends at 100, not 1.
    const u32 v = (u32)value;
    if (v == 0) return 1;
    return v > 100 ? 100 : v;
}

// An empty list allows nothing.
bool IsAllowedValue(s64 value, const std::vector<s64>& allowed) {
    for (s64 a : allowed)
        if (a == value) return true;
    return false;
}
