#pragma once
// The codec board's management access: its two register buses in the
// control PC's I/O space (board management and Ethernet switch), a polled
// UART on each, the power supply reached through the management UART, the
// board identity, and byte access to the shared RAM window.
#include "DeviceClock.h"
#include "PortIo.h"

#include <wzd_ioctl.h>

#include <algorithm>
#include <cstdint>

namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management {

extern volatile std::uint8_t* GL_pComramBaseAddress_U8;
extern COMRAM_GETDEVICECONFIG_IOCTL GL_ComramDeviceConfig_X;
extern bool S_ExternalApiWzDriverInit_B;

// Sets the I/O window of the PCIe board and the shared RAM window: the
// caller's when given, else mapped here from "/dev/comram0". 0 on success,
// 24 when the node cannot be opened, 18 when a mapping fails.
int InitKJ4Helper(volatile unsigned char* ioWindow, volatile unsigned char* window);
// Unmaps what InitKJ4Helper mapped itself. Returns 0.
int ShutdownKJ4Helper();

enum class IOBus { KJ4Management, SwitchManagement };

// One register bus: the register number goes to the index port, the value
// through the data port. One user per bus at a time.
template <IOBus Bus>
struct KJ4Registers {
    static constexpr std::uint16_t IndexPort = Bus == IOBus::KJ4Management ? 0x351 : 0x353;
    static constexpr std::uint16_t DataPort = Bus == IOBus::KJ4Management ? 0x350 : 0x352;

    static unsigned char read(unsigned index)
    {
        Qrv::Device::ZoltOutPortByte(IndexPort, static_cast<std::uint8_t>(index));
        return Qrv::Device::ZoltInPortByte(DataPort);
    }
    static void write(unsigned index, unsigned char value)
    {
        Qrv::Device::ZoltOutPortByte(IndexPort, static_cast<std::uint8_t>(index));
        Qrv::Device::ZoltOutPortByte(DataPort, value);
    }
};

// A polled UART whose registers sit at Base + offset on a bus.
template <IOBus Bus, unsigned Base>
class KJ4Uart {
public:
    using Registers = KJ4Registers<Bus>;
    static constexpr unsigned TxData = Base + 2;     // write: data; read: bit 0 transmit FIFO empty
    static constexpr unsigned TxControl = Base + 3;
    static constexpr unsigned RxData = Base + 4;
    static constexpr unsigned RxStatus = Base + 5;   // bits 0-6 bytes waiting, bit 7 overflow
    static constexpr unsigned FifoControl = Base + 6;
    static constexpr unsigned ChunkSize = 128;
    static constexpr unsigned FlushTimeoutMs = 1000;

    bool TX_FifoFlush(unsigned timeoutMs)
    {
        Qrv::Device::IClock& clock = Qrv::Device::Clock();
        const std::uint32_t start = clock.NowMs();
        for (;;) {
            if ((Registers::read(TxData) & 0x01) != 0)
                return true;
            if (Qrv::Device::ElapsedMs(start, clock.NowMs()) >= timeoutMs)
                return false;
        }
    }

    unsigned Write(const unsigned char* data, unsigned length)
    {
        if (data == nullptr && length != 0)
            return 0;
        Registers::write(TxControl, 1);
        for (unsigned sent = 0; sent < length;) {
            const unsigned chunk = std::min(ChunkSize, length - sent);
            for (unsigned i = 0; i < chunk; ++i)
                Registers::write(TxData, data[sent + i]);
            if (!TX_FifoFlush(FlushTimeoutMs))
                return 0;
            sent += chunk;
        }
        return length;
    }

    // Stores at most `length` bytes; the time-out holds for each wait. An
    // overflow drops the bytes of this call, resets the receive FIFO and
    // gives 0.
    unsigned Read(unsigned char* data, unsigned length, unsigned timeoutMs)
    {
        if (data == nullptr)
            return 0;
        Qrv::Device::IClock& clock = Qrv::Device::Clock();
        unsigned total = 0;
        while (length != 0) {
            const std::uint32_t start = clock.NowMs();
            unsigned count = 0;
            for (;;) {
                count = Registers::read(RxStatus) & 0x7F;
                if (count != 0)
                    break;
                if (Qrv::Device::ElapsedMs(start, clock.NowMs()) >= timeoutMs)
                    return total;
            }
            const unsigned take = std::min(count, length);
            for (unsigned i = 0; i < take; ++i)
                data[total + i] = Registers::read(RxData);
            total += take;
            length -= take;
            if ((Registers::read(RxStatus) & 0x80) != 0) {
                ResetReceiver();
                return 0;
            }
        }
        return total;
    }

    void ResetReceiver()
    {
        Registers::write(FifoControl, 0x40);
        Registers::write(FifoControl, 0x81);
    }
};

template <unsigned Base>
using QB10xPsuUart = KJ4Uart<IOBus::KJ4Management, Base>;
using KJ4SwitchUart = KJ4Uart<IOBus::SwitchManagement, 0>;

template <typename Uart>
class QB10xPsuComChannel {
public:
    unsigned Write(const unsigned char* data, unsigned length) { return m_uart.Write(data, length); }
    unsigned Read(unsigned char* data, unsigned length, unsigned timeoutMs) { return m_uart.Read(data, length, timeoutMs); }

private:
    Uart m_uart;
};

// The codec board's power supply.
template <typename Channel>
class QB10xPsu {
public:
    QB10xPsu()
    {
        using Registers = KJ4Registers<IOBus::KJ4Management>;
        Registers::write(32, 220);
        Registers::write(33, 50);
        Registers::write(35, 1);
        Registers::write(38, 0x40);
        Registers::write(38, 0x81);
        const unsigned char start[2] = {0x1B, 0x47};
        m_channel.Write(start, sizeof start);
    }

    // Sends mask | 0x20 three times; true when the three bytes went out.
    bool ComponentsActivate(unsigned char mask)
    {
        const unsigned char value = static_cast<unsigned char>(mask | 0x20);
        const unsigned char bytes[3] = {value, value, value};
        return m_channel.Write(bytes, sizeof bytes) == sizeof bytes;
    }

private:
    Channel m_channel;
};

// The switch's console channel on KJ4SwitchUart is built with the switch
// drivers (Libs/Network/Switch).

// The board identity read from management registers 0 to 3.
class KJ4Infos {
public:
    KJ4Infos(unsigned char boardId, unsigned char pcbVersion, unsigned char jumpers, unsigned char componentsVersion,
             unsigned char rbfVersion);
    KJ4Infos(const KJ4Infos& other);
    KJ4Infos& operator=(const KJ4Infos& other);
    ~KJ4Infos();

    unsigned char BoardID() const { return m_record[0]; }
    unsigned char PCBVersion() const { return m_record[1]; }
    unsigned char JumpersState() const { return m_record[2]; }
    unsigned char ComponentsVersion() const { return m_record[3]; }
    unsigned char RBFVersion() const { return m_record[4]; }

private:
    unsigned char* m_record;
};

// Byte access to the shared RAM window, bounded by its length.
class KJ4ComRAM {
public:
    KJ4ComRAM();
    unsigned char read(unsigned offset) const;
    void write(unsigned offset, unsigned char value);
    unsigned Bound() const { return m_bound; }

private:
    volatile std::uint8_t* m_window;
    unsigned m_bound;
};

} // namespace QRV::WZ::Hardware::KJ4Helpers::KJ4Management
