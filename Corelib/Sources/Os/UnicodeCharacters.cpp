/*
 * Sorts code points into character classes by feeding their eight hexadecimal digits, highest
 * first, to a table-driven automaton. The table is unpacked into states on the first class query,
 * and later queries share that read-only object. Each query compares the class reached with the
 * one it wants. The range check for code points works without the table.
 */
#include "Core/Os/UnicodeCharacters.hpp"

#include <vector>

#include "UnicodeTables.hpp"

namespace Jvx::Os {

namespace {

// 16-ary automaton over the hexadecimal digits of a code point.
template <int Transitions, class StateIndex, class StateValue>
class Automaton {
public:
    // A negative entry in next means that no transition exists for that digit.
    struct State {
        StateIndex next[Transitions];
        StateValue value;
    };

    explicit Automaton(short const* table)
    {
        int n = table[0];
        states.resize(static_cast<std::size_t>(n));
        for (int s = 0; s < n; ++s) {
            // Records follow the three header words. With 16 transitions each takes 17 words, so
            // state 2 starts at word 3 + 2 * 17 = 37.
            short const* record = table + 3 + s * (Transitions + 1);
            states[static_cast<std::size_t>(s)].value = static_cast<StateValue>(record[0] & 0xFF);
            for (int d = 0; d < Transitions; ++d) {
                states[static_cast<std::size_t>(s)].next[d] = static_cast<StateIndex>(record[1 + d]);
            }
        }
        start = table[1];
        reserved = table[2];
    }

    // The class reached after the given digits, or -1 when a transition is missing.
    int Run(unsigned char const* digits, int count) const
    {
        StateIndex s = start;
        if (s < 0) {
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            // Digits index the array unchecked, so callers must pass values below Transitions.
            s = states[static_cast<std::size_t>(s)].next[digits[i]];
            if (s < 0) {
                return -1;
            }
        }
        return states[static_cast<std::size_t>(s)].value;
    }

    std::vector<State> states;
    StateIndex start = -1;
    StateIndex reserved = -1;
};

using CharacterAutomaton = Automaton<16, short, unsigned char>;

// Loaded once at first use; the function-local static makes that thread-safe.
CharacterAutomaton const& _getUnicodeCharacters()
{
    static CharacterAutomaton const automaton(UnicodeTables::unicodeData);
    return automaton;
}

bool HasClass(unsigned cp, int wanted)
{
    unsigned char digits[8];
    for (int i = 0; i < 8; ++i) {
        // Shifts run from 28 down to 0, so 0x41 becomes 0, 0, 0, 0, 0, 0, 4, 1. A missing
        // transition gives -1, which equals none of the wanted classes.
        digits[i] = static_cast<unsigned char>((cp >> (28 - 4 * i)) & 0xF);
    }
    return _getUnicodeCharacters().Run(digits, 8) == wanted;
}

} // namespace

bool UnicodeCharacters::ValidateCodePoint(unsigned cp) noexcept
{
    return cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF);
}

// A state carries one class number, so a code point passes at most one of the three class tests.
bool UnicodeCharacters::IsAlpha(unsigned cp)
{
    return HasClass(cp, 1);
}

bool UnicodeCharacters::IsDigit(unsigned cp)
{
    return HasClass(cp, 2);
}

bool UnicodeCharacters::IsPunctuation(unsigned cp)
{
    return HasClass(cp, 3);
}

// Uses the same digit order as HasClass; the caller owns the eight digits, which are values from 0
// to 15, not characters.
Jvx::Up<unsigned char[]> CodePointHexEncodingFunction(unsigned cp)
{
    Jvx::Up<unsigned char[]> digits(new unsigned char[8]);
    for (int i = 0; i < 8; ++i) {
        digits[i] = static_cast<unsigned char>((cp >> (28 - 4 * i)) & 0xF);
    }
    return digits;
}

} // namespace Jvx::Os
