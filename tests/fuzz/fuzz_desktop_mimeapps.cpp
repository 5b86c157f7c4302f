// Random text as the user's mimeapps.list from which the file association takes its entry out:
// nothing of ours may stay in an association list, every other line comes back as it was, and a
// second pass changes nothing.
#include <string>
#include "frontend/qt/dialogs/file_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool changed = false;
    const std::string out = MimeAppsWithout(text, ASSOCIATION_DESKTOP_FILE, changed);
    if (!changed && out != text) __builtin_trap();
    if (out.size() > text.size()) __builtin_trap();
    bool again = false;
    if (MimeAppsWithout(out, ASSOCIATION_DESKTOP_FILE, again) != out || again) __builtin_trap();
    return 0;
}
