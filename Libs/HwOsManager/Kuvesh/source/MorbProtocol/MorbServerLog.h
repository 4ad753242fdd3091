#pragma once
// The server's log lines (channels 221 and 263 of the log server) and the
// end of the process after a remote reboot; shared by the server's sources.
#include <SysLogServer.h>

#include <cstdint>

struct MORB_TRAFFICSTAT;

void MorbLog(unsigned int channel, unsigned char criticity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Ends the process through the installed exit (std::exit by default).
void MorbExitProcess(int status);
// One transfer of `size` bytes whose first bytes are `first`, in a traffic record.
void UpdateTrafficStat(MORB_TRAFFICSTAT& stat, std::uint32_t size, const std::uint8_t* first);
