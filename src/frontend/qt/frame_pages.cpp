#include "frontend/qt/frame_pages.h"

#include <cstring>

void FramePages::Publish(const void* src, u32 width, u32 height, u32 pixelBytes, bool rgba8888, int upperEngine) {
    Page& p = pages[writing];
    const size_t bytes = (size_t)width * height * 2 * pixelBytes;
    if (p.pixels.size() != bytes) p.pixels.resize(bytes); // only when the frame size changes
    std::memcpy(p.pixels.data(), src, bytes);
    p.width = width;
    p.height = height;
    p.pixelBytes = pixelBytes;
    p.rgba8888 = rgba8888;
    p.upperEngine = upperEngine;
    std::lock_guard<std::mutex> hold(lock);
    p.serial = serial.load(std::memory_order_relaxed) + 1;
    latest = writing;
    for (int i = 0; i < 3; i++)
        if (i != latest && i != reading) {
            writing = i;
            break;
        }
    serial.store(p.serial, std::memory_order_release);
}

const FramePages::Page* FramePages::Acquire() {
    std::lock_guard<std::mutex> hold(lock);
    if (latest < 0) return nullptr;
    reading = latest;
    // The writer must not pick the page now being read.
    if (writing == reading)
        for (int i = 0; i < 3; i++)
            if (i != reading) {
                writing = i;
                break;
            }
    return &pages[reading];
}
