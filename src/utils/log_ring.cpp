#include "utils/log_ring.h"

#include <cstring>

void LogRing::Push(const char* text) {
    if (!text) return;
    const size_t n = strnlen(text, LOG_BUFFER_SIZE - 1);
    std::lock_guard<std::mutex> guard(lock);
    if (head - tail == SLOTS) {
        tail++;
        dropped++;
    }
    char* slot = texts[head % SLOTS];
    std::memcpy(slot, text, n);
    slot[n] = '\0';
    head++;
}

bool LogRing::Pop(char (&out)[LOG_BUFFER_SIZE]) {
    std::lock_guard<std::mutex> guard(lock);
    if (tail == head) return false;
    std::memcpy(out, texts[tail % SLOTS], LOG_BUFFER_SIZE);
    tail++;
    return true;
}

u64 LogRing::TakeDropped() {
    std::lock_guard<std::mutex> guard(lock);
    const u64 n = dropped;
    dropped = 0;
    return n;
}
