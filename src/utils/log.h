#pragma once
// The channel logger and the plain formatted print to standard output.
#include <atomic>
#include <cstdarg>
#include "types.h"

enum : int {
    LOG_CHANNEL_COUNT = 64,
    LOG_CHANNEL_CORE = 10, // start-up, BIOS and ROM messages, undefined-instruction traps
};

// Channel flags: which prefixes go in front of a message.
enum : u32 {
    LOG_FLAG_LINE = 1u << 0, // "line:"
    LOG_FLAG_FILE = 1u << 1, // "file:"
};

enum : int { LOG_BUFFER_SIZE = 1024 };

// Receives one finished message (NUL-terminated, at most LOG_BUFFER_SIZE - 1 characters).
using LogOutputFn = void (*)(int channel, const char* text);

// Formats into a 1024-character buffer (truncated, never overrun), prefixed by "file:" and "line:"
// as the channel's flags ask and a blank when any flag is set, and hands it to the channel's output
// (standard output unless replaced). Never fails towards the caller; a channel number outside
// 0..LOG_CHANNEL_COUNT-1 goes to standard output without prefixes.
void Log_Message(int channel, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void Log_MessageV(int channel, const char* file, int line, const char* format, va_list args);

// printf-style print to standard output.
void Log_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sees every message any channel or Log_Print emits, after its output (a log window); null: none.
// It runs on the logging thread, so it must be quick and must not log.
using LogSinkFn = void (*)(const char* text);
void Log_SetSink(LogSinkFn sink);

// null restores the standard-output default.
void Log_SetChannelOutput(int channel, LogOutputFn output);
void Log_SetChannelFlags(int channel, u32 flags);
u32 Log_GetChannelFlags(int channel);

// Channel 10 with this source file and line.
#define VL_LOG(...) Log_Message(LOG_CHANNEL_CORE, __FILE__, __LINE__, __VA_ARGS__)

// One place in the code that warns, and how often it did.
struct LogRepeatSite {
    std::atomic<u64> count{0};
    u64 reported = 0; // counts already summed up by Log_FlushRepeats
    char text[LOG_BUFFER_SIZE] = {};
    LogRepeatSite* next = nullptr;
};

// A warning that a guest can repeat without end (a DMA in a loop): printed through channel 10 the
// first time with that occurrence's text; later ones are only counted, without formatting.
void Log_Warning(LogRepeatSite& site, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Prints, for every warning that came again since the last call, its first text and how many
// times more it came. Runs at exit too.
void Log_FlushRepeats();

#define VL_WARN_REPEATED(...)                                                                                \
    do {                                                                                                     \
        static LogRepeatSite vlRepeatSite;                                                                   \
        Log_Warning(vlRepeatSite, __FILE__, __LINE__, __VA_ARGS__);                                          \
    } while (0)
