// The on-screen display engine against the simulated display controllers:
// port pairs, presets per variant and format, cursor addresses, the space
// rule, dimming tables, attributes, bitmaps and borders, and the instance
// table.
#include "DeviceFixture.h"

#include <DorvOsd.h>

#include <Sim/DisplayModel.h>

#include <memory>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DorvOsdTestsCases {

namespace {

using Writes = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// Runs the base engine against the display model and compares the registers, cells and port writes
// that the model recorded. Get takes the data port, so a test must know which port its board index
// leads to. Many tests clear the recorded writes after construction, because an engine writes
// presets, cells and tables while it is being made.
class OsdTest : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        display = std::make_unique<Sim::DisplayModel>(board);
    }
    void TearDown() override
    {
        // Engines end while the board is still installed as the device operations, so a port
        // access from a destructor still reaches it.
        engines.clear();
        BoardFixture::TearDown();
    }
    // With the default of 12 outputs two board indexes share a port pair: 0 and 1 use 0x308, 2 and
    // 3 use 0x30A.
    cDorvOsd& Make(int index, std::uint32_t standard, std::uint32_t hdMode, std::uint32_t variant,
                   std::uint32_t outputs = 12)
    {
        engines.push_back(std::make_unique<cDorvOsd>(index, standard, hdMode, variant, outputs));
        return *engines.back();
    }
    // Registers of one bank as the controller holds them.
    const Sim::DisplayModel::Layer& Layer(const Sim::DisplayModel::Controller& c, std::uint8_t bank)
    {
        // The bank sits in the upper three bits of a register number: 0x20 is layer 1, 0x40 layer
        // 2, 0x80 layer 4 and 0xA0 layer 5.
        return c.layers[bank >> 5];
    }

    std::unique_ptr<Sim::DisplayModel> display;
    std::vector<std::unique_ptr<cDorvOsd>> engines;
};

TEST_F(OsdTest, PortPairByBoardIndex)
{
    // The pair is the index divided by 2 for 12 outputs and by 4 for 24, so index 5 gives pair 2
    // in the first case and pair 1 (0x30A) in the second. An index below 0 or past the last output
    // falls back to 0x306.
    const struct {
        int index;
        std::uint32_t outputs;
        std::uint16_t data;
    } rows[] = {{0, 12, 0x308}, {1, 12, 0x308}, {3, 12, 0x30A}, {4, 12, 0x320}, {7, 12, 0x322}, {8, 12, 0x328},
                {11, 12, 0x32A}, {12, 12, 0x306}, {-1, 12, 0x306}, {5, 24, 0x30A}, {23, 24, 0x32A}, {24, 24, 0x306}};
    for (const auto& row : rows) {
        cDorvOsd& osd = Make(row.index, 0, 0, 0, row.outputs);
        EXPECT_EQ(osd.DataPort(), row.data) << row.index << "/" << row.outputs;
        EXPECT_EQ(osd.AddressPort(), row.data + 1);
        engines.clear();
    }
}

TEST_F(OsdTest, RowMaps)
{
    // A position is row * 24 + column, and only the row is mapped. Position 263 is row 10, column
    // 23. In 625 lines row 10 goes to 12, giving 12 * 24 + 23 = 311, and in 1080 it goes to 14,
    // giving 359. The maps cover rows 0 to 11, so 288 has no address. HD mode 0 uses the SD map,
    // and so has none for standard 3.
    const struct {
        std::uint32_t standard, hdMode, position;
        int sd, hd; // -1: no row map
    } rows[] = {
        {0, 0, 25, 49, 49},     {1, 0, 25, 25, 25},      {2, 2, 263, 263, 263}, {0, 1, 263, 23 + 24 * 12, 359},
        {0, 1, 240, 24 * 12, 24 * 14}, {0, 0, 287, 23 + 24 * 13, 23 + 24 * 13}, {0, 1, 288, -1, -1},
        {0, 1, 383, -1, -1},    {3, 0, 0, -1, -1},       {3, 1, 24, -1, 48},    {0, 3, 0, 0, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.standard << "/" << row.hdMode << "/" << row.position);
        const auto sd = cDorvOsd::SdAddress(row.standard, row.position);
        const auto hd = cDorvOsd::HdAddress(row.standard, row.hdMode, row.position);
        // The address is optional; -1 stands for none, as 0 is a valid address.
        EXPECT_EQ(sd ? int(*sd) : -1, row.sd);
        EXPECT_EQ(hd ? int(*hd) : -1, row.hd);
    }
}

TEST_F(OsdTest, CursorAddressesPerVariant)
{
    // Position 263 at 625/50 in 1080: SD address 311, HD address 359.
    const struct {
        std::uint32_t variant;
        std::vector<std::uint8_t> banks; // banks that get an address
        std::vector<std::uint16_t> addresses;
    } rows[] = {
        {1, {0x40, 0x20}, {311, 359}},
        {2, {0x00, 0x20, 0x40}, {359, 359, 311}},
        {4, {0x20, 0x40, 0x80, 0xA0}, {359, 359, 359, 359}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variant);
        cDorvOsd& osd = Make(0, 0, 1, row.variant);
        osd.SetRealCursorPos(263);
        // The engine selects banks while it sets the addresses and must come back to bank 0, where
        // later writes are expected to start.
        EXPECT_EQ(osd.Bank(), 0);
        const auto c = display->Get(0x308);
        for (std::size_t i = 0; i < row.banks.size(); ++i)
            EXPECT_EQ(Layer(c, row.banks[i]).address, row.addresses[i]) << int(row.banks[i]);
        engines.clear();
    }
    // Variant 0: the current bank gets the SD address, then the HD one.
    cDorvOsd& osd = Make(0, 0, 0, 0);
    // Drops the writes of construction, so the list below holds those of one cursor setting.
    display->ClearWrites(0x308);
    osd.SetRealCursorPos(25);
    // Registers 12 and 13 take the low and high part of the address. The pair appears twice with
    // the same 49 because in HD mode 0 both maps give the same address.
    EXPECT_EQ(display->Get(0x308).writes, (Writes{{12, 49}, {13, 0}, {12, 49}, {13, 0}}));
}

TEST_F(OsdTest, SpaceIsWrittenWithTheSpaceAttribute)
{
    // Standard 1 with HD mode 2 maps each row to itself, so cursor 10 is also cell 10.
    cDorvOsd& osd = Make(0, 1, 2, 0);
    osd.SetAttrib(5);
    osd.SetCur(10);
    display->ClearWrites(0x308);
    osd.WriteCar(' ', 1);
    // Order matters: the attribute is switched to 8 before the space goes out and set back to 5
    // after it. Attribute writes carry bit 7, so 0x88 and 0x85 are told apart from characters on
    // the same register 16.
    EXPECT_EQ(display->Get(0x308).writes,
              (Writes{{16, 0x88}, {12, 10}, {13, 0}, {12, 10}, {13, 0}, {16, ' '}, {16, 0x85}}));
    EXPECT_EQ(osd.Cursor(), 11u);
    EXPECT_EQ(display->Get(0x308).layers[0].cells[10], (Sim::DisplayModel::Cell{' ', 8, true}));
    osd.WriteStr("AB");
    // The space took cell 10, A took 11 and B takes 12, again with attribute 5.
    EXPECT_EQ(display->Get(0x308).layers[0].cells[12], (Sim::DisplayModel::Cell{'B', 5, true}));
    // Three characters have been written by now, yet both figures must be 2: neither is a total of
    // the characters since construction.
    EXPECT_EQ(osd.WriteCalls(), 2);
    EXPECT_EQ(GL_OsdPerfInfoFromDorvOsd_X.NbCharacters_U32, 2u);
}

TEST_F(OsdTest, PositionsPastTheRowMapsWriteNothing)
{
    struct Row {
        std::uint32_t standard, hdMode, variant, position;
    };
    // One missing address is enough to hold back the whole write. HD mode 7 has no HD map although
    // the SD address of position 0 exists, and standard 5 has no SD map although 1080 has one.
    const Row rows[] = {{0, 1, 1, 288}, {0, 1, 1, 383}, {0, 7, 1, 0}, {5, 1, 0, 0}, {5, 1, 2, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.standard << "/" << row.hdMode << "/" << row.position);
        cDorvOsd& osd = Make(0, row.standard, row.hdMode, row.variant);
        osd.SetCur(static_cast<std::uint16_t>(row.position));
        // Cleared after SetCur, so only what WriteStr does is judged.
        display->ClearWrites(0x308);
        osd.WriteStr("X");
        EXPECT_TRUE(display->Get(0x308).writes.empty());
        // The cursor moves on even where nothing is shown, and 383 is followed by 0.
        EXPECT_EQ(osd.Cursor(), (row.position + 1) % 384);
        engines.clear();
    }
    // The cursor wraps from 383 to 0 and writes again there.
    cDorvOsd& osd = Make(0, 0, 1, 1);
    display->SetBothLayers(0x308, true);
    // Q falls on position 383, which has no cell, and Z on position 0 after the wrap, leaving the
    // cursor at 1.
    osd.SetCur(383);
    osd.WriteStr("QZ");
    EXPECT_EQ(osd.Cursor(), 1u);
    EXPECT_EQ(display->Get(0x308).layers[1].cells[0].character, 'Z');
    EXPECT_EQ(display->Get(0x308).layers[2].cells[0].character, 'Z');
}

TEST_F(OsdTest, ConstructionClearsTheCellsAndLoadsTheTables)
{
    display->SetBothLayers(0x308, true);
    cDorvOsd& osd = Make(1, 0, 1, 1);
    const auto c = display->Get(0x308);
    // After construction the cursor stands at 288, just past the 12 mapped rows of 24 cells.
    EXPECT_EQ(osd.Cursor(), 288u);
    // The clearing of the cells must not show up in the statistics.
    EXPECT_EQ(osd.WriteCalls(), 0);
    EXPECT_EQ(GL_OsdPerfInfoFromDorvOsd_X.NbWriteCar_U32, 0u);
    for (unsigned layer : {1u, 2u}) {
        unsigned cleared = 0;
        // Cells that were never touched may also read as zero, so the written flag is needed to
        // count real clears.
        for (const auto& cell : c.layers[layer].cells)
            cleared += cell.written && cell.character == 0 && cell.attribute == 0;
        // Only cells reachable through the row maps are cleared: 12 * 24 = 288, although the 1080
        // grid has 16 * 24 = 384.
        EXPECT_EQ(cleared, 288u) << layer;
    }
    // 32 attributes of 4 entries with 4 bytes each.
    ASSERT_EQ(c.layers[0].attributes.size(), 512u);
    const std::uint8_t first[16] = {16, 128, 128, 0, 16, 128, 128, 0, 22, 128, 128, 2, 240, 128, 128, 2};
    for (unsigned a = 0; a < 32; ++a)
        EXPECT_TRUE(std::equal(first, first + 16, c.layers[0].attributes.begin() + a * 16)) << a;
    EXPECT_TRUE(osd.AttributesStored());
}

TEST_F(OsdTest, DimmingTables)
{
    cDorvOsd& osd = Make(0, 0, 1, 0);
    // Luma is scaled around 16 and chroma around 128 by (100 - value) percent, then held within 16
    // to 240. At 40, luma 235 gives 16 + 219 * 0.6 = 147 and chroma 0 gives 128 - 76 = 52. At 100
    // the tables are flat at 16 and 128. A value of -100 doubles: luma 100 becomes 16 + 84 * 2 =
    // 184, and 200 is held at 240.
    const struct {
        std::int16_t luma, chroma;
        std::vector<std::pair<unsigned, unsigned>> lumaEntries, chromaEntries;
    } rows[] = {
        {40, 40, {{0, 16}, {16, 16}, {235, 147}, {255, 159}}, {{0, 52}, {128, 128}, {255, 204}}},
        {0, 0, {{0, 16}, {100, 100}, {255, 240}}, {{0, 16}, {255, 240}}},
        {100, 100, {{0, 16}, {255, 16}}, {{0, 128}, {255, 128}}},
        {-100, 0, {{0, 16}, {100, 184}, {200, 240}}, {{17, 17}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.luma);
        osd.SignalVideoProcess(row.luma, row.chroma);
        const auto c = display->Get(0x308);
        ASSERT_EQ(c.layers[0].luma.size(), 256u);
        ASSERT_EQ(c.layers[0].chroma.size(), 256u);
        EXPECT_EQ(c.layers[0].registers[25], 0xFF);
        EXPECT_EQ(c.layers[0].registers[27], 0xFF);
        for (auto [k, v] : row.lumaEntries)
            EXPECT_EQ(c.layers[0].luma[k], v) << "luma " << k;
        for (auto [k, v] : row.chromaEntries)
            EXPECT_EQ(c.layers[0].chroma[k], v) << "chroma " << k;
    }
}

TEST_F(OsdTest, AttributesAreKeptUntilStored)
{
    cDorvOsd& osd = Make(0, 0, 1, 0);
    osd.DefAttrib(33, 1, 2, 81, 90, 240); // attribute 33 is attribute 1
    // DefAttrib changes only the engine's own copy and marks it as not stored; StoreAttrib sends
    // it.
    EXPECT_FALSE(osd.AttributesStored());
    // The mode is given before the colour in the call but is kept as the last byte of the entry.
    const std::uint8_t expected[4] = {81, 90, 240, 2};
    EXPECT_TRUE(std::equal(expected, expected + 4, osd.AttributeEntry(1, 1)));
    osd.DefAttrib(2, 3, 7, 1, 2, 3); // a mode above 2 keeps the mode
    EXPECT_EQ(osd.AttributeEntry(2, 3)[3], 2);
    EXPECT_EQ(osd.AttributeEntry(2, 3)[0], 1);
    osd.DefAttrib(2, 4, 0, 9, 9, 9); // no entry 4
    // Attribute 1 starts at byte 16 and its entry 1 at byte 4 of that, so this is the luma byte.
    // The controller still holds 16 from construction until the store puts 81 there.
    EXPECT_EQ(display->Get(0x308).layers[0].attributes[16 + 4], 16); // not sent yet
    osd.StoreAttrib();
    EXPECT_TRUE(osd.AttributesStored());
    EXPECT_EQ(display->Get(0x308).layers[0].attributes[16 + 4], 81);
}

TEST_F(OsdTest, BitmapLoadAndBorders)
{
    cDorvOsd& osd = Make(0, 0, 1, 0);
    std::uint8_t bitmap[OsdBitmapSize] = {};
    // Steps of 7 make neighbouring bytes differ, so a load that is shifted by a byte or a row does
    // not compare equal.
    for (unsigned i = 0; i < OsdBitmapSize; ++i)
        bitmap[i] = static_cast<std::uint8_t>(i * 7);
    // Only the low seven bits choose the character: 0x85 loads character 5.
    osd.SetBitmap(0x85, bitmap);
    const auto c = display->Get(0x308);
    EXPECT_EQ(c.bitmapLoads[5], 1u);
    EXPECT_TRUE(std::equal(bitmap, bitmap + OsdBitmapSize, c.bitmaps[5].begin()));
    // The load must leave the controller out of bitmap mode, ready for characters again.
    EXPECT_EQ(c.bitmapMode, 0);

    auto border = [](const std::uint8_t* b, unsigned r, unsigned col) {
        return (b[r * OsdBitmapRowBytes + col / 8] >> (col % 8)) & 1;
    };
    auto bodyAt = [](std::vector<std::pair<unsigned, unsigned>> pixels) {
        std::vector<std::uint8_t> b(OsdBitmapSize, 0);
        for (unsigned r = 0; r < OsdBitmapRows; ++r)
            b[r * OsdBitmapRowBytes] = 0xFF; // stale border, cleared by SetBorder
        for (auto [r, col] : pixels) {
            // Body pixels start at bit 36 of the row, behind the border planes.
            const unsigned bit = 36 + col;
            b[r * OsdBitmapRowBytes + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        return b;
    };
    // Each body pixel lights a square that reaches the width to each side and is cut at the
    // glyph's edges. Pixel (63,23) with width 6 gives rows 57 to 63 and columns 17 to 23. The two
    // pixels at columns 2 and 20 with width 9 reach columns 0 to 11 and 11 to 23, and so form one
    // band.
    const struct {
        std::vector<std::pair<unsigned, unsigned>> body;
        std::uint32_t width;
        std::pair<unsigned, unsigned> rowsLit, columnsLit; // inclusive bounds of the square
    } rows[] = {
        {{{0, 0}}, 1, {0, 1}, {0, 1}},
        {{{0, 0}}, 6, {0, 6}, {0, 6}},
        {{{63, 23}}, 6, {57, 63}, {17, 23}},
        {{{30, 12}}, 2, {28, 32}, {10, 14}},
        {{{30, 3}}, 0, {30, 30}, {3, 3}},
        // Two squares that meet, and widths past the glyph's size.
        {{{10, 2}, {10, 20}}, 9, {1, 19}, {0, 23}},
        {{{30, 12}}, 40, {0, 63}, {0, 23}},
        {{{0, 23}}, 100, {0, 63}, {0, 23}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        auto b = bodyAt(row.body);
        cDorvOsd::SetBorder(b.data(), row.width);
        for (unsigned r = 0; r < OsdBitmapRows; ++r)
            for (unsigned col = 0; col < OsdHdColumns; ++col) {
                const bool inside = r >= row.rowsLit.first && r <= row.rowsLit.second &&
                                    col >= row.columnsLit.first && col <= row.columnsLit.second;
                // ASSERT ends the test at the first wrong pixel instead of reporting up to 1536 of
                // them.
                ASSERT_EQ(border(b.data(), r, col), inside ? 1 : 0) << r << "," << col;
            }
        // The body plane is left as it was.
        const auto body = bodyAt(row.body);
        for (unsigned r = 0; r < OsdBitmapRows; ++r)
            for (unsigned col = 0; col < OsdHdColumns; ++col)
                ASSERT_EQ(GetBodyPixel(b.data(), r, col), GetBodyPixel(body.data(), r, col));
    }
}

TEST_F(OsdTest, PresetsPerVariantAndFormat)
{
    struct Grid {
        std::uint8_t bank;
        std::uint8_t regs[18]; // bank registers 0-17 as written (14, 15: cell count)
    };
    // Helper: expected registers of a preset.
    auto preset = [](std::uint8_t z1, std::uint8_t z2, std::uint8_t z3, int top, int left, int rows, int columns,
                     int width, int height, std::uint8_t control) {
        // Builds the register values from readable figures. Positions carry fixed offsets (top +
        // 2, left + 8), and counts and sizes are stored reduced. For 14 rows of 24 cells register
        // 4 gets 13, and registers 14 and 15 get 335 as 0x4F and 1.
        std::array<std::uint8_t, 18> r{};
        r[0] = std::uint8_t((top + 2) & 0xFF);
        r[1] = std::uint8_t(((top + 2) >> 8) & 1);
        r[2] = std::uint8_t((left + 8) & 0xFF);
        r[3] = std::uint8_t(((left + 8) >> 8) & 7);
        r[4] = std::uint8_t(rows - 1);
        r[5] = std::uint8_t(columns - 1);
        r[6] = std::uint8_t(width - 1);
        r[7] = std::uint8_t(height - 2);
        r[8] = 0;
        r[9] = z1;
        r[10] = z2;
        r[11] = z3;
        r[14] = std::uint8_t((rows * columns - 1) & 0xFF);
        r[15] = std::uint8_t((rows * columns - 1) >> 8);
        r[17] = control;
        return r;
    };
    const auto sd625 = preset(17, 24, 35, 18, 24, 14, 24, 18, 13, 2);
    const auto sd525 = preset(17, 24, 35, 18, 24, 12, 24, 18, 13, 2);
    const auto hd1080 = preset(31, 0, 23, 14, 184, 16, 24, 32, 24, 2);
    const auto hd720 = preset(55, 0, 15, 18, 122, 12, 24, 56, 16, 1);
    // Stands for a bank that gets no preset and keeps the zeros of a new model.
    const std::array<std::uint8_t, 18> none{};
    // Variant 1 uses a bank of its own for each layer. Variants 2 and 3 put the HD preset into
    // banks 0 and 0x20 and SD into 0x40; in HD mode 0 the three of them take the SD preset.
    // Variant 4 writes only bank 0, and in HD mode 0 nothing.
    const struct {
        std::uint32_t standard, hdMode, variant;
        std::vector<std::pair<std::uint8_t, std::array<std::uint8_t, 18>>> banks;
    } rows[] = {
        {0, 1, 1, {{0x40, sd625}, {0x20, hd1080}, {0x00, none}}},
        {1, 2, 1, {{0x40, sd525}, {0x20, hd720}}},
        {0, 1, 0, {{0x00, hd1080}}}, // the HD preset last, into the same bank
        {0, 0, 2, {{0x00, sd625}, {0x20, sd625}, {0x40, sd625}}},
        {1, 1, 3, {{0x00, hd1080}, {0x20, hd1080}, {0x40, sd525}}},
        {0, 2, 4, {{0x00, hd720}, {0x20, none}}},
        {0, 0, 4, {{0x00, none}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.standard << "/" << row.hdMode << "/" << row.variant);
        cDorvOsd& osd = Make(0, row.standard, row.hdMode, row.variant);
        EXPECT_EQ(osd.Bank(), 0);
        const auto c = display->Get(0x308);
        for (const auto& [bank, expected] : row.banks) {
            const auto& regs = Layer(c, bank).registers;
            // Registers 12, 13 and 16 are left out: they take the address and the character data
            // and change with each cell written during construction.
            for (unsigned r : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 14u, 15u, 17u})
                EXPECT_EQ(regs[r], expected[r]) << "bank " << int(bank) << " reg " << r;
        }
        engines.clear();
        board.ClearPortWrites();
        // A new model after clearing the port writes drops the registers of the last row, which
        // the rows that expect an empty bank depend on.
        display = std::make_unique<Sim::DisplayModel>(board);
    }
}

TEST_F(OsdTest, LayerEnablePerVariant)
{
    // Variant 1: EnableOsd by bank; the SD layer shows value 2 in the HD modes.
    cDorvOsd& v1 = Make(0, 0, 1, 1);
    EXPECT_EQ(Layer(display->Get(0x308), 0x20).registers[30], 1);
    EXPECT_EQ(Layer(display->Get(0x308), 0x40).registers[30], 2);
    // With bank 0 as the target, one call switches both layers.
    v1.EnableOsd(0);
    EXPECT_EQ(Layer(display->Get(0x308), 0x20).registers[30], 0);
    EXPECT_EQ(Layer(display->Get(0x308), 0x40).registers[30], 0);
    v1.TargetOsd(0, 0);
    EXPECT_EQ(v1.Bank(), 0x40);
    // Now only the SD bank is the target, so the HD layer stays off.
    v1.EnableOsd(1);
    EXPECT_EQ(Layer(display->Get(0x308), 0x40).registers[30], 2);
    EXPECT_EQ(Layer(display->Get(0x308), 0x20).registers[30], 0);
    v1.TargetOsd(1, 1);
    v1.EnableOsdMS(1, 1);
    EXPECT_EQ(Layer(display->Get(0x308), 0x00).registers[30], 3);
    display->ClearWrites(0x308);
    v1.EnableOSDs(1, 1); // nothing on this variant
    EXPECT_TRUE(display->Get(0x308).writes.empty());
    engines.clear();

    // Variants 2 and 3: shared or own channel register, then the SD layer.
    cDorvOsd& even = Make(2, 0, 1, 2);
    cDorvOsd& odd = Make(3, 0, 1, 2);
    for (cDorvOsd* osd : {&even, &odd})
        osd->setIndependantChannelMode(true);
    EXPECT_EQ(even.ChannelBase(), 32);
    EXPECT_EQ(odd.ChannelBase(), 64);
    display->ClearWrites(0x30A);
    odd.EnableOSDs(0, 1);
    // Register 30 of a bank is its enable. The odd instance uses bank 0x20 (0x3E), the even one
    // bank 0 (30), and both then set the SD layer at 0x5E. Off is 4, on is 5 for a channel and 7
    // for SD. The writes to 0x62 enclose the change.
    EXPECT_EQ(display->Get(0x30A).writes, (Writes{{0x62, 2}, {0x3E, 4}, {0x5E, 7}, {0x62, 0}}));
    display->ClearWrites(0x30A);
    even.EnableOSDs(1, 0);
    EXPECT_EQ(display->Get(0x30A).writes, (Writes{{0x62, 2}, {30, 5}, {0x5E, 4}, {0x62, 0}}));
    even.setIndependantChannelMode(false);
    EXPECT_EQ(even.ChannelBase(), 0);
    display->ClearWrites(0x30A);
    even.EnableOSDs(1, 1);
    // In shared mode the same value goes to both channel registers, 30 and 0x3E.
    EXPECT_EQ(display->Get(0x30A).writes, (Writes{{0x62, 2}, {30, 5}, {0x3E, 5}, {0x5E, 7}, {0x62, 0}}));
    engines.clear();

    // Variants 4 and above: one channel base per instance, enable only in
    // independent mode; variants 0 and 1 never take a base.
    std::vector<cDorvOsd*> four;
    // The table is empty again, so these engines are instances 0 to 4. Four bases are handed out
    // in turn, and the fifth engine gets 32 again.
    for (int i = 0; i < 5; ++i)
        four.push_back(&Make(4, 0, 1, 4));
    const std::uint8_t bases[5] = {32, 64, 128, 160, 32};
    for (int i = 0; i < 5; ++i) {
        display->ClearWrites(0x320);
        four[i]->EnableOSDs(1, 0);
        // In shared mode this variant writes nothing at all.
        EXPECT_TRUE(display->Get(0x320).writes.empty());
        four[i]->setIndependantChannelMode(true);
        EXPECT_EQ(four[i]->ChannelBase(), bases[i]);
        four[i]->EnableOSDs(1, 0);
        // One write to register 30 of the instance's own bank; the second argument adds none.
        EXPECT_EQ(display->Get(0x320).writes, (Writes{{std::uint8_t(bases[i] + 30), 1}}));
    }
    cDorvOsd& v0 = Make(0, 0, 1, 0);
    v0.setIndependantChannelMode(true);
    EXPECT_FALSE(v0.IndependentMode());
    EXPECT_EQ(v0.ChannelBase(), 0);
}

TEST_F(OsdTest, InstanceTableHoldsTwentyFourAndRestartsWhenEmpty)
{
    for (int i = 0; i < 25; ++i)
        Make(i, 0, 1, 1, 24);
    // The count stops at the size of the table.
    EXPECT_EQ(cDorvOsd::S_NbInstances_U32, 24u);
    for (unsigned i = 0; i < 24; ++i) {
        EXPECT_EQ(cDorvOsd::S_pTabInstances_O[i], engines[i].get());
        EXPECT_EQ(engines[i]->Instance(), i);
    }
    // The 25th engine works but is not in the table.
    for (cDorvOsd* p : cDorvOsd::S_pTabInstances_O)
        EXPECT_NE(p, engines[24].get());
    engines.erase(engines.begin() + 3);
    // Removing an engine empties its slot without moving the others, so the remaining engines keep
    // their instance numbers and the count stays 24.
    EXPECT_EQ(cDorvOsd::S_pTabInstances_O[3], nullptr);
    EXPECT_EQ(cDorvOsd::S_NbInstances_U32, 24u);
    engines.clear();
    // The count restarts only once the table is empty, and the next engine is instance 0 again.
    EXPECT_EQ(cDorvOsd::S_NbInstances_U32, 0u);
    EXPECT_EQ(Make(0, 0, 1, 1).Instance(), 0u);
    EXPECT_EQ(cDorvOsd::S_pTabInstances_O[0], engines[0].get());
}

} // namespace

}  // namespace DorvOsdTestsCases
}  // namespace
