/*
 * Converts between UTF-8 and UTF-16, and between byte blocks and the text forms used to store
 * them. Str_EncodeBytes picks a decimal number or prefixed base64 by length, and Str_DecodeBytes
 * reads both back, plus a hex form. The functions share no state; the bool ones report bad input
 * through their result, while the UTF conversions replace or cut what they cannot convert.
 */
#include "utils/strings.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Decodes one sequence per round and stops at the first byte that cannot begin one, or at a
// sequence cut off by the end, returning what was converted so far.
std::u16string Str_Utf8ToWide(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const u8 c = static_cast<u8>(text[i]);
        u32 cp;
        size_t extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            break; // cannot begin a sequence
        }
        // The last byte of the sequence is at i + extra and must lie below n: three bytes at i = 0
        // with n = 3 pass, with n = 2 they do not.
        if (i + extra >= n) break; // runs past the end of the text
        for (size_t k = 1; k <= extra; k++)
            cp = (cp << 6) | (static_cast<u8>(text[i + k]) & 0x3F);
        i += extra + 1;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Values beyond 16 bits need a surrogate pair. 0x1F600 less 0x10000 is 0xF600; its
            // upper ten bits 0x3D give 0xD83D, its lower ten 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else if (cp > 0x10FFFF) {
            // Four-byte sequences can carry values up to 0x1FFFFF, more than a surrogate pair can
            // express.
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

namespace {
// Splits the value into groups of six bits below a lead byte that tells the length: 0x20AC becomes
// E2 82 AC. The caller has already replaced lone surrogates.
void AppendUtf8(std::string& out, u32 cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
} // namespace

std::string Str_WideToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        u32 c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                // Reverses the split in Str_Utf8ToWide: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra i++ skips the low half, which would otherwise be
                // taken for a lone surrogate.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                i++;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

namespace {
const char BASE64_ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr const char BASE64_PREFIX[] = "base64:";
constexpr size_t BASE64_PREFIX_LEN = sizeof(BASE64_PREFIX) - 1;
} // namespace

std::string Str_Base64Encode(const u8* bytes, size_t length) {
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        const u32 b0 = bytes[i];
        // Missing bytes of the last group count as zero, and '=' replaces the digits that would
        // hold nothing but them. A single byte FF gives "/w==".
        const u32 b1 = i + 1 < length ? bytes[i + 1] : 0;
        const u32 b2 = i + 2 < length ? bytes[i + 2] : 0;
        const u32 v = (b0 << 16) | (b1 << 8) | b2;
        out.push_back(BASE64_ALPHABET[(v >> 18) & 63]);
        out.push_back(BASE64_ALPHABET[(v >> 12) & 63]);
        out.push_back(i + 1 < length ? BASE64_ALPHABET[(v >> 6) & 63] : '=');
        out.push_back(i + 2 < length ? BASE64_ALPHABET[v & 63] : '=');
    }
    return out;
}

// Strict: blanks, line breaks and missing padding are refused. Empty text is valid and gives no
// bytes. After a failure out may hold the groups decoded before the bad one, so it is meaningful
// only on true.
bool Str_Base64Decode(const std::string& text, std::vector<u8>& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; k++) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last group, in positions 2 and 3.
                if (!last || k < 2) return false;
                pad++;
                v[k] = 0;
            } else {
                // Once padding has begun, only more padding may follow, which rejects "AB=C".
                if (pad) return false;
                v[k] = Base64Value(c);
                if (v[k] < 0) return false;
            }
        }
        const u32 word = (u32(v[0]) << 18) | (u32(v[1]) << 12) | (u32(v[2]) << 6) | u32(v[3]);
        out.push_back(static_cast<u8>(word >> 16));
        // Each '=' takes one byte off the group: "TQ==" gives the word 0x4D0000, of which only 4D
        // is kept.
        if (pad < 2) out.push_back(static_cast<u8>(word >> 8));
        if (pad < 1) out.push_back(static_cast<u8>(word));
    }
    return true;
}

// -1 covers both text without the prefix and damaged base64; the prefix alone is a valid block of
// length 0.
int Str_Base64DecodedLength(const std::string& text) {
    if (text.compare(0, BASE64_PREFIX_LEN, BASE64_PREFIX) != 0) return -1;
    std::vector<u8> decoded;
    if (!Str_Base64Decode(text.substr(BASE64_PREFIX_LEN), decoded)) return -1;
    if (decoded.size() > INT32_MAX) return -1;
    return static_cast<int>(decoded.size());
}

// The text does not record which length it came from, so Str_DecodeBytes must be given the same
// one. Length 0 gives just the prefix.
std::string Str_EncodeBytes(const u8* bytes, size_t length) {
    if (length == 1) return std::to_string(bytes[0]);
    if (length == 2) return std::to_string(ReadLE16(bytes, 0));
    if (length == 4) return std::to_string(ReadLE32(bytes, 0));
    return std::string(BASE64_PREFIX) + Str_Base64Encode(bytes, length);
}

// Each form is checked completely before buffer is written, so a false result leaves it unchanged.
bool Str_DecodeBytes(const std::string& text, u8* buffer, size_t length) {
    if (!buffer && length) return false;
    if (text.compare(0, BASE64_PREFIX_LEN, BASE64_PREFIX) == 0) {
        std::vector<u8> decoded;
        if (!Str_Base64Decode(text.substr(BASE64_PREFIX_LEN), decoded)) return false;
        if (decoded.size() != length) return false;
        if (length) std::memcpy(buffer, decoded.data(), length);
        return true;
    }
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const size_t digits = text.size() - 2;
        // Two digits make a byte, and fewer bytes than length are allowed; the memset below zeroes
        // the remainder. "0x0102" into 4 bytes gives 01 02 00 00, in the order written, not as a
        // number.
        if (digits % 2 != 0 || digits / 2 > length) return false;
        for (size_t i = 2; i < text.size(); i++)
            if (HexValue(text[i]) < 0) return false;
        if (length) std::memset(buffer, 0, length);
        for (size_t i = 0; i < digits / 2; i++)
            buffer[i] = static_cast<u8>(HexValue(text[2 + 2 * i]) << 4 | HexValue(text[3 + 2 * i]));
        return true;
    }
    if (length == 1 || length == 2 || length == 4) {
        long long v;
        if (!Str_ParseInt(text, v)) return false;
        // The limits span the signed and unsigned ranges together, so for one byte "-1" and "255"
        // are both accepted and both store FF.
        const long long maxValue = length == 4 ? 0xFFFFFFFFll : (length == 2 ? 0xFFFF : 0xFF);
        const long long minValue = length == 4 ? -0x80000000ll : (length == 2 ? -0x8000 : -0x80);
        if (v > maxValue || v < minValue) return false;
        const u32 u = static_cast<u32>(v);
        // Stores the lowest byte first: 4660 (0x1234) in two bytes becomes 34 12.
        for (size_t i = 0; i < length; i++)
            buffer[i] = static_cast<u8>(u >> (8 * i));
        return true;
    }
    return false;
}

std::string Str_ToUpper(std::string text) {
    // The cast to unsigned char matters, as toupper is undefined for negative values other than
    // EOF, which bytes above 0x7F can be where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Str_Trim(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        b++;
    // Stopping at b keeps e from passing it when the text is all blanks, so the result is then
    // empty.
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        e--;
    return text.substr(b, e - b);
}

bool Str_ParseInt(const std::string& text, long long& value) {
    if (text.empty()) return false;
    const char* s = text.c_str();
    // strtoll would skip leading blanks by itself; they are refused here to match the refusal of
    // trailing ones.
    if (std::isspace(static_cast<unsigned char>(*s))) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    // end == s means no digits were found, as in "abc"; a character left at end rejects "12x".
    // value is untouched in both cases.
    if (errno != 0 || end == s || *end != '\0') return false;
    value = v;
    return true;
}
