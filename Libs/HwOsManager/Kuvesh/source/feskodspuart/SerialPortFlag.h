#pragma once
// Port flag 2 of the remote-access server parameter block: a DSP serial
// control port of the link's number is open on this server while the link has
// no peer.
#include <cstdint>

// `flag` is the link's flag so far (1 when the link has a peer). While it is
// still 0, the first open DSP serial control port numbered `link` in the port
// table makes it 2, logged on channel 221 with the client's slot, the link
// and the table entry. Otherwise `flag` comes back unchanged.
std::uint32_t MorbSerialPortFlag(unsigned slot, unsigned link, std::uint32_t flag);
