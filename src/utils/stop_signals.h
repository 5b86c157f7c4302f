#pragma once
// The signals that end a run through its shut-down, its files finished: SIGINT, SIGTERM and
// SIGHUP (the terminal the program was started from closed). A SIGHUP the program was started
// with ignored (nohup) stays ignored; the other signals keep their defaults.

// flags as for sigaction (SA_RESTART, SA_RESETHAND ...).
void StopSignals_Catch(void (*handler)(int), int flags);
