#pragma once
// Byte access to the I/O ports of the genlock board, the output boards and
// the codec board. When the PCIe board's I/O window is mapped the port is
// the byte at that offset of the window; otherwise a port instruction runs
// through the device operations. The window pointer is read again before
// every access.
#include "DeviceOps.h"

#include <cstdint>

extern volatile std::uint8_t* volatile GL_pBaseIsaIoAccess_U8;

namespace Qrv::Device {

// The highest port this system addresses; an I/O window must reach it.
constexpr std::uint16_t HighestPort = 0x353;

inline std::uint8_t ZoltInPortByte(std::uint16_t port)
{
    volatile std::uint8_t* window = GL_pBaseIsaIoAccess_U8;
    if (window != nullptr)
        return window[port];
    return DeviceOps().InB(port);
}

inline void ZoltOutPortByte(std::uint16_t port, std::uint8_t value)
{
    volatile std::uint8_t* window = GL_pBaseIsaIoAccess_U8;
    if (window != nullptr) {
        window[port] = value;
        return;
    }
    DeviceOps().OutB(port, value);
}

} // namespace Qrv::Device
