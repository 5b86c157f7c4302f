#include "utils/aligned_alloc.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "utils/kept_to_end.h"

namespace {
std::mutex registryLock;
// aligned -> raw. Made on first use, after statics that release blocks when they are ended at
// exit; so it is never ended itself.
std::unordered_map<void*, void*>& Registry() {
    static KeptToTheEnd<std::unordered_map<void*, void*>> registry;
    return registry.value;
}

void* AllocAlignedImpl(size_t count, size_t alignment) {
    if (count > SIZE_MAX - alignment) return nullptr;
    void* raw = std::malloc(count + alignment);
    if (!raw) return nullptr;
    // Always advance: the raw pointer stays strictly below the block, as the release expects.
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + alignment) & ~(uintptr_t)(alignment - 1);
    void* block = reinterpret_cast<void*>(aligned);
    try {
        std::lock_guard<std::mutex> guard(registryLock);
        Registry()[block] = raw;
    } catch (...) {
        std::free(raw);
        return nullptr;
    }
    return block;
}
} // namespace

void* AllocAligned64(size_t count) {
    return AllocAlignedImpl(count, 64);
}
void* AllocAlignedPage(size_t count) {
    return AllocAlignedImpl(count, 4096);
}

void* AllocAligned64OrThrow(size_t count) {
    void* block = AllocAligned64(count);
    if (!block) throw std::bad_alloc();
    return block;
}

void FreeAligned(void* block) {
    if (!block) return;
    void* raw = nullptr;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        auto it = Registry().find(block);
        if (it == Registry().end()) return;
        raw = it->second;
        Registry().erase(it);
    }
    std::free(raw);
}

size_t AlignedAlloc_LiveBlockCount() {
    std::lock_guard<std::mutex> guard(registryLock);
    return Registry().size();
}
