// The microcode console screen over the shared RAM front end, with the
// simulated microcode's console (output ring writer and input side).
#include "ScreenTestSupport.h"
#include "UCodeDebugScreenConsole.h"

#include <Debug.h>
#include <Sim/MicrocodeToolbox.h>
#include <Tests/MailboxFixture.h>

#include <algorithm>
#include <memory>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConsoleScreenTestsCases {

using namespace MicrocodeDebugTest;

namespace {
// Runs the console screen against a simulated microcode that shares a RAM window with it. Text
// from the microcode passes through an output ring, which FetchData empties into the history that
// the screen draws. Typed keys build a line, which Enter posts to an input ring for the toolbox to
// take and answer through the output ring. Each ring has a busy byte for the microcode and a claim
// byte for the screen, and the cases write these bytes and the ring indices directly to create
// refusals. Sending needs input mode, entered with Tab.
constexpr std::size_t Area = 0x2304;
// ShiftPgUp is the Page Up code 274, or 0x112, with 0x4000 added.
constexpr unsigned Tab = 9, Enter = 13, Backspace = 8, Del = 268, Up = 269, Down = 270, Left = 271, Home = 273,
                   PgUp = 274, End = 275, PgDn = 276, ShiftPgUp = 0x4112;

// Offsets within the area: bytes 0 and 1 are the busy and claim bytes of the input ring, and 2 and
// 3 its indices. Bytes 69 and 70 are the busy and claim bytes of the output ring, 71 to 74 its
// read and write indices, and its 949 data bytes start at 75.
class ConsoleScreen : public MicrocodeTest::MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        _MMAP_COMRAM volatile* window = nullptr;
        ASSERT_EQ(comram->GetComramPointer(0, &window), 0);
        // The volatile qualifier is dropped so that the cases can set and read the shared bytes
        // through a plain pointer.
        base = const_cast<std::uint8_t*>(reinterpret_cast<volatile std::uint8_t*>(window));
        area = base + Area;
        CScreen::getInstance().clear();
        // The buffers and the console are registered for all screens at once, so this comes before
        // the screen is created.
        CUCodeDebugScreen::S_Init(&console, in, out);
        toolbox = std::make_unique<Sim::MicrocodeToolbox>(board);
        screen = std::make_unique<CUCodeDebugScreenConsole>();
    }
    void TearDown() override
    {
        // The screen and the toolbox go first, while the buffers and the board they work with
        // still exist. The static registration is then cleared, because it points at members of
        // this fixture.
        screen.reset();
        toolbox.reset();
        CUCodeDebugScreen::S_Init(nullptr, nullptr, nullptr);
        CDebug::m_bLockedKey = false;
        MailboxFixture::TearDown();
    }
    void SetOutput(unsigned read, unsigned write)
    {
        // The indices are stored high byte first: 948 is 0x03 then 0xB4.
        area[71] = static_cast<std::uint8_t>(read >> 8);
        area[72] = static_cast<std::uint8_t>(read);
        area[73] = static_cast<std::uint8_t>(write >> 8);
        area[74] = static_cast<std::uint8_t>(write);
    }
    unsigned OutputRead() const { return (area[71] << 8) | area[72]; }
    // The microcode takes what was sent and answers; the screen collects.
    void Exchange()
    {
        // The board answers before the screen collects, so one round can already bring text back.
        // Repeating it leaves room for answers that need more than one turn.
        for (int i = 0; i < 4; ++i) {
            board.RespondOnce();
            screen->FetchData();
        }
    }
    void TypeLine(const std::string& text)
    {
        for (char c : text)
            screen->Key(static_cast<unsigned char>(c));
    }
    void Send(const std::string& text)
    {
        // The line goes out only in input mode, so callers press Tab once beforehand.
        TypeLine(text);
        screen->Key(Enter);
        Exchange();
    }

    std::uint8_t* base = nullptr;
    std::uint8_t* area = nullptr;
    CNqzConsole console;
    unsigned char in[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char out[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
    std::unique_ptr<Sim::MicrocodeToolbox> toolbox;
    std::unique_ptr<CUCodeDebugScreenConsole> screen;
};
} // namespace

TEST_F(ConsoleScreen, CollectsAWrappingRing)
{
    for (unsigned i = 0; i < 949; ++i)
        area[75 + i] = static_cast<std::uint8_t>('A' + i % 26);
    // The read index is above the write index, so the text runs from 5 to the end and on from 0:
    // 944 bytes and then 2, which makes 946. Character 943 is therefore the last ring byte and 944
    // the first.
    SetOutput(5, 2);
    ASSERT_TRUE(screen->FetchData());
    const std::string h = screen->History();
    ASSERT_EQ(h.size(), 946u);
    EXPECT_EQ(h[0], static_cast<char>('A' + 5 % 26));
    EXPECT_EQ(h[943], static_cast<char>('A' + 948 % 26));
    EXPECT_EQ(h[944], 'A');
    EXPECT_EQ(h[945], 'B');
    EXPECT_EQ(OutputRead(), 2u);
    EXPECT_EQ(area[70], 0) << "claim released";
    EXPECT_FALSE(screen->FetchData()) << "nothing new";
}

TEST_F(ConsoleScreen, RefusesBusyRingsAndIndicesOutOfRange)
{
    struct Case {
        const char* name;
        unsigned read, write;
        std::uint8_t busy;
    };
    // The ring has 949 bytes, so 949 is the first index out of range. Equal indices mean an empty
    // ring.
    const Case cases[] = {{"write index above 948", 0, 949, 0},
                          {"read index above 948", 1000, 3, 0},
                          {"busy microcode", 0, 10, 1},
                          {"equal indices", 7, 7, 0}};
    for (const Case& c : cases) {
        // A new screen for each case keeps the history length at 0 unless this very fetch adds
        // something.
        screen = std::make_unique<CUCodeDebugScreenConsole>();
        SetOutput(c.read, c.write);
        area[69] = c.busy;
        EXPECT_FALSE(screen->FetchData()) << c.name;
        EXPECT_EQ(screen->HistoryLength(), 0u) << c.name;
        EXPECT_EQ(area[70], 0) << c.name << ": claim released";
        // A refused fetch leaves the read index alone, so no text is skipped.
        EXPECT_EQ(OutputRead(), c.read) << c.name;
        area[69] = 0;
    }
}

TEST_F(ConsoleScreen, HistoryKeepsTheNewest65535Bytes)
{
    for (int i = 0; i < 80; ++i) {
        // Each append is 900 bytes and the ring has 949, so the text must be fetched before the
        // next one goes in.
        toolbox->AppendConsole(std::string(899, static_cast<char>('a' + i % 26)) + "\r");
        ASSERT_TRUE(screen->FetchData());
    }
    const std::string h = screen->History();
    ASSERT_EQ(h.size(), 65535u);
    EXPECT_EQ(h.back(), '\r');
    EXPECT_EQ(h[h.size() - 2], static_cast<char>('a' + 79 % 26));
    // 80 * 900 = 72000 bytes were collected, so the oldest 6465 are gone. 6465 / 900 = 7, so the
    // history now starts inside the eighth text, made of the letter h.
    EXPECT_EQ(h.substr(0, 4), std::string(4, static_cast<char>('a' + (80 * 900 - 65535) / 900 % 26)));
}

TEST_F(ConsoleScreen, SendsLinesUnderTheHandshake)
{
    std::string l63(63, 'x');
    // The length counts the closing zero, so 64 bytes carry at most 63 characters.
    EXPECT_TRUE(screen->PostToUCode((l63 + '\0').c_str(), 64)) << "63 characters and the zero fit";
    // The microcode takes the first line here, so the refusals below come from their own
    // conditions and not from a ring that is still full.
    Exchange();
    std::string l64(64, 'y');
    EXPECT_FALSE(screen->PostToUCode(l64.c_str(), 65)) << "above 64 bytes";
    EXPECT_FALSE(screen->PostToUCode(l64.c_str(), 0));
    EXPECT_FALSE(screen->PostToUCode(nullptr, 3));
    area[0] = 1; // the microcode works on the input ring
    EXPECT_FALSE(screen->PostToUCode("ab", 3));
    area[0] = 0;
    area[2] = 65; // an index out of range: nothing is written
    const std::uint8_t before = area[3];
    EXPECT_FALSE(screen->PostToUCode("ab", 3));
    EXPECT_EQ(area[3], before);
    EXPECT_EQ(area[1], 0) << "claim released";
    // The first index is made valid again so that only the second, 70, can cause the next refusal.
    // Afterwards both are made equal, which leaves the ring empty.
    area[2] = area[3];
    area[3] = 70;
    EXPECT_FALSE(screen->PostToUCode("ab", 3));
    area[3] = area[2];
    EXPECT_EQ(toolbox->ConsoleLines(), (std::vector<std::string>{l63}));
}

TEST_F(ConsoleScreen, TypedLineIsSentInLowerCaseAndEchoed)
{
    screen->Key(Tab);
    EXPECT_TRUE(screen->InputMode());
    EXPECT_TRUE(CDebug::m_bLockedKey);
    Send("ABC");
    EXPECT_EQ(toolbox->ConsoleLines(), (std::vector<std::string>{"abc"}));
    // The echo comes back from the microcode through the output ring; it shows that the line made
    // the whole round trip.
    EXPECT_NE(screen->History().find("abc\r\n"), std::string::npos);
    EXPECT_EQ(screen->InputLine(), std::string(64, ' '));
    EXPECT_EQ(Grid::Snapshot().At(23, 3, 7), "Sent Ok");

    // 64 characters cannot go with their zero: the line stays.
    TypeLine(std::string(64, 'q'));
    // 64 characters and the zero make 65 bytes, one above the limit, so the post is refused and
    // the text remains for correction.
    screen->Key(Enter);
    EXPECT_EQ(Grid::Snapshot().At(23, 3, 11), "Sent failed");
    EXPECT_EQ(Grid::Snapshot().Attr(23, 3), CScreen::color(1, 0));
    EXPECT_EQ(screen->InputLine(), std::string(64, 'q'));
    screen->Key(Tab);
    EXPECT_FALSE(CDebug::m_bLockedKey);
}

// The microcode answers its commands with lines of its own, from its state
// (the version it was given, the board's fields), and any other command
// with one line saying so.
TEST_F(ConsoleScreen, TheMicrocodeAnswersItsCommands)
{
    // The low byte is the first part of the version and the next byte the second, giving 16.22.
    toolbox->SetUcodeVersion(16u | 22u << 8, 0);
    // Field by field, as a board's genlock goes: no field is missed.
    for (int field = 0; field < 3; ++field)
        board.AdvanceLines(board.LinesPerField());
    board.AdvanceLines(40);
    struct Case {
        const char* line;
        const char* answer;
    };
    // The uptime answer is matched from " s" on, which leaves out the number of seconds. Only the
    // first word of a line selects the command, as the extra words after fields show.
    const Case cases[] = {
        {"help", "commands: help, version, uptime, fields, mrr -a0x<address> -s<size>\r\n"},
        {"version", "microcode 16.22, system 2.1.0.15 12/3/2020\r\n"},
        {"uptime", " s, 3 fields\r\n"},
        {"fields extra words", "field 3 line 40, 3 worked, 0 missed, late 0-0 us\r\n"},
        {"frobnicate now", "frobnicate: unknown command (help lists them)\r\n"},
    };
    screen->Key(Tab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The history grows from case to case, so only the part added after this point is
        // examined.
        const std::size_t before = screen->History().size();
        Send(c.line);
        const std::string added = screen->History().substr(before);
        EXPECT_EQ(added.find(std::string(c.line) + "\r\n"), 0u) << "the echo first: " << added;
        EXPECT_NE(added.find(c.answer), std::string::npos) << added;
        // One answer line after the echo.
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 2) << added;
    }
}

TEST_F(ConsoleScreen, SentLinesHistoryHoldsTen)
{
    screen->Key(Tab);
    // Eleven lines go into a list of ten, so cmd0 drops out and the tenth Up reaches cmd1.
    for (int i = 0; i < 11; ++i)
        Send("cmd" + std::to_string(i));
    EXPECT_EQ(screen->SentCount(), 10u);
    std::vector<std::string> recalled;
    for (int i = 0; i < 12; ++i) {
        screen->Key(Up);
        recalled.push_back(screen->InputLine().substr(0, 5));
    }
    EXPECT_EQ(recalled.front(), "cmd10");
    EXPECT_EQ(recalled[9], "cmd1 ");
    EXPECT_EQ(recalled[11], "cmd1 ") << "stops at the oldest";
    screen->Key(Down);
    EXPECT_EQ(screen->InputLine().substr(0, 5), "cmd2 ");
    // Eight presses lead from cmd2 to cmd10, and one more leaves the history with an empty line.
    // The rest change nothing.
    for (int i = 0; i < 12; ++i)
        screen->Key(Down);
    EXPECT_EQ(screen->InputLine(), std::string(64, ' '));
}

TEST_F(ConsoleScreen, LineEditingKeys)
{
    screen->Key(Tab);
    struct Case {
        const char* name;
        std::vector<unsigned> keys;
        std::string line;
        unsigned cursor;
    };
    // Typing replaces the character under the cursor and folds capitals to lower case: X typed
    // over the a of "ab" gives "xb".
    const Case cases[] = {
        {"backspace", {'a', 'b', 'c', Backspace}, "ab", 2},
        {"left then delete", {'a', 'b', 'c', Left, Left, Del}, "ac", 1},
        {"home", {'a', 'b', Home}, "ab", 0},
        {"end", {'a', 'b', Home, End}, "ab", 2},
        {"insert at cursor overwrites", {'a', 'b', Home, 'X'}, "xb", 1},
    };
    for (const Case& c : cases) {
        screen = std::make_unique<CUCodeDebugScreenConsole>();
        screen->Key(Tab);
        for (unsigned k : c.keys)
            screen->Key(k);
        std::string line = screen->InputLine();
        // The input line is always 64 characters wide, so its trailing blanks are removed before
        // comparing. For an all-blank line npos + 1 is 0, and the whole string is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(screen->Cursor(), c.cursor) << c.name;
    }
}

TEST_F(ConsoleScreen, FollowsNewTextUntilTheOperatorScrolls)
{
    for (int i = 0; i < 40; ++i)
        toolbox->AppendConsole("line " + std::to_string(i) + "\r\n");
    CUCodeDebugScreen::S_Refresh(11, 1);
    Grid g = Grid::Snapshot();
    ExpectRows(g, {{2, "line 17"}, {24, "line 39"}});
    EXPECT_EQ(g.At(25, 73, 6), "Locked");
    EXPECT_EQ(g.Attr(25, 73), CScreen::color(2, 0));

    screen->Key(PgUp);
    EXPECT_FALSE(screen->Following());
    toolbox->AppendConsole("line 40\r\n");
    CUCodeDebugScreen::S_Refresh(11, 0);
    g = Grid::Snapshot();
    ExpectRows(g, {{2, "line 16"}, {24, "line 38"}});
    EXPECT_EQ(g.At(25, 73, 6), "      ");

    screen->Key(ShiftPgUp);
    CUCodeDebugScreen::S_Refresh(11, 0);
    ExpectRows(Grid::Snapshot(), {{2, "line 0"}});
    screen->Key(PgDn);
    CUCodeDebugScreen::S_Refresh(11, 0);
    ExpectRows(Grid::Snapshot(), {{2, "line 1"}});

    // Outside input mode, Home and End scroll the history instead of moving the line cursor. End
    // resumes following; Home goes to the start and stops it.
    screen->Key(End);
    EXPECT_TRUE(screen->Following());
    toolbox->AppendConsole("line 41\r\n");
    CUCodeDebugScreen::S_Refresh(11, 0);
    ExpectRows(Grid::Snapshot(), {{2, "line 19"}, {24, "line 41"}});
    screen->Key(Home);
    EXPECT_FALSE(screen->Following());
    EXPECT_EQ(screen->TopPosition(), 0u);
}

TEST_F(ConsoleScreen, LongLinesWrapAndMarkersAreColoured)
{
    toolbox->AppendConsole(std::string(100, 'w') + "\r\nAssertion failed! x\r\nNew delta 5\r\n");
    CUCodeDebugScreen::S_Refresh(11, 1);
    const Grid g = Grid::Snapshot();
    ExpectRows(g, {{2, std::string(80, 'w')}, {3, std::string(20, 'w')}, {4, "Assertion failed! x"}, {5, "New delta 5"}});
    EXPECT_EQ(g.Attr(4, 1), CScreen::color(15, 4));
    // The marker "Assertion failed!" is 17 characters long, so column 17 is its last coloured cell
    // and column 18 is back to the normal colour. "New delta" ends at column 9 in the same way.
    EXPECT_EQ(g.Attr(4, 17), CScreen::color(15, 4));
    EXPECT_EQ(g.Attr(4, 18), CScreen::color(3, 0));
    EXPECT_EQ(g.Attr(5, 9), CScreen::color(15, 2));
    EXPECT_EQ(g.Attr(5, 10), CScreen::color(3, 0));
}

TEST_F(ConsoleScreen, PeriodicTaskCollectsWhileHidden)
{
    toolbox->AppendConsole("boot\r\n");
    // No refresh is made here: the periodic task alone must empty the ring, so text written while
    // another screen is shown is kept.
    CUCodeDebugScreen::S_PeriodicTask(11);
    EXPECT_EQ(screen->History(), "boot\r\n");
}

TEST_F(ConsoleScreen, InputModeDrawsTheBoxAndCursor)
{
    screen->Key(Tab);
    TypeLine("hi");
    CUCodeDebugScreen::S_Refresh(11, 1);
    const Grid g = Grid::Snapshot();
    EXPECT_EQ(g.At(24, 2, 2), "hi");
    EXPECT_EQ(g.Attr(24, 2), CScreen::color(14, 0));
    // The line starts at column 2, so after two characters the cursor is on column 4. The "Locked"
    // mark moves from row 25 to row 23 to make room for the box.
    EXPECT_EQ(g.Attr(24, 4), CScreen::color(14, 4)) << "the cursor cell";
    EXPECT_EQ(g.At(23, 73, 6), "Locked");
}

}  // namespace ConsoleScreenTestsCases
}  // namespace
