#pragma once
// The hub's own log lines (its channel, criticity 1), written by every part
// of the hub through this one function; each format is checked against its
// arguments where it is written.

namespace GlbLog {

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace GlbLog
