#pragma once
// Aligned blocks for the large buffers of the renderers and filters. Every block is recorded in
// one registry (aligned address -> raw block) and released with FreeAligned.
#include <cstddef>

// count bytes aligned to 64; null when the host allocator fails.
void* AllocAligned64(size_t count);
// count bytes aligned to 4096; null when the host allocator fails.
void* AllocAlignedPage(size_t count);
// As AllocAligned64, but throws std::bad_alloc on failure.
void* AllocAligned64OrThrow(size_t count);
// Releases a block of the allocators above; null and unknown pointers are ignored.
void FreeAligned(void* block);
// Number of live blocks in the registry.
size_t AlignedAlloc_LiveBlockCount();
