/*
 * Keeps recent log messages in a circular byte store, dropping the oldest when either the message
 * limit or the bytes run out. Each message is a two-byte length followed by its text without a
 * NUL. Byte positions run on without wrapping and are reduced modulo the store size on access, so
 * head minus tail is the amount held. The public operations take the lock; the private-style
 * helpers CopyOut, LengthAt and DropOldest rely on the caller holding it.
 */
#include "utils/log_ring.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t HEADER = 2;

size_t StoreFor(u32 messages) {
    // Never less than SLOTS messages of the longest kind, as the ring always held.
    return std::max((size_t)messages * LogRing::BYTES_PER_MESSAGE,
                    (size_t)LogRing::SLOTS * (LOG_BUFFER_SIZE + HEADER));
}

// n bytes from `from` into the ring `to` of `size` bytes at position at (wrapping).
void CopyIn(char* to, size_t size, u64 at, const char* from, size_t n) {
    // With size 100, position 195 and 10 bytes, start is 95: five bytes go to the end and five to
    // the front. n must not exceed size.
    const size_t start = at % size, first = std::min(n, size - start);
    std::memcpy(to + start, from, first);
    std::memcpy(to, from + first, n - first);
}
} // namespace

LogRing::LogRing() : storeSize(StoreFor(SLOTS)), store(new char[storeSize]) {}

void LogRing::CopyOut(u64 at, char* to, size_t n) const {
    const size_t start = at % storeSize, first = std::min(n, storeSize - start);
    std::memcpy(to, store.get() + start, first);
    std::memcpy(to + first, store.get(), n - first);
}

u16 LogRing::LengthAt(u64 at) const {
    unsigned char b[HEADER];
    CopyOut(at, (char*)b, HEADER);
    // Low byte first, as Push writes it: 0x2C and 0x01 give 300.
    return (u16)(b[0] | b[1] << 8);
}

// Needs at least one message in the ring. The loss is counted twice because TakeDropped and Pop
// each report and reset their own counter.
void LogRing::DropOldest() {
    byteTail += HEADER + LengthAt(byteTail);
    tail++;
    dropped++;
    lostAtTail++;
}

void LogRing::Push(const char* text) {
    if (!text) return;
    // Longer text is cut to 1023 characters, which leaves Pop room for the NUL.
    const size_t n = strnlen(text, LOG_BUFFER_SIZE - 1);
    const unsigned char length[HEADER] = {(unsigned char)(n & 0xFF), (unsigned char)(n >> 8)};
    std::lock_guard<std::mutex> guard(lock);
    // One long message may push out several short ones. The loop ends because StoreFor makes room
    // for the longest message in an emptied ring.
    while (head - tail == capacity || storeSize - (byteHead - byteTail) < HEADER + n)
        DropOldest();
    CopyIn(store.get(), storeSize, byteHead, (const char*)length, HEADER);
    CopyIn(store.get(), storeSize, byteHead + HEADER, text, n);
    byteHead += HEADER + n;
    head++;
}

bool LogRing::Pop(char (&out)[LOG_BUFFER_SIZE], u64& lostBefore) {
    std::lock_guard<std::mutex> guard(lock);
    // On an empty ring both out and lostBefore stay unchanged.
    if (tail == head) return false;
    const u16 n = LengthAt(byteTail);
    CopyOut(byteTail + HEADER, out, n);
    out[n] = '\0';
    byteTail += HEADER + n;
    tail++;
    lostBefore = lostAtTail;
    lostAtTail = 0;
    return true;
}

bool LogRing::Pop(char (&out)[LOG_BUFFER_SIZE]) {
    u64 lost = 0;
    return Pop(out, lost);
}

u64 LogRing::TakeDropped() {
    std::lock_guard<std::mutex> guard(lock);
    const u64 n = dropped;
    dropped = 0;
    return n;
}

void LogRing::SetCapacity(u32 messages) {
    messages = std::max(messages, SLOTS);
    const size_t size = StoreFor(messages);
    // Made before the lock is taken, freed after it is let go: a writer waits only for the copy.
    std::unique_ptr<char[]> made(new char[size]);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (messages == capacity && size == storeSize) return;
        // The oldest go first when the new store is smaller.
        while (head - tail > messages || byteHead - byteTail > size)
            DropOldest();
        const size_t held = (size_t)(byteHead - byteTail);
        // Each piece ends at the old store's wrap point, and CopyIn splits it again at the new
        // one's. Bytes keep their running position, so byteHead and byteTail stay valid with the
        // new size.
        for (size_t done = 0; done < held;) {
            const size_t start = (byteTail + done) % storeSize, n = std::min(held - done, storeSize - start);
            CopyIn(made.get(), size, byteTail + done, store.get() + start, n);
            done += n;
        }
        store.swap(made);
        storeSize = size;
        capacity = messages;
    }
}
