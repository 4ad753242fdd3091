#pragma once

// Generated Unicode 6.1 data (UnicodeTables.cpp, made by tools/unicode/generate.mjs).

namespace Jvx::Os::UnicodeTables {

// count code points first, first + stride, ... each mapping to itself + delta.
struct CaseRun {
    unsigned first;
    unsigned count;
    unsigned stride;
    int delta;
};

struct CaseTable {
    CaseRun const* runs;
    int runCount;
    int entries;
};

extern CaseTable const uppercase;
extern CaseTable const lowercase;
extern CaseTable const titlecase;

// Minimized 16-ary character-class automaton: word 0 the number N of state
// records, word 1 the start state, word 2 reserved; then N records of 17 words
// (the state's class, then the next state for the digits 0..F).
extern short const unicodeData[];
extern int const unicodeDataWords;

} // namespace Jvx::Os::UnicodeTables
