/* BIOS services called from ARM code on the ARM9: arithmetic, copies, checksum and the
 * decompressors, each against a hand-computed result. */
#include "arm9_sys.h"

/* Flag bits are read from the top down, so 0x10 (0001 0000) marks the fourth item as the
   reference. 0xF0 0x02 encodes length 15 + 3 = 18 and distance 2 + 1 = 3. The copy overlaps its
   own output, which repeats ABC until 3 + 18 = 21 bytes are out. */
static const u8 LZ77_DATA[] __attribute__((aligned(4))) = {
    0x10, 21,   0,   0,   /* LZ77, 21 bytes out */
    0x10, 'A',  'B', 'C', /* flags: three literals, then a reference */
    0xF0, 0x02,           /* 18 bytes from 3 back */
};
/* A set top bit marks a run of the low seven bits plus 3 (0x82: 2 + 3 = 5). A clear one marks
   literals, the count plus 1 (0x02: 2 + 1 = 3). */
static const u8 RL_DATA[] __attribute__((aligned(4))) = {
    0x30, 8,   0,   0,   /* run-length, 8 bytes out */
    0x82, 'x',           /* 5 x 'x' */
    0x02, 'a', 'b', 'c', /* 3 literals */
};
static const u8 BITS[] __attribute__((aligned(4))) = {0xA5, 0x0F};
/* The BIOS reads this through a pointer, so field order and sizes must stay. Bit 31 of offset is
   the zero flag, the lower bits the value to add. */
typedef struct {
    u16 srcLength;
    u8 srcWidth, dstWidth;
    u32 offset;
} BitUnpackInfo;

/* CpuFastSet moves blocks of eight words, hence the counts of 16 and 8 below. */
static u32 words[32] __attribute__((aligned(32)));
static u32 out[32] __attribute__((aligned(32)));
static u8 bytes[64] __attribute__((aligned(4)));

static int same(const u8* a, const char* b, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (a[i] != (u8)b[i]) return 0;
    return 1;
}

int main(void) {
    u32 d[3];
    bios_div(-7, 2, d);
    vl_check_eq("Div -7/2 quotient", d[0], (u32)-3);
    vl_check_eq("Div -7/2 remainder", d[1], (u32)-1);
    vl_check_eq("Div -7/2 |quotient|", d[2], 3);
    bios_div(100000, 7, d);
    vl_check_eq("Div 100000/7", d[0], 14285);
    vl_check_eq("Sqrt 1000000", bios_sqrt(1000000), 1000);
    vl_check_eq("Sqrt 0xFFFFFFFF", bios_sqrt(0xFFFFFFFFu), 0xFFFF);

    vl_check_eq("CRC16 \"ab\" from 0", bios_crc16(0, "ab", 2), 0x79A8);
    vl_check_eq("CRC16 \"ab\" from 0xFFFF", bios_crc16(0xFFFF, "ab", 2), 0xC9A9);

    for (int i = 0; i < 32; ++i)
        words[i] = 0x01020304u * (u32)(i + 1), out[i] = 0;
    bios_cpu_set(words, out, 7u | (1u << 26)); /* 7 words */
    vl_check(out[6] == words[6] && out[7] == 0, "CpuSet word copy of 7");
    for (int i = 0; i < 32; ++i)
        out[i] = 0;
    bios_cpu_set(words, out, 5u); /* 5 halfwords */
    vl_check(((u16*)out)[4] == ((u16*)words)[4] && ((u16*)out)[5] == 0, "CpuSet halfword copy of 5");
    /* No clearing is needed first: the halfword copy reached only out[0] to out[2], so out[9] is
       still 0. */
    bios_cpu_set(&words[3], out, 9u | (1u << 26) | (1u << 24)); /* fill 9 words */
    vl_check(out[0] == words[3] && out[8] == words[3] && out[9] == 0, "CpuSet word fill");
    for (int i = 0; i < 32; ++i)
        out[i] = 0;
    bios_cpu_fast_set(words, out, 16u);
    vl_check(out[15] == words[15] && out[16] == 0, "CpuFastSet copy of 16");
    for (int i = 0; i < 32; ++i)
        out[i] = 0;
    bios_cpu_fast_set(&words[1], out, 8u | (1u << 24));
    vl_check(out[0] == words[1] && out[7] == words[1] && out[8] == 0, "CpuFastSet fill of 8");

    /* The 0xEE filler shows a decompressor writing past its end, as in bytes[21] below. */
    for (int i = 0; i < 64; ++i)
        bytes[i] = 0xEE;
    bios_lz77_wram(LZ77_DATA, bytes);
    vl_check(same(bytes, "ABCABCABCABCABCABCABC", 21) && bytes[21] == 0xEE, "LZ77 with an 18-byte repeat");

    for (int i = 0; i < 64; ++i)
        bytes[i] = 0xEE;
    bios_rl_wram(RL_DATA, bytes);
    vl_check(same(bytes, "xxxxxabc", 8) && bytes[8] == 0xEE, "run-length decompression");

    /* Source bits go lowest first: 0xA5 gives 1,0,1,0,0,1,0,1. Ones become 1 + 1 = 2 and zeros
       stay 0, filling nibbles from the bottom: 0x20200202. With a length of 1, the 0x0F is not
       read. */
    const BitUnpackInfo info = {1, 1, 4, 1};
    for (int i = 0; i < 32; ++i)
        out[i] = 0xDEADBEEFu;
    bios_bit_unpack(BITS, out, &info);
    vl_check_eq("BitUnPack 1->4 bits, offset 1", out[0], 0x20200202u);
    vl_check_eq("BitUnPack stops at the source length", out[1], 0xDEADBEEFu);
    /* Now zeros get the offset too, so each 0 nibble becomes 1. */
    const BitUnpackInfo infoZero = {1, 1, 4, 1u | (1u << 31)};
    bios_bit_unpack(BITS, out, &infoZero);
    vl_check_eq("BitUnPack with the zero flag", out[0], 0x21211212u);
    return 0;
}
