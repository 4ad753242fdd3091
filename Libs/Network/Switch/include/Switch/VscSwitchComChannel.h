#pragma once
// The byte channel to the switch's serial console, and its implementation on
// the UART of the Kj4 board's switch management bus.
#include <KJ4Management.h>

namespace Qrv::HwOsManager {

class IVscSwitchComChannel {
public:
    virtual ~IVscSwitchComChannel() = default;
    virtual bool Open(unsigned baud) = 0;
    virtual bool Close() = 0;
    virtual unsigned GetNbBytesAvailable() const = 0;
    virtual bool FlushData() = 0;
    // In: bytes wanted; out: bytes read. True when all were read.
    virtual bool ReadData(unsigned char* data, unsigned* length) = 0;
    // True when all bytes were written.
    virtual bool WriteData(const unsigned char* data, unsigned length) = 0;

    bool ReadByte(unsigned char* byte);
    bool WriteByte(unsigned char byte);
    // Flushes the receive side, writes the command and a carriage return,
    // then reads and drops the switch's echo of both (100 ms a byte). True
    // when the carriage return was written.
    bool SendCommand(const unsigned char* command, unsigned length);
    bool SendCommand(const char* command);

    static constexpr unsigned MaxCommandLength = 79;
};

} // namespace Qrv::HwOsManager

namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management {

// The switch's console on the switch management bus: registers 0 and 1 the
// baud divisor (125 MHz clock), 3 the transmit control, 5 the bytes waiting,
// 6 the FIFO control.
class KJ4SwitchComChannel : public Qrv::HwOsManager::IVscSwitchComChannel {
public:
    static constexpr unsigned ReadTimeoutMs = 100;
    static constexpr unsigned ClockHz = 125000000;

    bool Open(unsigned baud) override;
    bool Close() override { return true; }
    unsigned GetNbBytesAvailable() const override;
    bool FlushData() override;
    // `*length` becomes the number read; true when it is the number asked.
    bool ReadData(unsigned char* data, unsigned* length) override;
    bool WriteData(const unsigned char* data, unsigned length) override;

private:
    KJ4SwitchUart m_uart;
};

} // namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management
