#pragma once
// The program's latest log messages for a window that shows them: filled by whatever thread logs,
// emptied by the window's thread. Its slots are made once; a message is copied in under a lock
// held only for that copy, and a burst larger than the ring overwrites the oldest messages
// rather than waiting for the reader.
#include <mutex>
#include "types.h"
#include "utils/log.h"

class LogRing {
  public:
    static constexpr u32 SLOTS = 256;

    // text is cut to LOG_BUFFER_SIZE - 1 characters.
    void Push(const char* text);
    // The oldest message not yet taken into out; false when there is none.
    bool Pop(char (&out)[LOG_BUFFER_SIZE]);
    // Messages overwritten before they were taken, since the last call.
    u64 TakeDropped();

  private:
    std::mutex lock;
    u64 head = 0, tail = 0; // messages pushed and taken, ever
    u64 dropped = 0;
    char texts[SLOTS][LOG_BUFFER_SIZE] = {};
};
