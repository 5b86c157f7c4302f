/* ARM9 DMA: immediate word and halfword copies, fixed and decrementing addresses, the end
 * interrupt flag and a copy started by the vertical blank. */
#include "vltest.h"

#define DMA_SAD(n) (0x040000B0u + 12u * (n))
#define DMA_DAD(n) (0x040000B4u + 12u * (n))
#define DMA_CNT(n) (0x040000B8u + 12u * (n))
#define DMA_ENABLE (1u << 31)
#define DMA_IRQ (1u << 30)
#define DMA_START_VBLANK (1u << 27)
#define DMA_32BIT (1u << 26)
#define DMA_SRC_FIXED (2u << 23)
#define DMA_SRC_DEC (1u << 23)
#define DMA_DST_DEC (1u << 21)

static u32 src[64];
/* Sixteen words longer than src, so a 64-word copy that overruns lands in filler and shows at
   dst[64]. */
static u32 dst[80];

/* Run before every transfer so that no case can pass on data left by the one before. The source
   words all differ (src[1] is 0x12120101) and none equals the filler. */
static void fillSource(void) {
    for (int i = 0; i < 64; ++i)
        src[i] = 0x11110000u + (u32)i * 0x01010101u;
    for (int i = 0; i < 80; ++i)
        dst[i] = 0xCCCCCCCCu;
}

/* The hardware drops the enable bit when a transfer without repeat ends. The loop is bounded, so a
   channel that never finishes yields 0 instead of hanging the program. */
static int waitDone(int ch) {
    for (int i = 0; i < 100000; ++i)
        if (!(REG32(DMA_CNT(ch)) & DMA_ENABLE)) return 1;
    return 0;
}

static void start(int ch, const void* s, void* d, u32 cnt) {
    REG32(DMA_SAD(ch)) = (u32)s;
    REG32(DMA_DAD(ch)) = (u32)d;
    /* The control word goes last: setting its enable bit latches both addresses and, for an
       immediate start, begins the copy. */
    REG32(DMA_CNT(ch)) = cnt;
}

int main(void) {
    vl_irq_disable();

    fillSource();
    start(0, src, dst, DMA_ENABLE | DMA_32BIT | 64);
    vl_check(waitDone(0), "word copy ends and clears its enable bit");
    int bad = 0;
    for (int i = 0; i < 64; ++i)
        bad += dst[i] != src[i];
    vl_check_eq("word copy: wrong words", (u32)bad, 0);
    vl_check_eq("word copy stops at its count", dst[64], 0xCCCCCCCCu);

    fillSource();
    /* Without DMA_32BIT the count is in halfwords. The odd count ends in the low half of dst[16],
       so d16[33], its high half, must keep the filler. */
    start(1, src, dst, DMA_ENABLE | 33); /* 33 halfwords */
    waitDone(1);
    const u16* s16 = (const u16*)src;
    const u16* d16 = (const u16*)dst;
    bad = 0;
    for (int i = 0; i < 33; ++i)
        bad += d16[i] != s16[i];
    vl_check_eq("halfword copy: wrong halfwords", (u32)bad, 0);
    vl_check_eq("halfword copy stops at its count", d16[33], 0xCCCC);

    fillSource();
    start(2, src, dst, DMA_ENABLE | DMA_32BIT | DMA_SRC_FIXED | 16);
    waitDone(2);
    bad = 0;
    for (int i = 0; i < 16; ++i)
        bad += dst[i] != src[0];
    vl_check_eq("fixed-source fill: wrong words", (u32)bad, 0);

    fillSource();
    /* Starts at the highest word because the address steps down after each one, ending at dst[0]. */
    start(3, src, &dst[3], DMA_ENABLE | DMA_32BIT | DMA_DST_DEC | 4);
    waitDone(3);
    vl_check(dst[3] == src[0] && dst[2] == src[1] && dst[1] == src[2] && dst[0] == src[3],
             "decrementing destination reverses the words");

    fillSource();
    start(0, &src[3], dst, DMA_ENABLE | DMA_32BIT | DMA_SRC_DEC | 4);
    waitDone(0);
    vl_check(dst[0] == src[3] && dst[3] == src[0], "decrementing source");

    /* End-of-transfer interrupt flag, IME off. */
    REG32(REG_IF) = IRQ_DMA0 << 1;
    fillSource();
    /* IF records the request even with IME off, so the flag can be polled without a handler. */
    start(1, src, dst, DMA_ENABLE | DMA_IRQ | DMA_32BIT | 8);
    waitDone(1);
    vl_check_eq("DMA 1 end sets IF bit 9", REG32(REG_IF) & (IRQ_DMA0 << 1), IRQ_DMA0 << 1);
    REG32(REG_IF) = IRQ_DMA0 << 1;

    /* Vertical-blank start: nothing moves until line 192. */
    fillSource();
    vl_wait_vcount(10);
    start(2, src, dst, DMA_ENABLE | DMA_START_VBLANK | DMA_32BIT | 8);
    vl_check_eq("VBlank DMA waits for the blank", dst[0], 0xCCCCCCCCu);
    vl_check_eq("VBlank DMA stays enabled until then", REG32(DMA_CNT(2)) & DMA_ENABLE, DMA_ENABLE);
    /* One line past the start of the blank gives the eight words time to arrive. */
    vl_wait_vcount(193);
    vl_check_eq("VBlank DMA copied at line 192", dst[7], src[7]);
    vl_check_eq("VBlank DMA without repeat ends", REG32(DMA_CNT(2)) & DMA_ENABLE, 0);
    return 0;
}
