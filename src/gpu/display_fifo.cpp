/*
 * Keeps a ring of 0x6000 words in one global struct: pushes and bus writes store at the tail,
 * reads take from the head, and both wrap to 0 at the end. Head and tail are never compared, so
 * reading past the written words returns whatever the ring still holds, zeros after a clear.
 */
#include "gpu/display_fifo.h"

#include <cstring>

DispFifo dispFifo;

void DispFifo_Clear() {
    std::memset(&dispFifo, 0, sizeof(dispFifo));
}

void DispFifo_Push(u32 word) {
    dispFifo.data[dispFifo.tail] = word;
    dispFifo.tail = dispFifo.tail + 1 >= DISPFIFO_WORDS ? 0 : dispFifo.tail + 1;
}

void DispFifo_WriteLane(int width, u32 address, u32 value) {
    u32& word = dispFifo.data[dispFifo.tail];
    if (width == 32) {
        DispFifo_Push(value);
        return;
    }
    // A narrow write merges into the tail word in place: a halfword at 0x06A gives shift 16 and
    // mask 0xFFFF0000.
    const u32 shift = 8 * (address & (width == 16 ? 2 : 3));
    const u32 mask = (width == 16 ? 0xFFFFu : 0xFFu) << shift;
    word = (word & ~mask) | ((value << shift) & mask);
    const bool last = width == 16 ? (address & 2) != 0 : (address & 3) == 3;
    if (last) dispFifo.tail = dispFifo.tail + 1 >= DISPFIFO_WORDS ? 0 : dispFifo.tail + 1;
}

void DispFifoRecvLine(u32* out) {
    constexpr u32 LINE_WORDS = 128;
    u32 head = dispFifo.head;
    // The block copy needs 128 words before the end: head 0x5F80 just fits and wraps to 0.
    if (head <= DISPFIFO_WORDS - LINE_WORDS && (head & 15) == 0) {
        std::memcpy(out, &dispFifo.data[head], LINE_WORDS * 4);
        head += LINE_WORDS;
        if (head > DISPFIFO_WORDS - 1) head -= DISPFIFO_WORDS;
    } else {
        for (u32 i = 0; i < LINE_WORDS; i++) {
            out[i] = dispFifo.data[head];
            head = head + 1 > DISPFIFO_WORDS - 1 ? 0 : head + 1;
        }
    }
    dispFifo.head = head;
}

u32 DispFifo_ReceiveWord() {
    const u32 v = dispFifo.data[dispFifo.head];
    dispFifo.head = dispFifo.head + 1 > DISPFIFO_WORDS - 1 ? 0 : dispFifo.head + 1;
    return v;
}

void DispFifo_ValidateLoaded() {
    dispFifo.head %= DISPFIFO_WORDS;
    dispFifo.tail %= DISPFIFO_WORDS;
}
