// Keyboard decoders: the VT100 table, splitting of reads into keys, sequences
// cut across reads, and the medium-raw decoder fed key numbers directly.
#include "KeyDecoders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace KeyDecoderTestsCases {

namespace {

// Bytes go into Vt100KeyDecoder, or press and release events into RawKeyDecoder, and the 16-bit
// key codes that come out are compared. Decode and Raw each build a new decoder per call, so cases
// cannot affect one another; within a call the decoder remembers unfinished sequences or held
// modifiers from one read or event to the next. Flush stands for the read time-out. In the codes
// 0x1000 marks Alt, 0x2000 Ctrl and 0x4000 Shift, so 0x304D is Ctrl-Alt-M.
std::vector<std::uint16_t> Decode(const std::vector<std::string>& reads, bool timeoutAtEnd = false)
{
    Vt100KeyDecoder decoder;
    std::vector<std::uint16_t> keys;
    for (const std::string& r : reads) {
        decoder.Feed(reinterpret_cast<const unsigned char*>(r.data()), r.size(), keys);
    }
    if (timeoutAtEnd) {
        decoder.Flush(keys);
    }
    return keys;
}

TEST(Vt100Decoder, EveryTableRowDecodesAlone)
{
    const auto rows = Vt100KeyTable();
    // Adding or removing a table row means changing this count.
    ASSERT_EQ(rows.size(), 69u);
    std::map<std::string, std::uint16_t> first;
    for (const auto& [sequence, code] : rows) {
        first.emplace(sequence, code); // a sequence listed twice keeps its first code
    }
    // Repeated sequences are checked too: each must give the code of its first row, and exactly
    // one key.
    for (const auto& [sequence, code] : rows) {
        EXPECT_EQ(Decode({sequence}), std::vector<std::uint16_t>{first[sequence]})
            << "sequence ESC" << sequence.substr(1);
    }
}

TEST(Vt100Decoder, SingleBytesAndTwoByteSequences)
{
    // A control byte gives Ctrl with the character 0x40 higher, 0x01 becoming 0x2041, while Tab
    // and Enter alone keep their own codes. After Escape that exception ends: 0x0D gives 0x304D.
    // Letters after Escape come out in upper case, and an unknown but complete sequence gives no
    // key. The zero byte needs the counted constructor, as a literal would end before it.
    struct {
        std::string bytes;
        std::vector<std::uint16_t> keys;
    } cases[] = {
        {"a", {'a'}},
        {"\x7f", {0x0008}},
        {"\n", {0x204A}},
        {"\t", {0x0009}},
        {"\r", {0x000D}},
        {std::string(1, '\0'), {0x2040}},
        {"\x01", {0x2041}},
        {"\x1bx", {0x1058}},
        {"\x1b\x09", {0x3049}},
        {"\x1b\x01", {0x3041}},
        {"\x1b\r", {0x304D}},
        {"\x1b[99~", {}},
        {"\x1b[Z", {0x4009}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode({c.bytes}), c.keys) << "bytes of length " << c.bytes.size();
    }
}

TEST(Vt100Decoder, SeveralKeysInOneReadGiveSeveralKeys)
{
    EXPECT_EQ(Decode({"ab\x1b[A\x1b[1;5Cz\x1bOP"}),
              (std::vector<std::uint16_t>{'a', 'b', 0x010D, 0x2110, 'z', 0x0100}));
    // What a second Escape means depends on what follows. Before "[A" the first one adds Alt to
    // Up, 0x010D becoming 0x110D; before "q" the first is a key of its own and the second makes
    // Alt-Q.
    EXPECT_EQ(Decode({"\x1b\x1b[A1"}), (std::vector<std::uint16_t>{0x110D, '1'}));
    // Escape pressed twice, then a letter.
    EXPECT_EQ(Decode({"\x1b\x1bq"}), (std::vector<std::uint16_t>{0x001B, 0x1051}));
}

TEST(Vt100Decoder, SequenceSplitAcrossReads)
{
    // The unfinished sequence is held over four reads, while the x before it and the y after it
    // come out as plain keys.
    EXPECT_EQ(Decode({"x\x1b", "[", "2", "3~y"}), (std::vector<std::uint16_t>{'x', 0x4100, 'y'}));
    EXPECT_EQ(Decode({"\x1b", "O", "Q"}), (std::vector<std::uint16_t>{0x0101}));
    // A lone Escape waits for the read time-out, then counts as Escape.
    EXPECT_EQ(Decode({"\x1b"}), (std::vector<std::uint16_t>{}));
    EXPECT_EQ(Decode({"\x1b"}, true), (std::vector<std::uint16_t>{0x001B}));
}

TEST(Vt100Decoder, OverlongSequenceDoesNotSwallowLaterKeys)
{
    // How many keys the overlong sequence itself leaves is not fixed; only the k at the end and
    // the absence of special codes are.
    const auto keys = Decode({"\x1b[1;2;3;4;5;6;7;8~k"});
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), 'k');
    for (std::uint16_t k : keys) {
        EXPECT_LT(k, 0x100u) << "no special key is invented";
    }
}

// Keymap of the fake console: letters and digits of a plain US layout.
class FakeConsole : public RawKeyDecoder::Console {
public:
    void SetLockFlags(unsigned char f) override { flags.push_back(f); }
    bool KeymapEntry(int table, int key, unsigned short& value) override
    {
        static const std::map<int, char> plain = {{30, 'a'}, {2, '1'}, {16, 'q'}, {50, 'm'}};
        static const std::map<int, char> shifted = {{30, 'A'}, {2, '!'}, {16, 'Q'}, {50, 'M'}};
        const auto& map = table == 1 ? shifted : plain;
        auto it = map.find(key);
        if (it == map.end()) {
            // Tab, the arrows and the keypad are not in this keymap, so the codes expected for
            // them come from the decoder itself.
            return false;
        }
        // The character is in the low byte: "a" gives 0xFB61, and the decoder is expected to
        // return 0x61.
        value = static_cast<unsigned short>(0xFB00 | static_cast<unsigned char>(it->second));
        return true;
    }
    std::vector<unsigned char> flags;
};

// Linux key numbers, in an unscoped enum so that they convert to the int in Event.
enum : int { Ctrl = 29, Shift = 42, Alt = 56, Caps = 58, Num = 69, A = 30, One = 2, Tab = 15, Up = 103, Kp7 = 71, Kp5 = 76, M = 50 };

struct Event {
    int key;
    bool released;
};

// The locks argument is the state at the start: 2 is Num Lock and 4 is Caps Lock.
std::vector<std::uint16_t> Raw(FakeConsole& console, const std::vector<Event>& events, unsigned char locks = 0)
{
    RawKeyDecoder decoder(&console, locks);
    std::vector<std::uint16_t> keys;
    for (const Event& e : events) {
        decoder.Key(e.key, e.released, keys);
    }
    return keys;
}

TEST(RawDecoder, ModifiersAndLetters)
{
    // Shift and Caps Lock cancel each other for letters. Among the releases listed, only that of
    // Alt gives a code, 0x9000, which the Alt-Tab window needs in order to close.
    struct {
        const char* name;
        std::vector<Event> events;
        unsigned char locks;
        std::vector<std::uint16_t> keys;
    } cases[] = {
        {"a", {{A, false}}, 0, {0x61}},
        {"Shift+a", {{Shift, false}, {A, false}}, 0, {0x41}},
        {"Caps+Shift+a", {{Shift, false}, {A, false}}, 4, {0x61}},
        {"Caps+a", {{A, false}}, 4, {0x41}},
        {"Ctrl+a", {{Ctrl, false}, {A, false}}, 0, {0x2041}},
        {"Ctrl+Shift+a", {{Ctrl, false}, {Shift, false}, {A, false}}, 0, {0x6041}},
        {"Ctrl+Alt+m", {{Ctrl, false}, {Alt, false}, {M, false}}, 0, {0x304D}},
        {"Shift+1", {{Shift, false}, {One, false}}, 0, {'!'}},
        {"Shift+Tab", {{Shift, false}, {Tab, false}}, 0, {0x4009}},
        {"Ctrl+Shift+Tab", {{Ctrl, false}, {Shift, false}, {Tab, false}}, 0, {0x6009}},
        {"Shift+Up", {{Shift, false}, {Up, false}}, 0, {0x410D}},
        {"Alt+Tab then release Alt", {{Alt, false}, {Tab, false}, {Alt, true}}, 0, {0x1009, 0x9000}},
        {"Alt pressed and released", {{Alt, false}, {Alt, true}}, 0, {0x9000}},
        {"Shift and Ctrl alone", {{Shift, false}, {Ctrl, false}, {Ctrl, true}, {Shift, true}}, 0, {}},
        {"release ignored", {{A, true}}, 0, {}},
        {"keypad 7 Num Lock on", {{Kp7, false}}, 2, {'7'}},
        {"keypad 7 Num Lock off", {{Kp7, false}}, 0, {0x0111}},
        {"keypad 5 Num Lock off", {{Kp5, false}}, 0, {}},
        {"Ctrl+Print Screen", {{Ctrl, false}, {99, false}}, 0, {0x2116}},
    };
    for (const auto& c : cases) {
        FakeConsole console;
        EXPECT_EQ(Raw(console, c.events, c.locks), c.keys) << c.name;
    }
}

TEST(RawDecoder, LockKeysToggleAndSetTheFlags)
{
    FakeConsole console;
    EXPECT_TRUE(Raw(console, {{Caps, false}, {Caps, true}, {Caps, false}, {Num, false}}).empty());
    // Four events set the flags three times: Caps Lock on gives 4, its release nothing, the second
    // press 0, and Num Lock 2.
    EXPECT_EQ(console.flags, (std::vector<unsigned char>{4, 0, 2}));
}

TEST(RawDecoder, EventBytesIncludingLongKeyNumbers)
{
    FakeConsole console;
    RawKeyDecoder decoder(&console);
    std::vector<std::uint16_t> keys;
    // Shift press and 'a' press in one read, then a three-byte key number
    // (0, then 0x80 | 0 and 0x80 | 103: Up) and Shift release.
    const unsigned char data[] = {42, 30, 0, 0x80, 0x80 | 103, 42 | 0x80, 30};
    decoder.Feed(data, sizeof data, keys);
    // The high bit of a byte marks a release. In the long form the two bytes after the 0 carry
    // seven bits each, 0 * 128 + 103 = 103. Shift is still held for Up, giving 0x410D, and
    // released before the last "a", giving 0x61.
    EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x41, 0x410D, 0x61}));
}

} // namespace

}  // namespace KeyDecoderTestsCases
}  // namespace
