#pragma once
// What the microcode debug screens' tests share: a fixture that gives one
// screen the console and the two debug buffers without a browser, a block
// builder, a reader of the 25 x 80 cells of the console and row checks with
// a readable difference, and whole-screen golden files.
#include "UCodeDebugScreen.h"
#include "UCodeDebugScreenFile.h"
#include "UCodeDebugScreenFileGroup.h"
#include "UCodeDebugScreenOAL.h"

#include <NqzConsole.h>
#include <NqzTimer.h>
#include <Screen.h>
#include <Sim/DebugBlock.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace MicrocodeDebugTest {

// A debug block as the microcode writes it: big-endian puts at byte offsets,
// texts, raw bytes.
using BlockBuilder = Sim::DebugBlock;
static_assert(BlockBuilder::MailboxSize == UCODE_DEBUG_BUFFER_IN_SIZE);

inline std::uint32_t Be32At(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The 25 x 80 cells of the console, read through CScreen::cell.
struct Grid {
    char text[25][81] = {};
    std::uint8_t attribute[25][80] = {};

    static Grid Snapshot()
    {
        Grid g;
        CScreen& s = CScreen::getInstance();
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                const CScreen::ScreenChar cell = s.cell(r, c);
                g.text[r - 1][c - 1] = cell.character >= 32 && cell.character < 127 ? static_cast<char>(cell.character) : ' ';
                g.attribute[r - 1][c - 1] = cell.attribute;
            }
        }
        return g;
    }
    // Row 1-25 with trailing blanks trimmed.
    std::string Row(int row) const
    {
        std::string line(text[row - 1], 80);
        line.erase(line.find_last_not_of(' ') + 1);
        return line;
    }
    // The text at a 1-based place, `length` characters.
    std::string At(int row, int column, int length) const { return std::string(text[row - 1] + column - 1, length); }
    std::uint8_t Attr(int row, int column) const { return attribute[row - 1][column - 1]; }
    std::string Text() const
    {
        std::string all;
        for (int r = 1; r <= 25; ++r)
            all += Row(r) + "\n";
        return all;
    }
};

inline ::testing::AssertionResult RowsMatch(const Grid& grid, const std::vector<std::pair<int, std::string>>& rows)
{
    std::ostringstream diff;
    bool ok = true;
    for (const auto& [row, expected] : rows) {
        std::string want = expected;
        want.erase(want.find_last_not_of(' ') + 1);
        const std::string got = grid.Row(row);
        if (got == want)
            continue;
        ok = false;
        std::size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at])
            ++at;
        diff << "row " << row << " differs at column " << at + 1 << ":\n  expected |" << want << "|\n  actual   |" << got
             << "|\n             " << std::string(at, ' ') << "^\n";
    }
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << diff.str() << "screen:\n" << grid.Text();
}

#define ExpectRows(grid, ...) EXPECT_TRUE(::MicrocodeDebugTest::RowsMatch((grid), __VA_ARGS__))

// The codec channel screen's pages as rows 5 to 20 start: the header line
// above page 0, each line's address, a blank row after each page. For the
// pages from `first` (five, none past page 63), and as a grid shows them.
inline std::vector<std::string> CodecChannelRowStarts(unsigned first)
{
    std::vector<std::string> rows;
    for (unsigned page = first; page < first + 5 && page < 64; ++page) {
        if (page == 0)
            rows.push_back("             00 01 02");
        for (unsigned line = 0; line < 2; ++line) {
            char address[16];
            std::snprintf(address, sizeof address, "  0x%08X", page * 32 + line * 16);
            rows.push_back(address);
        }
        rows.push_back("");
    }
    rows.resize(16);
    return rows;
}
inline std::vector<std::string> CodecChannelRowStarts(const Grid& grid)
{
    std::vector<std::string> rows;
    for (int row = 5; row <= 20; ++row) {
        const std::string text = grid.Row(row);
        rows.push_back(text.substr(0, text.rfind("  0x", 0) == 0 ? 12 : 21));
    }
    return rows;
}

// Whole-screen goldens: 25 lines, trailing blanks trimmed. QRV_UPDATE_GOLDEN=1
// writes them instead.
inline ::testing::AssertionResult MatchesGolden(const Grid& grid, const std::string& name)
{
    const std::string path = std::string(QRV_MICROCODE_DEBUG_GOLDEN_DIR) + "/" + name;
    const std::string actual = grid.Text();
    if (const char* update = std::getenv("QRV_UPDATE_GOLDEN"); update != nullptr && update[0] == '1') {
        std::ofstream(path) << actual;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path);
    if (!in)
        return ::testing::AssertionFailure() << "no golden file " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() == actual)
        return ::testing::AssertionSuccess();
    std::istringstream a(actual), e(expected.str());
    std::string la, le;
    std::ostringstream diff;
    for (int r = 1; r <= 25; ++r) {
        std::getline(a, la);
        std::getline(e, le);
        if (la != le)
            diff << "row " << r << ":\n  expected |" << le << "|\n  actual   |" << la << "|\n";
    }
    return ::testing::AssertionFailure() << name << " differs:\n" << diff.str();
}

// One screen driven without a browser: the console and the two buffers.
class ScreenFixture : public ::testing::Test {
protected:
    // Set up before the members of a derived fixture, so screens it holds
    // find the table ready.
    ScreenFixture()
    {
        CUCodeDebugScreen::S_Init(&console, in, out);
        CUCodeDebugScreenOAL::ResetSynchro();
        CUCodeDebugScreenFileGroup::ResetWindow();
        CUCodeDebugScreenFile::ResetWindow();
    }
    void SetUp() override
    {
        CScreen::getInstance().setColor(7, 0);
        CScreen::getInstance().clear();
    }
    void TearDown() override { CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr); }

    void Load(const BlockBuilder& block) { block.CopyTo(in, sizeof in); }
    void Load(const std::vector<std::uint8_t>& bytes)
    {
        for (std::size_t i = 0; i < sizeof in; ++i)
            in[i] = i < bytes.size() ? bytes[i] : 0;
    }
    std::uint32_t OutWord(unsigned word) const { return Be32At(out + 4 * word); }
    void ClearOut() { std::fill(std::begin(out), std::end(out), 0); }
    // Sends keys through the command-line editor, as the browser does.
    static void Keys(CUCodeDebugScreen& screen, std::initializer_list<unsigned> keys)
    {
        for (unsigned k : keys)
            screen.Key(k);
    }
    static void Type(CUCodeDebugScreen& screen, const std::string& text)
    {
        for (char c : text)
            screen.Key(static_cast<unsigned char>(c));
    }
    static Grid Draw(CUCodeDebugScreen& screen, int full)
    {
        CUCodeDebugScreen::S_Refresh(screen.Id(), full);
        return Grid::Snapshot();
    }

    CNqzConsole console;
    unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char out[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
};

// A tick clock moved by hand (1 tick = 1 ns), installed for a test's life.
// Other threads (the log server's) read it too: the time is atomic, and
// onRead runs only on the readings of the test's own thread (the one that
// made the clock), the only one that sets it.
class ManualTicks : public ITickGenerator {
public:
    ManualTicks() : owner(std::this_thread::get_id()) { GL_NqzTimer_O.SetTickGenerator(this); }
    ~ManualTicks() { GL_NqzTimer_O.SetTickGenerator(nullptr); }
    ManualTicks(const ManualTicks&) = delete;
    ManualTicks& operator=(const ManualTicks&) = delete;
    unsigned long long GetCurrentTick() override
    {
        if (std::this_thread::get_id() == owner && onRead)
            onRead();
        const unsigned long long by = step.load();
        return now.fetch_add(by) + by;
    }
    unsigned long long GetCpuFrequency() override { return 1000000000ull; }
    unsigned long long GetTimerResolution() override { return ~0ull; }
    void AdvanceMs(unsigned long long ms) { now += ms * 1000000ull; }

    std::atomic<unsigned long long> now{1000};
    std::atomic<unsigned long long> step{0};
    std::function<void()> onRead;

private:
    const std::thread::id owner;
};

} // namespace MicrocodeDebugTest
