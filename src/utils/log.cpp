/*
 * Formats log messages, sends them to a channel's output or standard output, and then shows them
 * to an optional sink. A channel message takes its output and flags from the table under a lock,
 * is formatted into a stack buffer and emitted after that lock is released. Repeated warnings are
 * printed once and then just counted per site; the sites form a linked list that Log_FlushRepeats
 * walks to print what was added since the last summary.
 */
#include "utils/log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
struct LogChannel {
    u32 flags = 0;
    LogOutputFn output = nullptr;
};

// A channel nobody has set up has no flags and a null output, which OutputOf turns into
// StdoutOutput.
LogChannel channels[LOG_CHANNEL_COUNT];
// Guards the channel table: renderer worker threads log too.
std::mutex channelLock;

void StdoutOutput(int, const char* text) {
    std::fputs(text, stdout);
}

bool ValidChannel(int channel) {
    return channel >= 0 && channel < LOG_CHANNEL_COUNT;
}

// Copies the entry out under the lock, so the output function itself runs without channelLock and
// may change channel settings.
LogOutputFn OutputOf(int channel, u32& flags) {
    flags = 0;
    LogOutputFn output = StdoutOutput;
    if (ValidChannel(channel)) {
        std::lock_guard<std::mutex> guard(channelLock);
        flags = channels[channel].flags;
        if (channels[channel].output) output = channels[channel].output;
    }
    return output;
}

void Format(char (&buffer)[LOG_BUFFER_SIZE], u32 flags, const char* file, int line, const char* format,
            va_list args) {
    size_t used = 0;
    // snprintf reports the length it wanted; only what fitted counts.
    auto advance = [&](int n) {
        // If a long file name wants 1500 characters, used stops at 1023, the place of the NUL, and
        // the later steps find no room. A negative result, an error, leaves used as it was.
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
}

std::atomic<LogSinkFn> sink{nullptr};

void Emit(LogOutputFn output, int channel, const char* text) {
    output(channel, text);
    if (const LogSinkFn s = sink.load(std::memory_order_acquire)) s(text);
}

// Sites that warned, in the order of their first warning.
std::mutex repeatLock;
LogRepeatSite* repeatSites = nullptr;
// Points at the pointer the next site is to be stored in: the list head at first, then the last
// site's next. Appending thus needs no special case for an empty list.
LogRepeatSite** repeatTail = &repeatSites;
} // namespace

void Log_MessageV(int channel, const char* file, int line, const char* format, va_list args) {
    u32 flags = 0;
    const LogOutputFn output = OutputOf(channel, flags);
    char buffer[LOG_BUFFER_SIZE];
    Format(buffer, flags, file, line, format, args);
    Emit(output, channel, buffer);
}

void Log_Warning(LogRepeatSite& site, const char* file, int line, const char* format, ...) {
    // fetch_add returns the count before this call, so exactly one thread sees 0 and goes on. That
    // is why a site is filled in and linked once, even when several threads warn together.
    if (site.count.fetch_add(1, std::memory_order_relaxed) != 0) return;
    u32 flags = 0;
    const LogOutputFn output = OutputOf(LOG_CHANNEL_CORE, flags);
    char buffer[LOG_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    Format(buffer, flags, file, line, format, args);
    va_end(args);
    {
        std::lock_guard<std::mutex> guard(repeatLock);
        std::memcpy(site.text, buffer, sizeof(buffer));
        site.reported = 1;
        // Sites are not unlinked, so the list is empty just once and the exit handler is
        // registered a single time. A linked site must therefore live until the process ends, as
        // the static in VL_WARN_REPEATED does.
        if (!repeatSites) std::atexit(Log_FlushRepeats);
        *repeatTail = &site;
        repeatTail = &site.next;
    }
    Emit(output, LOG_CHANNEL_CORE, buffer);
}

void Log_FlushRepeats() {
    u32 flags = 0;
    const LogOutputFn output = OutputOf(LOG_CHANNEL_CORE, flags);
    std::lock_guard<std::mutex> guard(repeatLock);
    for (LogRepeatSite* s = repeatSites; s; s = s->next) {
        const u64 count = s->count.load(std::memory_order_relaxed);
        // A warning that came once has count 1 and reported 1, and is skipped.
        if (count <= s->reported) continue;
        // Trailing line ends are cut so that the count lands on the same line as the text.
        size_t n = std::strlen(s->text);
        while (n > 0 && (s->text[n - 1] == '\n' || s->text[n - 1] == '\r'))
            n--;
        n = std::min<size_t>(n, LOG_BUFFER_SIZE - 64); // room for the count and the newline
        char line[LOG_BUFFER_SIZE];
        // With 5 occurrences and 1 already reported the line says "came 4 more times"; storing 5
        // in reported keeps the next flush silent until the warning comes again.
        const u64 more = count - s->reported;
        std::snprintf(line, sizeof(line), "%.*s (came %llu more time%s)\n", (int)n, s->text,
                      (unsigned long long)more, more == 1 ? "" : "s");
        s->reported = count;
        Emit(output, LOG_CHANNEL_CORE, line);
    }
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
    const LogSinkFn s = sink.load(std::memory_order_acquire);
    if (s) {
        va_list copy;
        // A va_list cannot be read twice, and the text is formatted once for the sink and once for
        // standard output. Only the sink's text is cut to the buffer; standard output gets it
        // whole.
        va_copy(copy, args);
        char buffer[LOG_BUFFER_SIZE];
        std::vsnprintf(buffer, sizeof(buffer), format, copy);
        va_end(copy);
        std::vprintf(format, args);
        s(buffer);
    } else {
        std::vprintf(format, args);
    }
    va_end(args);
}

void Log_SetSink(LogSinkFn fn) {
    // The release store pairs with the acquire loads, so what the caller prepared before setting
    // the sink is visible to a thread that calls it.
    sink.store(fn, std::memory_order_release);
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
