/*
 * Installs one handler for all three signals; SIGHUP comes last, its current setting being read
 * first so an ignored one stays.
 */
#include "utils/stop_signals.h"

#include <csignal>

void StopSignals_Catch(void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    struct sigaction before {};
    if (sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
    sigaction(SIGHUP, &sa, nullptr);
}
