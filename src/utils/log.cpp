#include "utils/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {
struct LogChannel {
    u32 flags = 0;
    LogOutputFn output = nullptr;
};

LogChannel channels[LOG_CHANNEL_COUNT];
// Guards the channel table: renderer worker threads log too.
std::mutex channelLock;

void StdoutOutput(int, const char* text) {
    std::fputs(text, stdout);
}

bool ValidChannel(int channel) {
    return channel >= 0 && channel < LOG_CHANNEL_COUNT;
}
} // namespace

void Log_MessageV(int channel, const char* file, int line, const char* format, va_list args) {
    u32 flags = 0;
    LogOutputFn output = StdoutOutput;
    if (ValidChannel(channel)) {
        std::lock_guard<std::mutex> guard(channelLock);
        flags = channels[channel].flags;
        if (channels[channel].output) output = channels[channel].output;
    }

    char buffer[LOG_BUFFER_SIZE];
    size_t used = 0;
    // snprintf reports the length it wanted; only what fitted counts.
    auto advance = [&](int n) {
        if (n > 0) used = std::min(used + static_cast<size_t>(n), sizeof(buffer) - 1);
    };
    buffer[0] = '\0';
    if (flags & LOG_FLAG_FILE)
        advance(std::snprintf(buffer + used, sizeof(buffer) - used, "%s:", file ? file : ""));
    if (flags & LOG_FLAG_LINE) advance(std::snprintf(buffer + used, sizeof(buffer) - used, "%d:", line));
    if ((flags & (LOG_FLAG_FILE | LOG_FLAG_LINE)) && used < sizeof(buffer) - 1) {
        buffer[used++] = ' ';
        buffer[used] = '\0';
    }
    if (format && used < sizeof(buffer) - 1)
        std::vsnprintf(buffer + used, sizeof(buffer) - used, format, args);
    buffer[sizeof(buffer) - 1] = '\0';
    output(channel, buffer);
}

void Log_Message(int channel, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Log_MessageV(channel, file, line, format, args);
    va_end(args);
}

void Log_Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

void Log_SetChannelOutput(int channel, LogOutputFn output) {
    if (!ValidChannel(channel)) return;
    std::lock_guard<std::mutex> guard(channelLock);
    channels[channel].output = output;
}

void Log_SetChannelFlags(int channel, u32 flags) {
    if (!ValidChannel(channel)) return;
    std::lock_guard<std::mutex> guard(channelLock);
    channels[channel].flags = flags;
}

u32 Log_GetChannelFlags(int channel) {
    if (!ValidChannel(channel)) return 0;
    std::lock_guard<std::mutex> guard(channelLock);
    return channels[channel].flags;
}
