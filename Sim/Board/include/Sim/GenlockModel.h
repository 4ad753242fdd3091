#pragma once
// The older genlock board's register file on the board's port bus: data
// port 0x300, index port 0x301, boot status 0x302 and revision 0x303. The
// line counter and field parity follow the board's field clock; the
// reference, lock and PTP bits are the ones the genlock driver's status
// answer carries, so both board generations see one genlock.
#include <Sim/Board.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace Sim {

class GenlockModel : public PortModel {
public:
    static constexpr std::uint16_t DataPort = 0x300;
    static constexpr std::uint16_t IndexPort = 0x301;
    static constexpr std::uint16_t BootPort = 0x302;
    static constexpr std::uint16_t RevisionPort = 0x303;

    // Attaches itself to ports 0x300-0x303 of the board.
    explicit GenlockModel(Board& board, std::uint8_t revision = 0xC1, std::uint8_t boot = 0x03);

    void SetRevision(std::uint8_t revision);
    void SetBoot(std::uint8_t boot);
    // Reference present (register 2 bit 5) and the lock value (register 3
    // bits 0-2); also what the driver's status answer reports.
    void SetReference(bool present, std::uint8_t lockValue);
    // Register 6 as read: bit 7 custom sync detector, bits 6-7 PTP locked.
    void SetRegister6(std::uint8_t value);
    // Reference type: register 12 bits 0-1 (older), register 18 bits 1-2 (PCIe).
    void SetReferenceType(std::uint8_t reg12, std::uint8_t reg18);
    void SetInterruptPending(bool pending);
    // The next `readings` reads of register 0 each return a different line.
    void SetUnstableReadings(unsigned readings);

    std::uint8_t Index() const;
    // Last value written to a register (0 when never written).
    std::uint8_t Written(std::uint8_t reg) const;
    // Every register write, in order: (register, value).
    std::vector<std::pair<std::uint8_t, std::uint8_t>> Writes() const;
    void ClearWrites();

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

private:
    void Publish(); // the driver's status answer follows the registers
    std::uint8_t ReadRegister(std::uint8_t reg);

    Board& m_board;
    mutable std::mutex m_lock;
    std::uint8_t m_revision;
    std::uint8_t m_boot;
    std::uint8_t m_index = 0;
    std::uint8_t m_written[256] = {};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> m_writes;
    bool m_reference = true;
    std::uint8_t m_lockValue = 5;
    std::uint8_t m_reg6 = 0;
    std::uint8_t m_reg12 = 0;
    std::uint8_t m_reg18 = 0;
    bool m_interrupt = false;
    unsigned m_unstable = 0;
    unsigned m_jitter = 0;
};

} // namespace Sim
