/*
 * Turns the bytes a terminal sends for one key press into a key number, a character and the
 * modifier flags. Decode first looks up the whole sequence in a table that is built once and then
 * only read. What the table lacks is split by length and first byte: single bytes, an escape
 * followed by one byte, and multi-byte characters go to Classify, while longer unknown escape
 * sequences make Decode return false.
 */
#include "Core/System/Os/KeyInfo.h"

#include <cctype>

namespace Jvx::Os {

namespace {

constexpr unsigned char Escape = 27;

// Digits and capitals stand for their own codes. Small letters are left out and reach Classify,
// which finds their capital. Escape is spelled here as the two characters "^[", the form
// SequenceText produces.
std::map<std::string, KeyInfo::KeyKeyChar> MakeKeys()
{
    std::map<std::string, KeyInfo::KeyKeyChar> table;
    for (int c = '0'; c <= '9'; ++c)
        table[std::string(1, static_cast<char>(c))] = {c, c};
    for (int c = 'A'; c <= 'Z'; ++c)
        table[std::string(1, static_cast<char>(c))] = {c, c};
    struct Entry
    {
        char const* sequence;
        int key;
        int keyChar;
    } const entries[] = {
        {"\x7f", 8, 8},       {"\t", 9, 9},          {"\x0c", 12, 12},     {"\n", 13, 13},
        {"\x13", 19, 0},      {"\x14", 20, 0},       {"^[", 27, 27},       {" ", 32, 32},
        {"^[[5~", 33, 0},     {"^[[6~", 34, 0},      {"^[[4~", 35, 0},     {"^[[1~", 36, 0},
        {"^[[D", 37, 0},      {"^[[A", 38, 0},       {"^[[C", 39, 0},      {"^[[B", 40, 0},
        {"^[[2~", 45, 0},     {"^[[3~", 46, 0},      {"*", 106, 0},        {"+", 107, 0},
        {",", 108, 0},        {"-", 109, 0},         {".", 110, 0},        {":", 111, 0},
        {"^[[[A", 112, 0},    {"^[[[B", 113, 0},     {"^[[[C", 114, 0},    {"^[[[D", 115, 0},
        {"^[[[E", 116, 0},    {"^[[17~", 117, 0},    {"^[[18~", 118, 0},   {"^[[19~", 119, 0},
        {"^[[20~", 120, 0},   {"^[[21~", 121, 0},    {"^[[22~", 122, 0},   {"^[[23~", 123, 0},
    };
    for (auto const& e : entries)
        table[e.sequence] = {e.key, e.keyChar};
    return table;
}

// Leaves out 8 and 13, which Classify then passes through as their own codes, and 9, 12, 19 and
// 27, which the table answers for single bytes.
bool IsControlLetter(long long c)
{
    return (c >= 1 && c <= 7) || c == 10 || c == 11 || (c >= 14 && c <= 18) ||
           (c >= 20 && c <= 26);
}

// A control letter gets its key by adding 64: byte 3 gives key 67 ('C'), character 3 and control.
// 'a' gives key 65 and character 97. Only the last branch looks at twoByte, so an escape before a
// control letter does not set alt.
void Classify(long long c, bool twoByte, int* keyChar, int* key, bool* alt, bool* shift,
              bool* control)
{
    *alt = false;
    *shift = false;
    *control = false;
    // A zero byte is reported as the space key with control held.
    if (c == 0) {
        *key = 32;
        *keyChar = 32;
        *control = true;
    } else if (IsControlLetter(c)) {
        *key = static_cast<int>(c) + 64;
        *keyChar = static_cast<int>(c);
        *control = true;
    } else if (c == 28) {
        *key = 44;
        *keyChar = 0;
        *control = true;
    } else {
        // toupper is defined for single bytes only; a number built from a
        // multi-byte character stands as it is.
        long long upper = (c >= 0 && c <= 255) ? std::toupper(static_cast<int>(c)) : c;
        *key = static_cast<int>(upper);
        *keyChar = static_cast<int>(c);
        *shift = c >= 'A' && c <= 'Z';
        *alt = twoByte;
    }
}

} // namespace

std::map<std::string, KeyInfo::KeyKeyChar> const& KeyInfo::keys()
{
    // A function-local static is built on first use, and the language makes that initialization
    // happen once even when threads race.
    static std::map<std::string, KeyKeyChar> const table = MakeKeys();
    return table;
}

// Builds the table ahead of time, so that the first Decode does not have to.
void KeyInfo::InitKeys()
{
    keys();
}

std::string KeyInfo::SequenceText(unsigned char const* bytes, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        // The bytes 27, '[', 'A' become "^[[A", which the table maps to key 38.
        if (bytes[i] == Escape)
            text += "^[";
        else
            text += static_cast<char>(bytes[i]);
    }
    return text;
}

// The five outputs must not be null; they are cleared before anything else. Empty input counts as
// decoded and leaves them at zero and false.
bool KeyInfo::Decode(unsigned char const* bytes, int count, int* keyChar, int* key, bool* alt,
                     bool* shift, bool* control)
{
    *keyChar = 0;
    *key = 0;
    *alt = false;
    *shift = false;
    *control = false;
    if (bytes == nullptr || count <= 0)
        return true;
    // The table comes before the length tests, so a listed single byte, such as a line feed (key
    // 13), never reaches Classify.
    auto const& table = keys();
    auto found = table.find(SequenceText(bytes, count));
    if (found != table.end()) {
        *key = found->second.Key;
        *keyChar = found->second.KeyChar;
        *shift = found->second.KeyChar >= 'A' && found->second.KeyChar <= 'Z';
        return true;
    }
    if (count == 1) {
        Classify(bytes[0], false, keyChar, key, alt, shift, control);
        return true;
    }
    if (bytes[0] == Escape) {
        // An escape followed by one byte is that key with alt: 27, 'x' gives key 88, character 120
        // and alt.
        if (count == 2) {
            Classify(bytes[1], true, keyChar, key, alt, shift, control);
            return true;
        }
        return false;
    }
    // Several bytes of one character (UTF-8, say): read as one number, the
    // first byte most significant, four bytes to a 32-bit word.
    unsigned long long number = 0;
    int shiftBits = 0;
    // Runs from the last byte to the first, so the last lands in the lowest bits: 0xC3, 0xA9 gives
    // 0xC3A9 = 50089. Being above 255, it comes out of Classify as both key and character.
    for (int i = count - 1; i >= 0; --i) {
        number |= static_cast<unsigned long long>(bytes[i]) << shiftBits;
        shiftBits = (shiftBits + 8) % 32;
    }
    Classify(static_cast<long long>(number & 0xFFFFFFFFULL), false, keyChar, key, alt, shift,
             control);
    return true;
}

} // namespace Jvx::Os
