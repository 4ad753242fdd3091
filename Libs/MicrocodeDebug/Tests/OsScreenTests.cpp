// The microcode OS screen: task exchange and order, exceptions, the stack
// walk and the map file, and the memory dump through the console.
#include "ScreenProbes.h"
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenConsole.h"
#include "UCodeDebugScreenOAL.h"
#include "UcodeMap.h"

#include <Sim/DebugMailbox.h>
#include <Sim/MicrocodeToolbox.h>
#include <Tests/MailboxFixture.h>

#include <QrvTest/LeftBeside.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OsScreenTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Checks the microcode OS screen: its task table, its exception views with the stack walk and the
// map lookup, and the memory dump. Task records arrive a few per block and are merged into a table
// that lasts from block to block; a synchro byte tells a new block from a repeated one and is
// echoed as acknowledgement. Exceptions come from a separate area that the screen reads through a
// pointer, so a test can change it between drawings. The tests on the board add a console and a
// simulated toolbox, which answer the dump's read command.
constexpr unsigned PgUp = 274, PgDn = 276, CtrlLeft = 0x210F, CtrlRight = 0x2110;

// A task record at slot k of the block.
void PutTask(BlockBuilder& b, unsigned slot, std::uint32_t index, std::uint32_t priority, std::uint32_t klass,
             const char* name, std::uint32_t state = 0)
{
    // Records are 93 bytes apart from byte 37, so slot 1 starts at 130. An index of 0xFFFFFFFF in
    // place of a record ends the list, which the tests write themselves after the last task.
    const unsigned off = 37 + 93 * slot;
    b.Be32(off, index).Be32(off + 4, priority).Be32(off + 8, klass).Text(off + 20, name, 16).Be32(off + 37, state);
}

class OsScreen : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The screen keeps using infos through this pointer, so the screen is released in TearDown
        // while the member still exists.
        screen = std::make_unique<CUCodeDebugScreenOAL>(&infos);
    }
    void TearDown() override
    {
        screen.reset();
        ScreenFixture::TearDown();
    }
    // The infos area as the microcode writes it (big-endian words).
    void Raise(const std::string& reason, std::uint32_t nextPc, std::uint32_t stackAddress,
               const std::vector<std::pair<unsigned, std::uint32_t>>& stackWords, std::uint32_t kind = 0)
    {
        // The reason fills at most 255 bytes, the word at 256 is the kind, the next PC is at 276,
        // the stack address at 280, and the copy of the stack starts at 284. A stack word at
        // offset 12 therefore lands at 296.
        BlockBuilder b(sizeof infos);
        b.Text(0, reason, 255).Be32(256, kind).Be32(260, 0x18).Be32(264, 4).Be32(268, 0xC).Be32(276, nextPc);
        b.Be32(280, stackAddress);
        for (auto [offset, word] : stackWords)
            b.Be32(284 + offset, word);
        b.CopyTo(reinterpret_cast<unsigned char*>(&infos), sizeof infos);
    }

    OS_RT_DEBUG_INFOS infos{};
    std::unique_ptr<CUCodeDebugScreenOAL> screen;
};
} // namespace

TEST_F(OsScreen, TaskExchangeSortsAndAcknowledges)
{
    // The sort keys work out as 250 + 100 = 350 for the task of class 0 and 10 + 300 = 310 for the
    // one of class 1. Class can outweigh priority: in the second block, priority 100 in class 1
    // gives 400 and goes to the top.
    BlockBuilder b;
    b.U8(16, 7);
    PutTask(b, 0, 0, 250, 0, "low key");
    PutTask(b, 1, 1, 10, 1, "class one");
    // The end mark sits where a third record would start. Sorting waits for it.
    b.Be32(37 + 93 * 2, 0xFFFFFFFF);
    Load(b);
    screen->FetchDatas();
    EXPECT_EQ(screen->TaskCount(), 2u);
    EXPECT_EQ(screen->SortedOrder(), (std::vector<unsigned>{0, 1})) << "350 before 310";
    EXPECT_EQ(out[4], 7) << "acknowledged in byte 4";

    // A second block with a new synchro byte adds a higher task; order by key.
    BlockBuilder c;
    c.U8(16, 8);
    PutTask(c, 0, 2, 100, 1, "high");
    c.Be32(37 + 93, 0xFFFFFFFF);
    Load(c);
    screen->FetchDatas();
    EXPECT_EQ(screen->TaskCount(), 3u);
    EXPECT_EQ(screen->SortedOrder(), (std::vector<unsigned>{2, 0, 1})) << "400, 350, 310";

    // The same synchro byte changes nothing but is acknowledged again.
    ClearOut();
    // The name changes but the synchro byte stays 8, so the record must be ignored while the
    // acknowledgement is still written.
    PutTask(c, 0, 2, 1, 0, "changed");
    Load(c);
    screen->FetchDatas();
    EXPECT_STREQ(screen->TaskAt(2).Name, "high");
    EXPECT_EQ(out[4], 8);
}

TEST_F(OsScreen, TaskIndicesOutsideTheTableAreIgnored)
{
    BlockBuilder b;
    b.U8(16, 1);
    // Indices 0 to 63 are accepted, so 64 is the first one outside the table.
    PutTask(b, 0, 64, 1, 0, "too far");
    PutTask(b, 1, 3, 1, 0, "kept");
    PutTask(b, 2, 0x7FFFFFFF, 1, 0, "far too far");
    Load(b);
    screen->FetchDatas();
    // The count is the highest index kept plus one, not the number of tasks received: a single
    // task at index 3 gives 4.
    EXPECT_EQ(screen->TaskCount(), 4u);
    EXPECT_STREQ(screen->TaskAt(3).Name, "kept");
    EXPECT_TRUE(screen->SortedOrder().empty()) << "three tasks: not sorted until the list ends";
}

TEST_F(OsScreen, NoTasksFlagLeavesTheTable)
{
    BlockBuilder b;
    b.Be32(4, 1).U8(16, 3);
    PutTask(b, 0, 0, 1, 0, "ignored");
    Load(b);
    screen->FetchDatas();
    EXPECT_EQ(screen->TaskCount(), 0u);
    // With the flag at byte 4 set the block is not even acknowledged, although its synchro byte is
    // new.
    EXPECT_EQ(out[4], 0);
}

TEST_F(OsScreen, OwnOsTasksGolden)
{
    Load(ScreenProbes::OsTasks(false, 1));
    const Grid g = Draw(*screen, 1);
    EXPECT_TRUE(MatchesGolden(g, "os-tasks-own.txt"));
    EXPECT_EQ(g.Attr(3, 1), CScreen::color(15, 0));
    EXPECT_EQ(g.Attr(6, 1), CScreen::color(7, 0));
}

TEST_F(OsScreen, LinuxTasksGoldenAndColumnSets)
{
    Load(ScreenProbes::OsTasks(true, 1));
    EXPECT_TRUE(MatchesGolden(Draw(*screen, 1), "os-tasks-linux.txt"));
    screen->Key(CtrlLeft);
    // There are three column sets, and stepping goes round in both directions: left from 0 gives
    // 2, then right twice gives 0 and 1.
    EXPECT_EQ(screen->ColumnSet(), 2u) << "Ctrl+Left from set 0 gives set 2";
    ExpectRows(Draw(*screen, 0),
               {{5, "## PRIO      NAME     Exec time: Min        Mean        Max      Last (Exec us)"},
                {6, "01 050 1 0 3       uc_mailbox"},
                {7, "02 120 0 1 A      kworker/0:1 000000009 000000030 000000800 000000025"}});
    screen->Key(CtrlRight);
    screen->Key(CtrlRight);
    EXPECT_EQ(screen->ColumnSet(), 1u);
}

TEST_F(OsScreen, StateTextsAndPages)
{
    BlockBuilder b;
    b.U8(16, 1);
    // State 3 has a name, while 9 has none and is drawn as Invalid. Priority 5 sorts before 4, so
    // task a is on row 6 and b on row 7.
    PutTask(b, 0, 0, 5, 0, "a", 3);
    PutTask(b, 1, 1, 4, 0, "b", 9);
    b.Be32(37 + 93 * 2, 0xFFFFFFFF);
    Load(b);
    const Grid g = Draw(*screen, 1);
    EXPECT_EQ(g.At(6, 26, 10), " SUSPENDED");
    EXPECT_EQ(g.At(7, 26, 10), "   Invalid");
    screen->Key(PgUp);
    EXPECT_EQ(screen->FirstRow(), 0u);
    for (int i = 0; i < 5; ++i)
        screen->Key(PgDn);
    // The table has 64 places and a page shows 16, so paging stops at 64 - 16 = 48 however often
    // the key is pressed.
    EXPECT_EQ(screen->FirstRow(), 48u);
    ExpectRows(Draw(*screen, 0), {{6, ""}});
}

TEST_F(OsScreen, ViewsAndCommands)
{
    struct Case {
        unsigned key;
        unsigned view;
        std::uint32_t command;
    };
    // The cases share one screen, so their order matters. C steps through views 1, 2 and 0, c
    // steps back from 0 to 2, while e and x go straight to views 1 and 2. The keys r, + and - keep
    // the view and send commands 1, 2 and 3.
    const Case cases[] = {{'C', 1, 0}, {'C', 2, 0}, {'C', 0, 0}, {'c', 2, 0}, {'e', 1, 0},
                          {'x', 2, 0}, {'r', 2, 1}, {'+', 2, 2}, {'-', 2, 3}};
    for (const Case& c : cases) {
        ClearOut();
        screen->Key(c.key);
        EXPECT_EQ(screen->View(), c.view) << char(c.key);
        EXPECT_EQ(OutWord(0), c.command) << char(c.key);
    }
}

TEST_F(OsScreen, ExceptionViewsAndNullArea)
{
    screen->Key('e');
    ExpectRows(Draw(*screen, 1), {{12, "                                 NO EXCEPTION"}});
    // The area is filled after the view was chosen and drawn, and the next drawing picks it up.
    // The stack word 0xDEADBEEF shows as DE AD BE EF because the area holds big-endian words.
    Raise("bus error", 0x80001234, 0x20000000, {{0, 0xDEADBEEF}});
    const Grid g = Draw(*screen, 1);
    ExpectRows(g, {{2, "EXCEPTION! (bus error)"},
                   {4, "                       0x00000018 0x00000004  0x0000000c    0x80001234"},
                   {7, "0x20000000 DE AD BE EF 00 00 00 00 00 00 00 00 00 00 00 00 ................"}});
    EXPECT_EQ(g.Attr(2, 1), CScreen::color(15, 4));
    // With kind 1 the reason is still drawn, but the register rows of kind 0 must be gone.
    Raise("oops", 0, 0, {}, 1);
    ExpectRows(Draw(*screen, 1), {{2, "EXCEPTION! (oops)"}, {3, ""}, {4, ""}});

    // Without the area the screen draws without its exception part.
    CUCodeDebugScreenOAL bare(nullptr);
    bare.Key('x');
    ExpectRows(Draw(bare, 1), {{2, ""}, {12, "                                 NO EXCEPTION"}});
}

TEST_F(OsScreen, ReasonIsReadWithinItsField)
{
    // Without a zero byte, reading the reason as an ordinary C string would run on into the fields
    // behind it.
    std::vector<std::uint8_t> raw(sizeof infos, 'R'); // no zero anywhere
    std::memcpy(&infos, raw.data(), raw.size());
    screen->Key('e');
    const Grid g = Draw(*screen, 1);
    EXPECT_EQ(g.At(2, 1, 12), "EXCEPTION! (");
    // The 12 characters of the heading and 255 of the reason make 267. Rows 2 to 4 take 240 of
    // them at 80 columns, so 27 run on into row 5.
    EXPECT_EQ(g.Row(5).substr(0, 13), "RRRRRRRRRRRRR") << "255 characters run on";
}

TEST(StackWalk, FollowsTheFrameChainInsideTheStack)
{
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, std::uint32_t>> words;
        std::vector<std::uint32_t> entries;
    };
    // The first entry is the next PC and the second the word at offset 12, even when that is zero.
    // After them come frame pairs, a pointer followed by a return address. In the chain case the
    // pair at 16 leads to offset 100 and that one to 200. The pair at 200 points outside the
    // stack, so its return address is still listed but the walk ends there.
    const std::uint32_t sp = 0x10000000;
    const Case cases[] = {
        {"no frame: two entries", {{12, 0x80002000}}, {0x80001000, 0x80002000}},
        {"0x80000400 is never a frame", {{8, sp + 100}, {12, 0x80000400}}, {0x80001000, 0x80000400}},
        {"a chain of two frames",
         {{16, sp + 100}, {20, 0x80003000}, {100, sp + 200}, {104, 0x80004000}, {200, sp + 2000}, {204, 0x80005000}},
         {0x80001000, 0, 0x80003000, 0x80004000, 0x80005000}},
        {"a pair past the 996 bytes is not used", {{16, sp + 992}, {20, 0x80003000}}, {0x80001000, 0, 0x80003000}},
        {"a frame pointer below the stack", {{16, sp - 4}, {20, 0x80003000}}, {0x80001000, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> stack(996, 0);
        // Stored high byte first, the order in which the walk reads the words.
        for (auto [offset, word] : c.words)
            for (int i = 0; i < 4; ++i)
                stack[offset + i] = static_cast<std::uint8_t>(word >> (24 - 8 * i));
        EXPECT_EQ(CUCodeDebugScreenOAL::MCF547xStackWalk(0x80001000, stack.data(), sp), c.entries) << c.name;
    }
    // A frame that points at itself: 100 entries at most.
    std::vector<std::uint8_t> loop(996, 0);
    // The pair at offset 40 points back to offset 40, so without a limit the walk would never end.
    const std::uint32_t words[2] = {sp + 40, 0x80006000};
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 4; ++i)
            loop[40 + 4 * w + i] = static_cast<std::uint8_t>(words[w] >> (24 - 8 * i));
    EXPECT_EQ(CUCodeDebugScreenOAL::MCF547xStackWalk(0, loop.data(), sp).size(), 100u);
}

TEST(UcodeMap, ResolvesNamesFromTheTextSection)
{
    // Names count from the "# .text" line on, so boot, which stands before it, is not found. Names
    // starting with @ or a dot resolve to unknown. The label of size 0 at 80000700 still covers
    // 80000710, and the .data line after it does not stop the search, but the .rodata line does,
    // so the symbol called never is not reached. Of the 120 letters 79 are kept.
    const std::string map = "header\n"
                            "80000000 00000400 .text   boot\n"
                            "# .text\n"
                            "  80000400 00000100 .text   start_up\n"
                            "80000500 00000100 .text   @local\n"
                            "80000600 00000100 .text   .hidden\n"
                            "80000700 00000000         label_a\n"
                            "80000780 00000040 .data   after_label\n"
                            "80000800 00000100 .text   " + std::string(120, 'n') + "\n"
                            "80000900 00000100 .rodata table\n"
                            "80000A00 00000100 .text   never\n";
    std::FILE* file = tmpfile();
    std::fputs(map.c_str(), file);
    // Writing left the position at the end of the file, and the lookup reads on from where the
    // stream stands.
    std::rewind(file);
    std::vector<std::string> names;
    const std::vector<std::uint32_t> addresses = {0x80000400, 0x800004FF, 0x80000500, 0x80000650, 0x80000710,
                                                  0x80000850, 0x80000A10, 0x80000100, 0x7FFFFFFF};
    ASSERT_TRUE(CUcodeMap::Resolve(file, addresses, names));
    std::fclose(file);
    const std::vector<std::string> expected = {"start_up", "start_up", "unknown", "unknown", "label_a",
                                               std::string(79, 'n'), "unknown", "unknown", "unknown"};
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(CUcodeMap::Resolve("/nonexistent/ucode.map", addresses, names));
    // A failed lookup still fills the names, so a caller can print them without checking each one.
    EXPECT_EQ(names[0], "unknown");
}

TEST(UcodeMap, FindsASymbolsPlace)
{
    std::FILE* file = tmpfile();
    std::fputs("80010000 00000040 .bss   other\n8001F000 00000400 .bss   S_OAL_pTasks_X\n", file);
    std::rewind(file);
    std::uint32_t address = 0, size = 0;
    EXPECT_TRUE(CUcodeMap::FindSymbol(file, "S_OAL_pTasks_X", address, size));
    EXPECT_EQ(address, 0x8001F000u);
    EXPECT_EQ(size, 0x400u);
    // The first search moved the stream forward, so it is rewound to let the second one see the
    // whole map.
    std::rewind(file);
    EXPECT_FALSE(CUcodeMap::FindSymbol(file, "missing", address, size));
    std::fclose(file);
}

namespace {
// Builds on the mailbox fixture to get a board and a root folder, so it has to connect the debug
// screens to its own console and buffers.
class OsScreenOnBoard : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        CScreen::getInstance().clear();
        CUCodeDebugScreen::S_Init(&console, in, out);
        // The synchro byte is held for the class, not for one screen, so a value left by an
        // earlier test could make a new block look already handled.
        CUCodeDebugScreenOAL::ResetSynchro();
        toolbox = std::make_unique<Sim::MicrocodeToolbox>(board);
        consoleScreen = std::make_unique<CUCodeDebugScreenConsole>();
        screen = std::make_unique<CUCodeDebugScreenOAL>(nullptr);
    }
    void TearDown() override
    {
        screen.reset();
        consoleScreen.reset();
        toolbox.reset();
        // The connection is static and would otherwise keep pointing at this fixture's buffers
        // after they are gone. It is cut once the screens are released.
        CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr);
        MailboxFixture::TearDown();
    }
    void WriteFile(const std::string& path, const std::string& text)
    {
        const std::filesystem::path full = root + path;
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk when
        // the function returns.
        std::ofstream(full) << text;
    }
    std::string ReadFile(const std::string& path)
    {
        // This local stream hides the member buffer of the same name. A missing file gives an
        // empty string, which makes the searches in the tests fail rather than crash.
        std::ifstream in(root + path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    CNqzConsole console;
    unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char out[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
    std::unique_ptr<Sim::MicrocodeToolbox> toolbox;
    std::unique_ptr<CUCodeDebugScreenConsole> consoleScreen;
    std::unique_ptr<CUCodeDebugScreenOAL> screen;
};
} // namespace

TEST_F(OsScreenOnBoard, DumpCollectsTheMemoryReadIntoTheLogFile)
{
    // The size 0x40 is 64 bytes, hence -s64 in the command and four lines of 16 bytes, the last at
    // 0x8001F030.
    WriteFile(CUCodeDebugScreenOAL::DumpMapPath, "8001F000 00000040 .bss   S_OAL_pTasks_X\n");
    std::filesystem::create_directories(root + "/mnt/SYS/Versions/current/apps/data/log");
    ManualTicks ticks;
    ticks.step = 100000000; // 100 ms a reading
    // Key does not return until the dump is over, so the board has to answer from inside the wait:
    // each reading of the time lets it respond once.
    ticks.onRead = [this] { board.RespondOnce(); };
    toolbox->PokeMemory(0x8001F000, {0xCA, 0xFE});
    screen->Key('d');
    const std::string dump = ReadFile(CUCodeDebugScreenOAL::DumpPath);
    EXPECT_NE(dump.find("mrr -a0x8001F000 -s64\r\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("0x8001F000 CA FE"), std::string::npos) << dump;
    EXPECT_NE(dump.find("0x8001F030"), std::string::npos) << "four 16-byte lines";
    EXPECT_EQ(toolbox->ConsoleLines(), (std::vector<std::string>{"mrr -a0x8001F000 -s64"}));
    const Grid g = Grid::Snapshot();
    EXPECT_EQ(g.At(23, 1, 25), "Extracting Kj3 callstack ");
    EXPECT_NE(g.Row(23).find("/468 ("), std::string::npos) << g.Row(23) << ": 3 x 76 + 240 expected";
    // No temporary file may remain beside the finished dump.
    EXPECT_EQ(QrvTest::LeftBeside(root + std::string(CUCodeDebugScreenOAL::DumpPath), ".tmp"),
              std::vector<std::string>{});
}

TEST_F(OsScreenOnBoard, DumpStopsAfterTheHardLimitOnAChattyConsole)
{
    WriteFile(CUCodeDebugScreenOAL::DumpMapPath, "8001F000 00000000 .bss   S_OAL_pTasks_X\n");
    std::filesystem::create_directories(root + "/mnt/SYS/Versions/current/apps/data/log");
    ManualTicks ticks;
    ticks.step = 1000000000; // 1 s a reading: text keeps coming
    int reads = 0;
    // New text arrives at each reading, so the console never falls quiet and the dump has to be
    // ended by its time limit. At one second a reading, 30 s pass well before 200 readings.
    ticks.onRead = [&] {
        ++reads;
        toolbox->AppendConsole("chatter\r\n");
    };
    screen->Key('d');
    EXPECT_LT(reads, 200) << "ended by the 30 s stop";
    const Grid g = Grid::Snapshot();
    EXPECT_NE(g.Row(23).find("/240 ("), std::string::npos) << "a symbol size of 0 expects 240: " << g.Row(23);
}

TEST_F(OsScreenOnBoard, DumpNeedsTheSymbolTheFolderAndTheOwnOs)
{
    // The conditions are added one by one, first the map and then the folder, so each press fails
    // for one known reason.
    screen->Key('d'); // no map: nothing happens
    EXPECT_TRUE(toolbox->ConsoleLines().empty());
    WriteFile(CUCodeDebugScreenOAL::DumpMapPath, "8001F000 00000040 .bss   S_OAL_pTasks_X\n");
    screen->Key('d'); // no log folder: nothing happens
    // Lets the board take a command if one had been posted, otherwise an empty list would prove
    // little.
    board.RespondOnce();
    EXPECT_TRUE(toolbox->ConsoleLines().empty());
    std::filesystem::create_directories(root + "/mnt/SYS/Versions/current/apps/data/log");
    BlockBuilder linux;
    // Word 0 marks Linux, and the word at byte 4 says that the block has no tasks, so the fetch
    // changes nothing but the kind of OS.
    linux.Be32(0, 1).Be32(4, 1);
    linux.CopyTo(in, sizeof in);
    screen->FetchDatas();
    screen->Key('d');
    board.RespondOnce();
    EXPECT_TRUE(toolbox->ConsoleLines().empty()) << "Linux: no dump";
}

TEST_F(OsScreenOnBoard, CallStackDecodedWithTheMapFile)
{
    OS_RT_DEBUG_INFOS area{};
    CUCodeDebugScreenOAL os(&area);
    BlockBuilder b(sizeof area);
    // Byte 276 is the next PC and stack offset 12 the second suspect address. The pair at offsets
    // 16 and 20 is a frame that points to offset 64 and returns to 80000530.
    b.Text(0, "address error", 255).Be32(276, 0x80000410).Be32(280, 0x10000000).Be32(284 + 12, 0x80000520);
    b.Be32(284 + 16, 0x10000000 + 64).Be32(284 + 20, 0x80000530);
    b.CopyTo(reinterpret_cast<unsigned char*>(&area), sizeof area);
    os.Key('x');
    CUCodeDebugScreen::S_Refresh(0, 1);
    Grid g = Grid::Snapshot();
    EXPECT_NE(g.Row(12).find("Decoding failed"), std::string::npos) << "no map file yet";
    WriteFile(CUCodeDebugScreenOAL::MapPath, "# .text\n80000400 00000100 .text   fault_here\n"
                                             "80000500 00000100 .text   caller\n");
    // The map is looked for again at a refresh that is not a full redraw, and the failure message
    // on row 12 has to disappear.
    CUCodeDebugScreen::S_Refresh(0, 0);
    g = Grid::Snapshot();
    ExpectRows(g, {{6, "Next PC (Suspected faulty accesses):"},
                   {7, "80000410 fault_here"},
                   {8, "80000520 caller"},
                   {9, "Call stack"},
                   {10, "80000530 caller"},
                   {12, ""}});
    // The fourth entry is the return address at offset 68, in the frame that the first pair points
    // to. It is zero here because that part of the stack was left empty.
    EXPECT_EQ(os.StackEntries().size(), 4u);
}

}  // namespace OsScreenTestsCases
}  // namespace
