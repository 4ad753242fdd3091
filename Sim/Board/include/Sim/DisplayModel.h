#pragma once
// The output boards' on-screen display controllers on the board's port bus:
// one controller per port pair (data port even, address port odd) from
// 0x306/0x307 to 0x32A/0x32B. A register is written by its number on the
// address port and its value on the data port; the dimming tables, the
// attribute table and the bitmap load are streams into one register. Each
// 32-register layer keeps its cell image (character, attribute) and the
// controller keeps the 128 character bitmaps: what the outputs show.
#include <Sim/Board.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace Sim {

class DisplayModel : public PortModel {
public:
    static constexpr std::uint16_t FirstPort = 0x306;
    static constexpr std::uint16_t LastPort = 0x32B;
    static constexpr unsigned Layers = 8;        // register number >> 5
    static constexpr unsigned Cells = 512;
    static constexpr unsigned BitmapSize = 576;

    struct Cell {
        std::uint8_t character = 0;
        std::uint8_t attribute = 0;
        bool written = false;
        bool operator==(const Cell&) const = default;
    };
    struct Layer {
        std::array<std::uint8_t, 32> registers{};
        std::uint16_t address = 0;
        std::uint8_t attribute = 0;
        std::array<Cell, Cells> cells{};
        std::vector<std::uint8_t> luma, chroma, attributes; // last streams
    };
    struct Controller {
        std::uint8_t address = 0;
        std::array<Layer, Layers> layers{};
        std::uint8_t bitmapMode = 0;
        std::uint8_t bitmapChar = 0;
        std::array<std::array<std::uint8_t, BitmapSize>, 128> bitmaps{};
        std::array<unsigned, 128> bitmapLoads{};
        unsigned streamIndex = 0;
        bool bothLayers = false; // layer 0 commands reach layers 1 and 2
        std::vector<std::pair<std::uint8_t, std::uint8_t>> writes; // (register, value), streams excluded
    };

    // Attaches itself to ports 0x306-0x32B of the board.
    explicit DisplayModel(Board& board);

    // The controller behind a data port (0x306, 0x308, ...). A copy.
    Controller Get(std::uint16_t dataPort) const;
    // Layer 0 of a two-layer board addresses both its layers.
    void SetBothLayers(std::uint16_t dataPort, bool both);
    void ClearWrites(std::uint16_t dataPort);
    // The address port as a test finds it (read-back).
    std::uint8_t Address(std::uint16_t dataPort) const;

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

private:
    void Command(Controller& c, unsigned layer, std::uint8_t value);
    std::map<std::uint16_t, Controller> m_controllers;
    mutable std::mutex m_lock;
};

} // namespace Sim
