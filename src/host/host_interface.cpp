/*
 * Publishes one host object and one table of message callbacks through global pointers that fall
 * back to built-in defaults when null is installed, so callers need no null check. The base host
 * formats on-screen lines and hands them to a sink held in an atomic pointer; without a sink the
 * line is dropped. The console callbacks share one formatter that logs a prefixed line.
 */
#include "host/host_interface.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "utils/log.h"

namespace {
Host3DSnapshotHook defaultSnapshotHook;
HostInterface baseHost;
std::atomic<OsdLineSink> osdLineSink{nullptr};
} // namespace

// Taking the address is constant initialisation, so the pointer is non-null even before baseHost's
// constructor has run.
HostInterface* hostInterface = &baseHost;

HostInterface::HostInterface() : snapshotHook(&defaultSnapshotHook) {}

HostInterface::~HostInterface() {
    ResetSubObject();
}

// Dropping the old hook first means null needs no further work. A pointer to a set hook from an
// earlier GetSnapshotHook dangles after this.
void HostInterface::SetSnapshotHook(std::unique_ptr<Host3DSnapshotHook> hook) {
    ResetSubObject();
    if (!hook) return;
    ownedHook = std::move(hook);
    snapshotHook = ownedHook.get();
}

void HostInterface::ResetSubObject() {
    ownedHook.reset();
    snapshotHook = &defaultSnapshotHook;
}

void HostInterface::ShowFormattedMessage(const char* format, ...) {
    // Loaded once, so the sink tested is the sink called even if another thread swaps it
    // meanwhile.
    OsdLineSink sink = osdLineSink.load(std::memory_order_acquire);
    if (!sink || !format) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    sink(line, messageColour[0], messageColour[1], messageColour[2], messageColour[3]);
}

void HostInterface::SetMessageColour(u8 r, u8 g, u8 b) {
    messageColour[0] = r;
    messageColour[1] = g;
    messageColour[2] = b;
    messageColour[3] = 255;
}

void HostInterface_Set(HostInterface* host) {
    hostInterface = host ? host : &baseHost;
}

void HostInterface_SetOsdLineSink(OsdLineSink sink) {
    osdLineSink.store(sink, std::memory_order_release);
}

namespace {
void PrintWithPrefix(const char* prefix, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    // The finished text goes in as a %s argument, so percent signs in it are not read as
    // directives again.
    Log_Print("%s%s\n", prefix, text);
    std::fflush(stdout);
}

void ConsoleInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintWithPrefix("[INFO] ", format, args);
    va_end(args);
}

bool ConsoleConfirm(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintWithPrefix("[CONF] ", format, args);
    va_end(args);
    return false;
}

void ConsoleError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintWithPrefix("[ERR] ", format, args);
    va_end(args);
}

void ConsoleWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintWithPrefix("[WARN] ", format, args);
    va_end(args);
}
} // namespace

const UserMessageCallbacks consoleUserMessages = {ConsoleInfo, ConsoleConfirm, ConsoleError, ConsoleWarning};
const UserMessageCallbacks* userMessages = &consoleUserMessages;

void UserMessages_Set(const UserMessageCallbacks* callbacks) {
    userMessages = callbacks ? callbacks : &consoleUserMessages;
}
