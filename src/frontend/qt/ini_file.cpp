#include "frontend/qt/ini_file.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "utils/paths.h"

namespace {
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        b++;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        e--;
    return s.substr(b, e - b);
}
} // namespace

bool IniFile::Load(const std::string& p) {
    path = p;
    sections.clear();
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::string line;
    Section* current = nullptr;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            const std::string name =
                Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = nullptr;
            for (Section& s : sections)
                if (EqualNoCase(s.name, name)) current = &s;
            if (!current) {
                sections.push_back({name, {}});
                current = &sections.back();
            }
            continue;
        }
        const size_t eq = t.find('=');
        if (eq == std::string::npos || !current) continue;
        const std::string key = Trim(t.substr(0, eq));
        const std::string value = Trim(t.substr(eq + 1));
        bool replaced = false;
        for (Entry& e : current->entries)
            if (EqualNoCase(e.key, key)) e.value = value, replaced = true;
        if (!replaced) current->entries.push_back({key, value});
    }
    return true;
}

const IniFile::Entry* IniFile::Find(const std::string& section, const std::string& key) const {
    for (const Section& s : sections)
        if (EqualNoCase(s.name, section))
            for (const Entry& e : s.entries)
                if (EqualNoCase(e.key, key)) return &e;
    return nullptr;
}

bool IniFile::Has(const std::string& section, const std::string& key) const {
    return Find(section, key) != nullptr;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    const Entry* e = Find(section, key);
    return e ? e->value : def;
}

s64 IniFile::ReadInt(const std::string& section, const std::string& key, s64 def) const {
    const Entry* e = Find(section, key);
    if (!e || e->value.empty()) return def;
    char* end = nullptr;
    const long long v = std::strtoll(e->value.c_str(), &end, 0);
    if (end == e->value.c_str()) return def;
    return v;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Section* sec = nullptr;
    for (Section& s : sections)
        if (EqualNoCase(s.name, section)) sec = &s;
    if (!sec) {
        sections.push_back({section, {}});
        sec = &sections.back();
    }
    // One line per value: a line break in a value would start a new key.
    std::string v = value;
    for (char& c : v)
        if (c == '\n' || c == '\r') c = ' ';
    bool found = false;
    for (Entry& e : sec->entries)
        if (EqualNoCase(e.key, key)) e.value = v, found = true;
    if (!found) sec->entries.push_back({key, v});
    if (autoSave) Save();
}

bool IniFile::Save() const {
    if (path.empty()) return false;
    std::ostringstream out;
    for (const Section& s : sections) {
        out << '[' << s.name << "]\n";
        for (const Entry& e : s.entries)
            out << e.key << '=' << e.value << '\n';
        out << '\n';
    }
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        const std::string text = out.str();
        f.write(text.data(), (std::streamsize)text.size());
        if (!f.flush()) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string LocateIniFile() {
    std::string base;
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
    if (value < -10000 || value > 0x7FFFFFFF) return WINDOW_POSITION_DEFAULT;
    return (s32)value;
}

u32 CorrectScreenLayout(s64 value) {
    return (value < 0 || value > 2) ? 0 : (u32)value;
}

u32 CorrectJitBlockSize(s64 value) {
    const u32 v = (u32)value;
    if (v == 0) return 1;
    return v > 100 ? 100 : v;
}

bool IsAllowedValue(s64 value, const std::vector<s64>& allowed) {
    for (s64 a : allowed)
        if (a == value) return true;
    return false;
}
