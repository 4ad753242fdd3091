// The output boards' display controllers on the simulated port bus.
#include <Sim/DisplayModel.h>
#include <Sim/PriorityInheritance.h>

namespace Sim {

namespace {
// Models display controllers on pairs of ports: a write to the odd port selects a register, and
// the even port then reads or writes the selected one. Out sorts each data byte into plain
// registers, streamed tables, bitmaps or character cells of the controller's entry in
// m_controllers, and logs register writes beside them. Get, Address and In read that state back
// under the same lock.
constexpr unsigned RegCharLow = 12, RegCharHigh = 13, RegCommand = 16;
constexpr unsigned RegLuma = 24, RegChroma = 26, RegAttributes = 28;
constexpr std::uint8_t RegBitmapData = 0x60, RegBitmapChar = 0x61, RegBitmapMode = 0x62;

std::uint16_t DataPortOf(std::uint16_t port)
{
    return static_cast<std::uint16_t>(port & ~1u);
}

// A controller's register writes: its recent ones only, the room of all of
// them taken at its first write, so the run's memory does not creep up
// while they fill.
constexpr std::size_t WritesKept = 65536;
void RecordWrite(std::vector<std::pair<std::uint8_t, std::uint8_t>>& writes, std::uint8_t reg, std::uint8_t value)
{
    if (writes.capacity() < WritesKept)
        Board::TakeRoom(writes, WritesKept);
    Board::Trim(writes, WritesKept);
    writes.emplace_back(reg, value);
}
} // namespace

DisplayModel::DisplayModel(Board& board)
{
    // The hub's real-time work writes these ports as the background task does.
    InheritPriority(m_lock);
    board.AttachPortModel(FirstPort, LastPort, this);
}

// Returns a copy, and a fresh Controller for a port not yet used, without adding an entry to the
// map.
DisplayModel::Controller DisplayModel::Get(std::uint16_t dataPort) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_controllers.find(DataPortOf(dataPort));
    return it != m_controllers.end() ? it->second : Controller{};
}

void DisplayModel::SetBothLayers(std::uint16_t dataPort, bool both)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_controllers[DataPortOf(dataPort)].bothLayers = both;
}

void DisplayModel::ClearWrites(std::uint16_t dataPort)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_controllers[DataPortOf(dataPort)].writes.clear();
}

std::uint8_t DisplayModel::Address(std::uint16_t dataPort) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_controllers.find(DataPortOf(dataPort));
    return it != m_controllers.end() ? it->second.address : 0;
}

std::uint8_t DisplayModel::In(std::uint16_t port)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Controller& c = m_controllers[DataPortOf(port)];
    if (port & 1)
        return c.address;
    const std::uint8_t reg = c.address;
    if (reg >= RegBitmapData && reg <= RegBitmapMode)
        return reg == RegBitmapMode ? c.bitmapMode : c.bitmapChar;
    return c.layers[reg >> 5].registers[reg & 0x1F];
}

// Bit 7 tells an attribute from a character: 0x83 sets the layer's attribute to 3, and a following
// 0x41 then stores character 0x41 with attribute 3. The address does not advance, so a new cell
// needs a write to register 12 or 13 first.
void DisplayModel::Command(Controller& c, unsigned layer, std::uint8_t value)
{
    Layer& l = c.layers[layer];
    if (value & 0x80) {
        l.attribute = value & 0x1F;
        return;
    }
    Cell& cell = l.cells[l.address % Cells];
    cell.character = value & 0x7F;
    cell.attribute = l.attribute;
    cell.written = true;
}

void DisplayModel::Out(std::uint16_t port, std::uint8_t value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Controller& c = m_controllers[DataPortOf(port)];
    if (port & 1) {
        c.address = value;
        c.streamIndex = 0;
        return;
    }
    const std::uint8_t reg = c.address;
    if (reg == RegBitmapData) {
        // Bytes count in mode 1 alone, and those past BitmapSize are dropped; a load is counted
        // once its last byte is in.
        if (c.bitmapMode == 1 && c.streamIndex < BitmapSize) {
            c.bitmaps[c.bitmapChar][c.streamIndex] = value;
            if (++c.streamIndex == BitmapSize)
                ++c.bitmapLoads[c.bitmapChar];
        }
        return;
    }
    if (reg == RegBitmapChar || reg == RegBitmapMode) {
        (reg == RegBitmapChar ? c.bitmapChar : c.bitmapMode) = value & (reg == RegBitmapChar ? 0x7F : 0xFF);
        RecordWrite(c.writes, reg, value);
        return;
    }
    // Register 56, for example, is layer 1 (56 >> 5) and offset 24, that layer's luma table.
    const unsigned layer = reg >> 5;
    const unsigned offset = reg & 0x1F;
    Layer& l = c.layers[layer];
    if (offset == RegLuma || offset == RegChroma || offset == RegAttributes) {
        std::vector<std::uint8_t>& table = offset == RegLuma ? l.luma : offset == RegChroma ? l.chroma : l.attributes;
        // The first byte after a register select empties the old table; a select with no data
        // leaves it as it was.
        if (c.streamIndex == 0)
            table.clear();
        table.push_back(value);
        ++c.streamIndex;
        return;
    }
    RecordWrite(c.writes, reg, value);
    l.registers[offset] = value;
    // The address is rebuilt from both halves on either write, so they may come in any order: high
    // 1 and low 0x20 give 288.
    if (offset == RegCharLow || offset == RegCharHigh)
        l.address = static_cast<std::uint16_t>(l.registers[RegCharHigh] << 8 | l.registers[RegCharLow]);
    else if (offset == RegCommand) {
        // With bothLayers set, layer 0 takes no command itself and passes it to layers 1 and 2,
        // each using its own address and attribute.
        if (layer == 0 && c.bothLayers) {
            Command(c, 1, value);
            Command(c, 2, value);
        } else {
            Command(c, layer, value);
        }
    }
}

} // namespace Sim
