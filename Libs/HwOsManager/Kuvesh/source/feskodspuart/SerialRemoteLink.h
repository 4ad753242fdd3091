#pragma once
// The serial layer's way to the remote DSP serial links of the remote-access
// server. Every call that acts on a link checks that the link is open and
// acts under that link's lock; a link that went away in between fails with
// 0xC0090223 (link not open).
#include <cstdint>

namespace SerialRemoteLink {

constexpr std::uint32_t LinkNotOpen = 0xC0090223;

// Whether the remote-access server exists.
bool ServerExists();
// Whether the server has an open link for this DSP serial port number.
bool IsLinkOpen(unsigned port);
// A write: into the link's gathering buffer while it gathers, else one datagram.
std::uint32_t Write(unsigned port, unsigned length, const unsigned char* data);
// A read of what waits, without waiting; on success the link's heartbeat is
// reset (also the linked TCP client's).
std::uint32_t Read(unsigned port, unsigned* length, unsigned char* data);
// The bytes waiting on the link.
std::uint32_t RxStatus(unsigned port, unsigned* waiting);
// Closes the link when it is open; false otherwise.
bool Close(unsigned port);

} // namespace SerialRemoteLink
