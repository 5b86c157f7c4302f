// Random text as the desktop program's settings file: every key read through its descriptor
// stays in its range or is its default, texts keep to their length, and a family of keys reads
// the same way; the text a save writes reads back to the same text (comments kept, not doubled).
#include <string>
#include "frontend/qt/ini_settings.h"

namespace {
bool InRange(const IniInt& d, s64 v) {
    if (v == d.def) return true;
    if (d.allowed) {
        for (u8 i = 0; i < d.allowedCount; i++)
            if (d.allowed[i] == v) return true;
        return false;
    }
    return v >= d.min && v <= d.max;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > 1 << 16) return 0;
    IniFile ini;
    ini.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const IniInt* d : Setting::ALL_INTS) {
        const s64 v = ini.Get(*d, d->key ? "" : "A");
        if (!InRange(*d, v) || IniFile::Correct(*d, v) != v) __builtin_trap();
    }
    for (const IniText* d : Setting::ALL_TEXTS)
        if (ini.Get(*d, d->key ? "" : "A").size() > d->maxLength) __builtin_trap();
    for (const IniBool* d : Setting::ALL_BOOLS)
        (void)ini.Get(*d, d->key ? "" : "A");
    const std::string written = ini.Text();
    IniFile again;
    again.Parse(written);
    if (again.Text() != written) __builtin_trap();
    return 0;
}
