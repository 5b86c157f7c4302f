#pragma once
// The program's latest log messages for a window that shows them: filled by whatever thread logs,
// emptied by the window's thread. Its store is made beforehand (again only when the window asks
// for another size); a message is copied in under a lock held only for that copy, and a burst
// larger than the ring overwrites the oldest messages rather than waiting for the reader.
#include <memory>
#include <mutex>
#include "types.h"
#include "utils/log.h"

class LogRing {
  public:
    // Messages kept between two takes unless SetCapacity asks for more.
    static constexpr u32 SLOTS = 256;
    // The store a message may count on once more than SLOTS are kept: a longer run of messages
    // than fits is cut from its oldest end, as when their number is reached.
    static constexpr size_t BYTES_PER_MESSAGE = 256;

    LogRing();

    // text is cut to LOG_BUFFER_SIZE - 1 characters.
    void Push(const char* text);
    // The oldest message not yet taken into out; false when there is none. lostBefore: the
    // messages overwritten just before this one (between it and the one taken before it).
    bool Pop(char (&out)[LOG_BUFFER_SIZE], u64& lostBefore);
    bool Pop(char (&out)[LOG_BUFFER_SIZE]);
    // Messages overwritten before they were taken, since the last call.
    u64 TakeDropped();
    // Keeps up to `messages` from now on (never fewer than SLOTS), the newest of those held now
    // among them. Allocates: called by the window's thread, never by a writer.
    void SetCapacity(u32 messages);

  private:
    void DropOldest();
    void CopyOut(u64 at, char* to, size_t n) const;
    u16 LengthAt(u64 at) const;

    std::mutex lock;
    u64 head = 0, tail = 0;          // messages pushed and taken, ever
    u64 byteHead = 0, byteTail = 0;  // the store's bytes written and freed, ever
    u64 dropped = 0, lostAtTail = 0; // since the last TakeDropped; just before the oldest held
    u32 capacity = SLOTS;
    size_t storeSize = 0;
    // Each message as its length (2 bytes) and its text, wrapping round the end.
    std::unique_ptr<char[]> store;
};
