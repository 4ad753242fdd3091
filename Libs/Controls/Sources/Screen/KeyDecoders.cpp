/*
 * Turns keyboard bytes into 16-bit key codes along two separate paths. For a terminal, Feed
 * gathers bytes from an ESC onwards until SequenceLength finds where the sequence ends, and Decode
 * looks it up or derives a code; a byte outside a sequence is decoded at once. An unfinished
 * sequence survives between calls, so a lone Escape stays waiting until more bytes come or Flush
 * is called. For raw key numbers, Feed unpacks press and release events, and Key applies them to
 * the held modifiers and locks before choosing a code. Both paths append to the caller's vector.
 */
#include "KeyDecoders.h"

#include <cctype>
#include <unordered_map>

namespace {

struct SequenceRow {
    const char* sequence; // without the leading ESC
    // The top four bits hold modifiers: 0x4000 Shift, 0x2000 Ctrl, 0x1000 Alt. Ctrl-Up, 0x210D, is
    // Up, 0x010D, plus 0x2000.
    std::uint16_t code;
};

// A sequence listed twice keeps its first code.
constexpr SequenceRow vt100Rows[] = {
    {"OP", 0x0100}, {"[11~", 0x0100}, {"OQ", 0x0101}, {"[12~", 0x0101},
    {"OR", 0x0102}, {"[13~", 0x0102}, {"OS", 0x0103}, {"[14~", 0x0103},
    {"[15~", 0x0104}, {"[17~", 0x0105}, {"[18~", 0x0106}, {"[19~", 0x0107},
    {"[20~", 0x0108}, {"[21~", 0x0109},
    {"[3~", 0x010C}, {"[A", 0x010D}, {"[B", 0x010E}, {"[D", 0x010F}, {"[C", 0x0110},
    {"[H", 0x0111}, {"[1~", 0x0111}, {"[5~", 0x0112}, {"[F", 0x0113}, {"[4~", 0x0113},
    {"[6~", 0x0114}, {"[2~", 0x0117}, {"[Z", 0x4009},
    {"[23~", 0x4100}, {"[24~", 0x4101}, {"[25~", 0x4102}, {"[26~", 0x4103},
    {"[1;2P", 0x4100}, {"[1;2Q", 0x4101}, {"[1;2R", 0x4102}, {"[1;2S", 0x4103},
    {"[28~", 0x4104}, {"[29~", 0x4105}, {"[31~", 0x4106}, {"[32~", 0x4107},
    {"[33~", 0x4108}, {"[34~", 0x4109},
    {"[15;2~", 0x4104}, {"[17;2~", 0x4105}, {"[18;2~", 0x4106}, {"[19;2~", 0x4107},
    {"[20;2~", 0x4108}, {"[21;2~", 0x4109},
    {"[1;5P", 0x2100}, {"[1;5Q", 0x2101}, {"[1;5R", 0x2102}, {"[1;5S", 0x2103},
    {"[20;5~", 0x2108}, {"[3;5~", 0x210C},
    {"OA", 0x210D}, {"[1;5A", 0x210D}, {"OB", 0x210E}, {"[1;5B", 0x210E},
    {"OD", 0x210F}, {"[1;5D", 0x210F}, {"OC", 0x2110}, {"[1;5C", 0x2110},
    {"\x1b[A", 0x110D}, {"[1;3A", 0x110D}, {"\x1b[B", 0x110E}, {"[1;3B", 0x110E},
    {"\x1b[D", 0x110F}, {"[1;3D", 0x110F}, {"\x1b[C", 0x1110}, {"[1;3C", 0x1110},
};
static_assert(sizeof vt100Rows / sizeof vt100Rows[0] == 69);

// Packs the bytes into one integer, the first byte highest: ESC [ A becomes 0x1B5B41. Eight bytes
// is the limit, since a ninth would shift the first one out.
std::uint64_t SequenceKey(const unsigned char* bytes, std::size_t count)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < count; ++i) {
        key = (key << 8) | bytes[i];
    }
    return key;
}

const std::unordered_map<std::uint64_t, std::uint16_t> vt100keycodemap = [] {
    std::unordered_map<std::uint64_t, std::uint16_t> map;
    for (const SequenceRow& row : vt100Rows) {
        std::string seq = std::string("\x1b") + row.sequence;
        // emplace leaves an existing entry alone, which is what makes the first of two equal
        // sequences win.
        map.emplace(SequenceKey(reinterpret_cast<const unsigned char*>(seq.data()), seq.size()), row.code);
    }
    return map;
}();

const std::unordered_map<int, std::uint16_t> specialskeycodemap = {
    {1, 0x001B}, {14, 0x0008}, {15, 0x0009}, {28, 0x000D}, {96, 0x000D}, {57, 0x0020},
    {55, '*'}, {74, '-'}, {78, '+'}, {98, '/'},
    {59, 0x0100}, {60, 0x0101}, {61, 0x0102}, {62, 0x0103}, {63, 0x0104},
    {64, 0x0105}, {65, 0x0106}, {66, 0x0107}, {67, 0x0108}, {68, 0x0109},
    {99, 0x0116}, {102, 0x0111}, {103, 0x010D}, {104, 0x0112}, {105, 0x010F},
    {106, 0x0110}, {107, 0x0113}, {108, 0x010E}, {109, 0x0114}, {110, 0x0117},
    {111, 0x010C}, {119, 0x0013},
};

// Keypad 71 to 83: with Num Lock on, without it (0: nothing; 74 and 78 are in
// the key-number table).
struct KeypadRow {
    std::uint16_t on;
    std::uint16_t off;
};
constexpr KeypadRow keypadRows[13] = {
    {'7', 0x0111}, {'8', 0x010D}, {'9', 0x0112}, {0, 0}, {'4', 0x010F}, {'5', 0},
    {'6', 0x0110}, {0, 0}, {'1', 0x0113}, {'2', 0x010E}, {'3', 0x0114}, {'0', 0x0117},
    {'.', 0x010C},
};

std::uint16_t SingleByte(unsigned char b)
{
    switch (b) {
    // These must be caught before the control range below, or Tab would come out as Ctrl-I and
    // Enter as Ctrl-M.
    case 8: case 9: case 13: case 27: case 32:
        return b;
    case 127:
        return 0x0008;
    default:
        break;
    }
    // A control byte becomes Ctrl plus its letter: 12 gives 0x2000 + 12 + 64 = 0x204C, Ctrl-L.
    if (b < 32) {
        return static_cast<std::uint16_t>(0x2000 + b + 64);
    }
    return b;
}

} // namespace

std::uint16_t LookupVt100Sequence(const unsigned char* bytes, std::size_t count)
{
    // A longer input would lose its leading bytes in the packing and could match a row it does not
    // equal.
    if (count == 0 || count > 8) {
        return 0;
    }
    auto it = vt100keycodemap.find(SequenceKey(bytes, count));
    return it == vt100keycodemap.end() ? 0 : it->second;
}

std::vector<std::pair<std::string, std::uint16_t>> Vt100KeyTable()
{
    std::vector<std::pair<std::string, std::uint16_t>> rows;
    for (const SequenceRow& row : vt100Rows) {
        rows.emplace_back(std::string("\x1b") + row.sequence, row.code);
    }
    return rows;
}

// With final set no more bytes are coming, so a cut sequence is closed with what is there instead
// of returning 0.
std::size_t Vt100KeyDecoder::SequenceLength(const unsigned char* seq, std::size_t n, bool final)
{
    // seq[0] is ESC. Returns the length of the sequence, or 0 when it is cut.
    std::size_t start = 1;
    if (n < 2) {
        return final ? n : 0;
    }
    if (seq[1] == 0x1B) {
        // ESC ESC: Alt with a CSI or SS3 sequence, or Escape pressed alone.
        if (n < 3) {
            return final ? 1 : 0;
        }
        // Only the first ESC is consumed, as a plain Escape; the second stays to start a sequence
        // of its own.
        if (seq[2] != '[' && seq[2] != 'O') {
            return 1;
        }
        start = 2;
    }
    if (seq[start] == '[') {
        for (std::size_t i = start + 1; i < n; ++i) {
            if (seq[i] >= 0x40 && seq[i] <= 0x7E) {
                return i + 1;
            }
            // In ESC [ ESC the length is 2: the broken start is dropped and the second ESC is kept
            // for the next round.
            if (seq[i] < 0x20 || seq[i] > 0x3F) {
                return i; // not a parameter byte: the sequence ends before it
            }
            if (i + 1 >= MaxSequence) {
                return i + 1; // too long for the table: dropped
            }
        }
        return final ? n : 0;
    }
    if (seq[start] == 'O') {
        if (n < start + 2) {
            return final ? n : 0;
        }
        return start + 2;
    }
    return start + 1;
}

void Vt100KeyDecoder::Decode(const unsigned char* seq, std::size_t n, std::vector<std::uint16_t>& keys)
{
    std::uint16_t code = 0;
    if (n == 1) {
        code = SingleByte(seq[0]);
    } else {
        code = LookupVt100Sequence(seq, n);
        // Alt arrives as ESC before the key. ESC a gives 0x1041; ESC with byte 13 gives 0x3000 +
        // 'M' = 0x304D, Ctrl-Alt-M. Other pairs missing from the table give no key.
        if (code == 0 && n == 2 && seq[0] == 0x1B) {
            const unsigned char x = seq[1];
            if (std::isalpha(x)) {
                code = static_cast<std::uint16_t>(0x1000 + std::toupper(x));
            } else if (x < 32) {
                code = static_cast<std::uint16_t>(0x3000 + std::toupper(x + 96));
            }
        }
    }
    if (code != 0) {
        keys.push_back(code);
    }
}

void Vt100KeyDecoder::Feed(const unsigned char* data, std::size_t count, std::vector<std::uint16_t>& keys)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (length == 0 && data[i] != 0x1B) {
            Decode(&data[i], 1, keys);
            continue;
        }
        if (length < sizeof pending) {
            pending[length++] = data[i];
        }
        // Take every complete sequence off the front of the pending bytes.
        while (length > 0) {
            // What follows a removed sequence may be an ordinary byte, which SequenceLength cannot
            // take because it expects ESC at the front.
            if (pending[0] != 0x1B) {
                Decode(pending, 1, keys);
                std::copy(pending + 1, pending + length, pending);
                --length;
                continue;
            }
            const std::size_t n = SequenceLength(pending, length, false);
            if (n == 0) {
                break;
            }
            Decode(pending, n, keys);
            // Moves the rest to the front; the overlap is fine because the copy runs forward to a
            // lower address.
            std::copy(pending + n, pending + length, pending);
            length -= n;
        }
    }
}

// Empties the pending bytes, so a waiting ESC becomes Escape and a cut ESC O becomes Alt-O.
void Vt100KeyDecoder::Flush(std::vector<std::uint16_t>& keys)
{
    while (length > 0) {
        std::size_t n = pending[0] == 0x1B ? SequenceLength(pending, length, true) : 1;
        if (n == 0) {
            n = length;
        }
        Decode(pending, n, keys);
        std::copy(pending + n, pending + length, pending);
        length -= n;
    }
}

RawKeyDecoder::RawKeyDecoder(Console* c, unsigned char lockFlags)
    : console(c),
      scrollLock((lockFlags & 1) != 0),
      numLock((lockFlags & 2) != 0),
      capsLock((lockFlags & 4) != 0)
{
}

// Uses the bit order the constructor reads: Num Lock and Caps Lock on give 2 | 4 = 6. Without a
// console the locks still work internally.
void RawKeyDecoder::SendLocks()
{
    if (console != nullptr) {
        console->SetLockFlags(static_cast<unsigned char>((scrollLock ? 1 : 0) | (numLock ? 2 : 0) |
                                                         (capsLock ? 4 : 0)));
    }
}

void RawKeyDecoder::Feed(const unsigned char* data, std::size_t count, std::vector<std::uint16_t>& keys)
{
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char b = data[i];
        if (pendingBytes > 0) {
            if ((b & 0x80) == 0) {
                // Not a long key number after all: drop the marker, take this byte as an event.
                pendingBytes = 0;
            } else {
                pendingNumber = pendingNumber * 128 + (b & 0x7F);
                if (--pendingBytes == 0) {
                    Key(pendingNumber, pendingRelease, keys);
                }
                continue;
            }
        }
        const bool released = (b & 0x80) != 0;
        const int number = b & 0x7F;
        // Number 0 marks a long key number: two bytes follow with the high bit set, seven bits
        // each, high part first. 0x00 0x81 0x98 is a press of 1 * 128 + 24 = 152. The count is a
        // member, so the bytes may be split over calls.
        if (number == 0) {
            pendingBytes = 2;
            pendingRelease = released;
            pendingNumber = 0;
            continue;
        }
        Key(number, released, keys);
    }
}

void RawKeyDecoder::Key(int number, bool released, std::vector<std::uint16_t>& keys)
{
    switch (number) {
    case 29: case 97: ctrl = !released; return;
    case 42: case 54: shift = !released; return;
    case 56: case 100:
        // Alt is the one key whose release gives a code, and only if it was held.
        if (released && alt) {
            keys.push_back(KeyCode::AltReleased);
        }
        alt = !released;
        return;
    case 58:
        // Locks flip on the press alone; flipping on the release too would undo it.
        if (!released) { capsLock = !capsLock; SendLocks(); }
        return;
    case 69:
        if (!released) { numLock = !numLock; SendLocks(); }
        return;
    case 70: case 152:
        if (!released) { scrollLock = !scrollLock; SendLocks(); }
        return;
    default:
        break;
    }
    if (released) {
        return;
    }
    unsigned base = 0;
    // Rows with two zeros fail this test, so 74 and 78 go on to the table below. Key 72 gives '8'
    // with Num Lock and Up, 0x010D, without.
    if (number >= 71 && number <= 83 && (keypadRows[number - 71].on != 0 || keypadRows[number - 71].off != 0 || number == 76)) {
        base = numLock ? keypadRows[number - 71].on : keypadRows[number - 71].off;
    } else if (auto it = specialskeycodemap.find(number); it != specialskeycodemap.end()) {
        base = it->second;
    } else if (console != nullptr) {
        // With Ctrl or Alt held the unshifted table is used, and Shift is reported as a modifier
        // bit further down.
        const int table = shift && !ctrl && !alt ? 1 : 0;
        unsigned short value = 0;
        if (console->KeymapEntry(table, number, value)) {
            // Only the low byte is the character: an entry of 0xFB61 gives 'a'.
            base = value & 0xFF;
        }
    }
    if (base == 0) {
        return;
    }
    // The range check keeps codes such as 0x010D away from isalpha, which is undefined beyond a
    // byte. Ctrl and Alt force upper case, so their codes do not depend on Shift or Caps Lock;
    // otherwise Shift and Caps Lock cancel each other.
    if (base < 0x80 && std::isalpha(static_cast<int>(base))) {
        const bool upper = ctrl || alt || (shift != capsLock);
        base = upper ? static_cast<unsigned>(std::toupper(static_cast<int>(base)))
                     : static_cast<unsigned>(std::tolower(static_cast<int>(base)));
    }
    unsigned code = base;
    if (ctrl) {
        code |= KeyCode::Ctrl;
    }
    if (alt) {
        code |= KeyCode::Alt;
    }
    // Shift is flagged only where the character does not show it: Shift-Tab gets the bit, while
    // '!' or 'A' typed with Shift alone does not.
    if (shift && (base >= 0x80 || base == 9 || base == 13 || base == 32 || base == 27 || ctrl || alt)) {
        code |= KeyCode::Shift;
    }
    keys.push_back(static_cast<std::uint16_t>(code));
}
