// The older genlock board's register file on the simulated port bus.
#include <Sim/GenlockModel.h>
#include <Sim/PriorityInheritance.h>

namespace Sim {

// Serves a register file behind an index port and a data port: a write to IndexPort picks the
// register that DataPort then reads or writes. Readings come from the setters' values and from the
// board's current line and field count. Data writes are kept in m_written and m_writes and do not
// change what is read, save that register 4 returns the last value written to register 3.
// Registers 2, 3 and 6 are also pushed to the board by Publish when their setters run. One lock
// guards all of this state.
GenlockModel::GenlockModel(Board& board, std::uint8_t revision, std::uint8_t boot)
    : m_board(board), m_revision(revision), m_boot(boot)
{
    // The hub's real-time work reads these registers as the background task does.
    InheritPriority(m_lock);
    Publish();
    m_board.AttachPortModel(DataPort, RevisionPort, this);
}

// Copies the values under the lock and calls the board after releasing it. Takes m_lock itself, so
// a caller must have let it go first, as the inner blocks of SetReference and SetRegister6 do.
void GenlockModel::Publish()
{
    std::uint8_t reg2, reg3, reg6;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        reg2 = m_reference ? 0x20 : 0x00;
        reg3 = m_lockValue & 7;
        reg6 = m_reg6;
    }
    m_board.SetGenlockRegisters(reg2, reg3, reg6);
}

void GenlockModel::SetRevision(std::uint8_t revision)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_revision = revision;
}

void GenlockModel::SetBoot(std::uint8_t boot)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_boot = boot;
}

void GenlockModel::SetReference(bool present, std::uint8_t lockValue)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_reference = present;
        m_lockValue = lockValue & 7;
    }
    Publish();
}

void GenlockModel::SetRegister6(std::uint8_t value)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_reg6 = value;
    }
    Publish();
}

void GenlockModel::SetReferenceType(std::uint8_t reg12, std::uint8_t reg18)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_reg12 = reg12;
    m_reg18 = reg18;
}

void GenlockModel::SetInterruptPending(bool pending)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_interrupt = pending;
}

// The next `readings` reads of register 0 are disturbed; 0 ends that at once.
void GenlockModel::SetUnstableReadings(unsigned readings)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_unstable = readings;
}

std::uint8_t GenlockModel::Index() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index;
}

std::uint8_t GenlockModel::Written(std::uint8_t reg) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_written[reg];
}

std::vector<std::pair<std::uint8_t, std::uint8_t>> GenlockModel::Writes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_writes;
}

void GenlockModel::ClearWrites()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_writes.clear();
}

// Called with m_lock held.
std::uint8_t GenlockModel::ReadRegister(std::uint8_t reg)
{
    switch (reg) {
    case 0: {
        unsigned line = m_board.CurrentLine();
        // The growing offset makes two successive readings of the same line differ in their low
        // two bits.
        if (m_unstable > 0) {
            --m_unstable;
            line += ++m_jitter;
        }
        return static_cast<std::uint8_t>((line & 3) | (m_interrupt ? 0x80 : 0));
    }
    case 1: {
        const unsigned line = m_board.CurrentLine();
        const unsigned parity = static_cast<unsigned>(m_board.FieldCount() & 1);
        return static_cast<std::uint8_t>(((line >> 2) & 0x7F) | (parity << 7));
    }
    case 2:
        return m_reference ? 0x20 : 0x00;
    case 3:
        return m_lockValue & 7;
    case 4:
        return m_written[3];
    case 6:
        return m_reg6;
    case 12:
        return m_reg12;
    case 18:
        return m_reg18;
    default:
        return 0;
    }
}

std::uint8_t GenlockModel::In(std::uint16_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    switch (port) {
    case DataPort:
        return ReadRegister(m_index);
    case IndexPort:
        return m_index;
    case BootPort:
        return m_boot;
    case RevisionPort:
        return m_revision;
    default:
        return 0xFF;
    }
}

void GenlockModel::Out(std::uint16_t port, std::uint8_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (port == IndexPort) {
        m_index = value;
    } else if (port == DataPort) {
        m_written[m_index] = value;
        // Dropping half at once at 8192 entries makes the costly shift rare and keeps the newest
        // 4096.
        if (m_writes.size() >= 8192)
            m_writes.erase(m_writes.begin(), m_writes.begin() + 4096);
        m_writes.emplace_back(m_index, value);
    }
}

} // namespace Sim
