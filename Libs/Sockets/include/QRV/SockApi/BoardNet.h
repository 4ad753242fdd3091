#pragma once
// The internal link network of the boards, 169.254.0.N. With the environment
// variable QRV_BOARD_NET set to three dotted numbers (such as "127.0.0") every
// board address N resolves to that network instead, so simulated boards listen
// on loopback with their real ports.
#include <cstdint>
#include <string>

namespace QRV::SockApi::BoardNet {

inline constexpr std::uint32_t LinkNetwork = 0xA9FE0000u; // 169.254.0.0, host order

// Host-order address: a 169.254.0.N address moved to the network of
// QRV_BOARD_NET when it is set and valid; any other address unchanged.
std::uint32_t Resolve(std::uint32_t hostOrderAddress);
// Dotted text form of the same; text that is not a dotted IPv4 address is returned as it is.
std::string Resolve(const std::string& dotted);
// "169.254.0.N" resolved.
std::string BoardAddress(unsigned n);

// Board numbers and ports of the links.
inline constexpr unsigned ControlPc = 1;
inline constexpr unsigned Multiviewer = 4;
inline constexpr unsigned FileServerBoard = 6;
inline constexpr unsigned FileServerPort = 60000;
inline constexpr unsigned DataExchangePort = 60100;
inline constexpr unsigned MultiviewerPort = 1979;

} // namespace QRV::SockApi::BoardNet
