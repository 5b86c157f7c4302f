/*
 * Tests the ring that takes log text from a writer and hands it to a reader, as a sink of the log
 * functions and on its own. A push never waits for the reader: when the ring is full the oldest
 * messages go, and their number is reported through Pop and through TakeDropped. Most tests push
 * numbered lines, so a gap, a swap or a wrong loss count can be read from the numbers that come
 * out. The global allocation functions are replaced here, to count what a push allocates.
 */
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "utils/log.h"
#include "utils/log_ring.h"

// Allocations made by this thread, to see that a push allocates nothing.
namespace {
// One counter per thread, so allocations made by other threads cannot disturb the comparison
// around the pushes.
thread_local u64 allocations = 0;
}
// This replaces the allocation function for the whole program, not just for these tests. A request
// for zero bytes asks malloc for one, since malloc(0) may return null and operator new must return
// a usable pointer or throw.
void* operator new(size_t n) {
    allocations++;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The memory came from malloc, so both forms of delete must give it back with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

// The sink is a plain function without a context argument, so the ring is reached through this
// pointer. It must be set before ToRing is installed.
LogRing* ringUnderTest = nullptr;
void ToRing(const char* text) {
    ringUnderTest->Push(text);
}

// Empties the ring, oldest message first. The line buffer is used again for each Pop, so the text
// is copied out before the next one.
std::vector<std::string> Drain(LogRing& ring) {
    std::vector<std::string> out;
    char line[LOG_BUFFER_SIZE];
    while (ring.Pop(line))
        out.push_back(line);
    return out;
}

TEST(LogRingTest, TheSinkSeesEveryChannelAndPrintInOrder) {
    static LogRing ring;
    ringUnderTest = &ring;
    Log_SetSink(ToRing);
    Log_Message(21, "f.cpp", 3, "first %d\n", 1);
    Log_Print("second %s\n", "two");
    Log_Message(-5, nullptr, 0, "third\n"); // a channel out of range still goes out
    // Removing the sink must take effect at once: the next print must not reach the ring.
    Log_SetSink(nullptr);
    Log_Print("not seen\n");
    EXPECT_EQ(Drain(ring), (std::vector<std::string>{"first 1\n", "second two\n", "third\n"}));
}

TEST(LogRingTest, ABurstLargerThanTheRingKeepsTheNewestAndNeverWaits) {
    static LogRing ring;
    const u32 total = LogRing::SLOTS * 10;
    // Nobody reads while the burst runs: the writer must still finish.
    std::thread writer([&] {
        char text[32];
        for (u32 i = 0; i < total; i++) {
            std::snprintf(text, sizeof(text), "%u", i);
            ring.Push(text);
        }
    });
    // Reading starts only after the writer has ended, which proves that it did not need a reader
    // to make room.
    writer.join();
    const std::vector<std::string> got = Drain(ring);
    ASSERT_EQ(got.size(), LogRing::SLOTS);
    // Only the last SLOTS numbers survive, so the first one out is total - SLOTS.
    for (u32 i = 0; i < LogRing::SLOTS; i++)
        EXPECT_EQ(got[i], std::to_string(total - LogRing::SLOTS + i));
    EXPECT_EQ(ring.TakeDropped(), total - LogRing::SLOTS);
    // Taking the count also resets it, so a second call finds nothing.
    EXPECT_EQ(ring.TakeDropped(), 0u);
}

TEST(LogRingTest, AReaderBesideTheWriterSeesLinesInOrderAndLosesNoneUncounted) {
    static LogRing ring;
    const u32 total = 200000;
    std::thread writer([&] {
        char text[32];
        for (u32 i = 0; i < total; i++) {
            std::snprintf(text, sizeof(text), "%u", i);
            ring.Push(text);
        }
    });
    u64 seen = 0;
    long last = -1;
    bool ordered = true;
    char line[LOG_BUFFER_SIZE];
    // The loop ends at the last number, which nothing pushed later can displace. An empty ring
    // just means the writer is behind, so it tries again.
    while (last != (long)total - 1) {
        if (!ring.Pop(line)) continue;
        const long n = std::strtol(line, nullptr, 10);
        // Gaps are allowed because the reader may fall behind, but numbers must rise strictly: no
        // repeats and no steps back.
        ordered = ordered && n > last;
        last = n;
        seen++;
    }
    writer.join();
    EXPECT_TRUE(ordered);
    // Every message was either seen or counted as dropped. The writer has been joined, so the
    // count is final.
    EXPECT_EQ(seen + ring.TakeDropped(), total);
}

TEST(LogRingTest, APushAllocatesNothingAndCutsALongText) {
    static LogRing ring;
    const std::string longText(3000, 'x');
    // The long string is built before the count is read, so its own allocation is not held against
    // the pushes.
    const u64 before = allocations;
    for (int i = 0; i < 1000; i++)
        ring.Push(longText.c_str());
    EXPECT_EQ(allocations, before);
    char line[LOG_BUFFER_SIZE];
    ASSERT_TRUE(ring.Pop(line));
    // One byte of the buffer is kept for the terminator, so LOG_BUFFER_SIZE - 1 characters remain
    // of the 3000.
    EXPECT_EQ(std::string(line), std::string(LOG_BUFFER_SIZE - 1, 'x'));
}

} // namespace

namespace {

// Every message taken, each with the count lost just before it.
std::vector<std::pair<std::string, u64>> DrainWithLoss(LogRing& ring) {
    std::vector<std::pair<std::string, u64>> out;
    char line[LOG_BUFFER_SIZE];
    u64 lost = 0;
    while (ring.Pop(line, lost))
        out.emplace_back(line, lost);
    return out;
}

// Pushes the numbers from `from` up to but not including `to`, so consecutive calls can share a
// bound without repeating a line.
void PushNumbers(LogRing& ring, u32 from, u32 to) {
    char text[32];
    for (u32 i = from; i < to; i++) {
        std::snprintf(text, sizeof(text), "%u\n", i);
        ring.Push(text);
    }
}

TEST(LogRingTest, AsLargeAsTheWindowItKeepsAFramesBurstWhole) {
    // A frame's 300 lines, then the window's own 20,000, between two takes.
    for (const u32 burst : {300u, 20000u}) {
        // A new ring for each burst, so neither contents nor loss counts carry over from the one
        // before.
        LogRing ring;
        ring.SetCapacity(20000);
        PushNumbers(ring, 0, burst);
        const auto got = DrainWithLoss(ring);
        ASSERT_EQ(got.size(), burst);
        for (u32 i = 0; i < burst; i++) {
            EXPECT_EQ(got[i].first, std::to_string(i) + "\n");
            EXPECT_EQ(got[i].second, 0u);
        }
        EXPECT_EQ(ring.TakeDropped(), 0u);
    }
    // Closed, the ring keeps its SLOTS as before.
    LogRing closed;
    PushNumbers(closed, 0, 300);
    EXPECT_EQ(Drain(closed).size(), LogRing::SLOTS);
}

TEST(LogRingTest, TheLossIsToldAtTheMessageAfterTheLostOnes) {
    struct Case {
        const char* what;
        u32 capacity, firstBurst, taken, secondBurst;
    };
    // In the second case 60 of the first 100 lines are still waiting when SLOTS + 10 more arrive,
    // so 70 are lost. In the third, 19,993 are waiting and 100 more arrive, so 93 are lost.
    const Case cases[] = {
        {"nothing taken, one burst too many", LogRing::SLOTS, LogRing::SLOTS + 45, 0, 0},
        {"some taken, then a burst beyond the ring", LogRing::SLOTS, 100, 40, LogRing::SLOTS + 10},
        {"the window's size, a burst beyond it", 20000, 20000, 7, 100},
    };
    for (const Case& c : cases) {
        LogRing ring;
        ring.SetCapacity(c.capacity);
        PushNumbers(ring, 0, c.firstBurst);
        char line[LOG_BUFFER_SIZE];
        u64 lost = 0;
        std::vector<std::pair<std::string, u64>> got;
        for (u32 i = 0; i < c.taken && ring.Pop(line, lost); i++)
            got.emplace_back(line, lost);
        PushNumbers(ring, c.firstBurst, c.firstBurst + c.secondBurst);
        for (const auto& g : DrainWithLoss(ring))
            got.push_back(g);
        const u32 total = c.firstBurst + c.secondBurst;
        // The newest `capacity` of those not taken are kept, the rest lost just before them.
        const u32 lostCount = total - c.taken - c.capacity;
        ASSERT_EQ(got.size(), c.taken + c.capacity) << c.what;
        for (u32 i = 0; i < got.size(); i++) {
            // Messages popped before the second burst keep their own index; those after it are
            // shifted by the lost block. In the third case the eighth message out, index 7, is
            // therefore number 100.
            const u32 number = i < c.taken ? i : i + lostCount;
            EXPECT_EQ(got[i].first, std::to_string(number) + "\n") << c.what;
            EXPECT_EQ(got[i].second, i == c.taken ? lostCount : 0u) << c.what << ", message " << number;
        }
        // The loss reported through Pop does not use up this count; both tell the same total
        // independently.
        EXPECT_EQ(ring.TakeDropped(), lostCount) << c.what;
    }
}

TEST(LogRingTest, LongMessagesAreKeptAsFarAsTheStoreGoesAndTheLossTold) {
    LogRing ring;
    ring.SetCapacity(20000);
    const std::string longText(LOG_BUFFER_SIZE - 1, 'x');
    const u32 total = 20000;
    // The number goes in front of a text that already fills the buffer, so each message is cut yet
    // can still be told from the others.
    for (u32 i = 0; i < total; i++)
        ring.Push((std::to_string(i) + longText).c_str());
    const auto got = DrainWithLoss(ring);
    ASSERT_FALSE(got.empty());
    // As many as 256 bytes a message allow (each stored with its length), the newest, the loss
    // told before the first of them.
    EXPECT_GE(got.size(), 20000 * LogRing::BYTES_PER_MESSAGE / (LOG_BUFFER_SIZE + 1));
    // All the lost messages came before the first one kept, so that one carries the entire count.
    EXPECT_EQ(got.front().second, total - got.size());
    EXPECT_EQ(got.back().first, (std::to_string(total - 1) + longText).substr(0, LOG_BUFFER_SIZE - 1));
}

TEST(LogRingTest, ANewSizeKeepsTheNewestAndTellsTheLoss) {
    LogRing ring;
    ring.SetCapacity(20000);
    PushNumbers(ring, 0, 1000);
    // The window closes: back to SLOTS.
    ring.SetCapacity(0);
    auto got = DrainWithLoss(ring);
    ASSERT_EQ(got.size(), LogRing::SLOTS);
    // Shrinking drops the oldest like an overflow does, and the loss is told the same way: the
    // first line kept is number 1000 - SLOTS, with as many lost before it.
    EXPECT_EQ(got.front(),
              std::make_pair(std::to_string(1000 - LogRing::SLOTS) + "\n", (u64)(1000 - LogRing::SLOTS)));
    EXPECT_EQ(got.back().first, "999\n");
    // Opened again: what it holds stays, in order, across the store's end.
    PushNumbers(ring, 1000, 1000 + LogRing::SLOTS + 7);
    ring.SetCapacity(20000);
    got = DrainWithLoss(ring);
    ASSERT_EQ(got.size(), LogRing::SLOTS);
    // SLOTS + 7 lines went into an empty ring of SLOTS, so 1000 to 1006 are gone and 1007 comes
    // first with a loss of 7. Growing the ring afterwards must keep both the order and that
    // pending count.
    EXPECT_EQ(got.front(), std::make_pair(std::string("1007\n"), (u64)7));
    EXPECT_EQ(got.back().first, std::to_string(1000 + LogRing::SLOTS + 6) + "\n");
}

} // namespace
