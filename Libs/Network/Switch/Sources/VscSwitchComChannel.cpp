// The console's byte channel and its UART on the switch management bus.
#include "Switch/VscSwitchComChannel.h"

#include <cstring>

namespace Qrv::HwOsManager {

// True only if ReadData succeeds for the one byte; a null pointer is refused before the channel is
// touched.
bool IVscSwitchComChannel::ReadByte(unsigned char* byte)
{
    unsigned length = 1;
    return byte != nullptr && ReadData(byte, &length);
}

bool IVscSwitchComChannel::WriteByte(unsigned char byte)
{
    return WriteData(&byte, 1);
}

// Sends the command with a carriage return and swallows the echo, so that the next read starts at
// the answer. For "V", two bytes go out and two are read back.
bool IVscSwitchComChannel::SendCommand(const unsigned char* command, unsigned length)
{
    if (command == nullptr && length != 0)
        return false;
    // Old input has to go first, or it would be counted as the echo below.
    FlushData();
    if (length != 0 && !WriteData(command, length))
        return false;
    const bool written = WriteByte(13);
    // The echo of the command and its carriage return.
    unsigned char echo;
    // A missing echo only ends this loop; the result depends on the writes.
    for (unsigned i = 0; i < length + 1; ++i)
        if (!ReadByte(&echo))
            break;
    return written;
}

bool IVscSwitchComChannel::SendCommand(const char* command)
{
    if (command == nullptr)
        return false;
    // At most MaxCommandLength characters are sent; the rest of a longer command is cut off.
    const unsigned length = static_cast<unsigned>(strnlen(command, MaxCommandLength));
    return SendCommand(reinterpret_cast<const unsigned char*>(command), length);
}

} // namespace Qrv::HwOsManager

namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management {

bool KJ4SwitchComChannel::Open(unsigned baud)
{
    using Registers = KJ4Registers<IOBus::SwitchManagement>;
    // The integer division rounds down, and the check keeps a rate of 0 from dividing by zero. The
    // divisor is then written as low byte and high byte.
    const unsigned divisor = baud != 0 ? ClockHz / baud : 0;
    Registers::write(0, static_cast<unsigned char>(divisor & 0xFF));
    Registers::write(1, static_cast<unsigned char>((divisor >> 8) & 0xFF));
    Registers::write(KJ4SwitchUart::TxControl, 1);
    Registers::write(KJ4SwitchUart::FifoControl, 64);
    Registers::write(KJ4SwitchUart::FifoControl, 129);
    return true;
}

unsigned KJ4SwitchComChannel::GetNbBytesAvailable() const
{
    // Only the low seven bits are the count, so it never exceeds 127.
    return KJ4Registers<IOBus::SwitchManagement>::read(KJ4SwitchUart::RxStatus) & 0x7F;
}

bool KJ4SwitchComChannel::FlushData()
{
    KJ4Registers<IOBus::SwitchManagement>::write(KJ4SwitchUart::FifoControl, 64);
    return true;
}

bool KJ4SwitchComChannel::ReadData(unsigned char* data, unsigned* length)
{
    if (length == nullptr)
        return false;
    // Kept aside because *length is overwritten with the number received. A short read returns
    // false but still reports that number, which ReadResponse relies on.
    const unsigned asked = *length;
    *length = m_uart.Read(data, asked, ReadTimeoutMs);
    return *length == asked;
}

bool KJ4SwitchComChannel::WriteData(const unsigned char* data, unsigned length)
{
    return m_uart.Write(data, length) == length;
}

} // namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management
