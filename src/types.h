#pragma once
// Fixed-width integer names and little-endian accessors shared by every part of the emulator.
#include <cstdint>
#include <cstring>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

#if defined(__GNUC__)
#define VL_FORCEINLINE inline __attribute__((always_inline))
#define VL_LIKELY(x) __builtin_expect(!!(x), 1)
#define VL_UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define VL_FORCEINLINE inline
#define VL_LIKELY(x) (x)
#define VL_UNLIKELY(x) (x)
#endif

// Read or write a value at a byte offset of a host byte array. No alignment is assumed;
// the host is little-endian (x86-64), as the emulated machine is.
VL_FORCEINLINE u8 ReadLE8(const void* p, u32 off) {
    return static_cast<const u8*>(p)[off];
}
VL_FORCEINLINE u16 ReadLE16(const void* p, u32 off) {
    u16 v;
    std::memcpy(&v, static_cast<const u8*>(p) + off, 2);
    return v;
}
VL_FORCEINLINE u32 ReadLE32(const void* p, u32 off) {
    u32 v;
    std::memcpy(&v, static_cast<const u8*>(p) + off, 4);
    return v;
}
VL_FORCEINLINE u64 ReadLE64(const void* p, u32 off) {
    u64 v;
    std::memcpy(&v, static_cast<const u8*>(p) + off, 8);
    return v;
}
VL_FORCEINLINE void WriteLE8(void* p, u32 off, u8 v) {
    static_cast<u8*>(p)[off] = v;
}
VL_FORCEINLINE void WriteLE16(void* p, u32 off, u16 v) {
    std::memcpy(static_cast<u8*>(p) + off, &v, 2);
}
VL_FORCEINLINE void WriteLE32(void* p, u32 off, u32 v) {
    std::memcpy(static_cast<u8*>(p) + off, &v, 4);
}
VL_FORCEINLINE void WriteLE64(void* p, u32 off, u64 v) {
    std::memcpy(static_cast<u8*>(p) + off, &v, 8);
}

// Processor numbers as the whole core uses them.
enum : int { ARMCPU_ARM9 = 0, ARMCPU_ARM7 = 1 };
