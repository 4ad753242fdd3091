/*
 * The hub's count of video fields, advanced once per field by the real-time
 * thread's blanking work. Readers (the log server's field stamp, statistics)
 * take it as it stands; it is 0 until the hub runs.
 */
#ifndef HWOSBASE_GLOBALREFERENCE_H
#define HWOSBASE_GLOBALREFERENCE_H

#include <atomic>
#include <cstdint>

extern std::atomic<std::uint32_t> GlobalReference;

#endif
