#pragma once
// The quit signals of the host: SIGINT, SIGTERM and SIGHUP only set a flag
// that the loop turns into the orderly quit. Installed at start, so a quit
// during the start-up ends the run in order too, and again once the console
// is open, over the console's own handlers (which keep the fatal signals).
// SIGPIPE is ignored for the whole process: a peer that goes away is an
// error on the write, never the end of the run.

void IgnoreBrokenPipes();
void InstallQuitSignals();
// The signal that asked to quit, 0 when none did.
int QuitSignal();
