// Byte-value decoding and identifier parsing: never write past the buffer, never crash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "utils/guid.h"
#include "utils/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte chooses the output length; the rest is the text.
    const size_t length = data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Exactly `length` bytes on the heap, so the sanitizer sees any overrun.
    std::vector<uint8_t> out(length);
    if (Str_DecodeBytes(text, out.data(), length)) {
        // Whatever decoded must encode and decode to the same bytes.
        const std::string again = Str_EncodeBytes(out.data(), length);
        std::vector<uint8_t> back(length);
        if (!Str_DecodeBytes(again, back.data(), length) || back != out) __builtin_trap();
    }
    (void)Str_Base64DecodedLength(text);

    Guid g;
    if (Guid::Parse(text, g)) {
        Guid h;
        if (!Guid::Parse(g.ToString(), h) || h != g) __builtin_trap();
    }

    const std::u16string wide = Str_Utf8ToWide(text);
    (void)Str_WideToUtf8(wide);
    return 0;
}
