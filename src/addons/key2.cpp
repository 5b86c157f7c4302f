// KEY2: the stream cipher of the card bus, two 39-bit registers per processor.
#include "addons/cardcipher.h"

KeyTwoState keyTwo[2] = {};

namespace {
constexpr u64 MASK39 = (1ull << 39) - 1;

u64 Reverse39(u64 v) {
    u64 r = 0;
    for (int i = 0; i < 39; i++)
        if (v & (1ull << i)) r |= 1ull << (38 - i);
    return r;
}
} // namespace

void KeyTwoCipher_SetSeeds(int procNum, u64 seed0, u64 seed1) {
    KeyTwoState& k = keyTwo[procNum & 1];
    k.x = Reverse39(seed0 & MASK39);
    k.y = Reverse39(seed1 & MASK39);
}

void KeyTwoCipher_PowerOn() {
    KeyTwoCipher_SetSeeds(0, KEY2_POWERON_SEED0, KEY2_POWERON_SEED1);
    KeyTwoCipher_SetSeeds(1, KEY2_POWERON_SEED0, KEY2_POWERON_SEED1);
}

u8 KeyTwoCipher_Apply(int procNum, u8 value) {
    KeyTwoState& k = keyTwo[procNum & 1];
    k.x = ((((k.x >> 5) ^ (k.x >> 17) ^ (k.x >> 18) ^ (k.x >> 31)) & 0xFF) + (k.x << 8)) & MASK39;
    k.y = ((((k.y >> 5) ^ (k.y >> 23) ^ (k.y >> 18) ^ (k.y >> 31)) & 0xFF) + (k.y << 8)) & MASK39;
    return static_cast<u8>((value ^ k.x ^ k.y) & 0xFF);
}
