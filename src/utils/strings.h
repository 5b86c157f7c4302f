#pragma once
// Text encodings and byte-value encodings of settings and movie headers.
#include <string>
#include <vector>
#include "types.h"

// UTF-8 to UTF-16. Code points above 0xFFFF become surrogate pairs. Decoding stops at a byte that
// cannot begin a sequence or at a sequence that runs past the end of the text.
std::u16string Str_Utf8ToWide(const std::string& text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Str_WideToUtf8(const std::u16string& text);

// 1, 2 or 4 bytes (little-endian) as an unsigned decimal number; any other length as "base64:"
// followed by Base64.
std::string Str_EncodeBytes(const u8* bytes, size_t length);
inline std::string Str_EncodeBytes(const std::vector<u8>& bytes) {
    return Str_EncodeBytes(bytes.data(), bytes.size());
}
// Fills exactly `length` bytes of buffer from a "base64:" value, from "0x" hexadecimal pairs
// (in byte order), or from a decimal number (little-endian, for lengths 1, 2 and 4). Never writes
// past buffer + length. False when the text is malformed or does not hold exactly length bytes
// (a shorter "0x" value fills the rest with zeros and is accepted).
bool Str_DecodeBytes(const std::string& text, u8* buffer, size_t length);
// Decoded length of a "base64:" value, or -1 when text is not a valid one.
int Str_Base64DecodedLength(const std::string& text);
std::string Str_Base64Encode(const u8* bytes, size_t length);
// false on a character outside the alphabet or bad padding.
bool Str_Base64Decode(const std::string& text, std::vector<u8>& out);

std::string Str_ToUpper(std::string text);
std::string Str_Trim(const std::string& text);
// Strict decimal integer (optional sign, no trailing text).
bool Str_ParseInt(const std::string& text, long long& value);
