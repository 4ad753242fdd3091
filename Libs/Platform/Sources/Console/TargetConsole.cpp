/*
 * Passes console operations on to CNqzConsole and measures nearly every one against a profiler
 * that all consoles share. A wrapper first puts a CHwqBench on the stack, bound to that profiler
 * and a numbered slot, then returns the base class's answer unchanged. Instances are counted so
 * that the profiler goes away with the last of them. GetProfileStats reads a slot back and needs
 * no console object.
 */
#include "TargetConsole.h"

#include "Assertion.h"

#include <cstring>

CHwqProfiler* CTargetConsole::S_mpProfiler_O = nullptr;
unsigned int CTargetConsole::S_mNbInstances_U32 = 0;

namespace {
// Slot numbers in the shared profiler. Callers of GetProfileStats pass them as plain numbers, so
// renumbering an entry would hand them another operation's figures. Both ClearScreen overloads
// count in slot 2.
enum Bench : unsigned int {
    kVirtualScreenOn = 0,
    kVirtualScreenOff = 1,
    kClearScreen = 2,
    kDrawHorizontalLine = 3,
    kDrawVerticalLine = 4,
    kSetColor = 5,
    kSetForeColor = 6,
    kSetBackColor = 7,
    kPrint = 8,
    kGotoXY = 10, // shared with GetTextAt
    kDrawBorder = 11,
    kShowCursor = 13,
    kHideCursor = 14,
    kSetSize = 15,
    kGetEvent = 16,
};
} // namespace

// Declares a named local, so the bench lives until the function returns and spans the forwarded
// call. The fixed name allows one use per scope.
#define TARGET_BENCH(id) CHwqBench bench_(S_mpProfiler_O, id)

CTargetConsole::CTargetConsole() { ++S_mNbInstances_U32; }

CTargetConsole::~CTargetConsole()
{
    // With two consoles alive the first destructor takes the count from 2 to 1 and keeps the
    // profiler; the second reaches 0 and deletes it. The pointer is then cleared so that a console
    // created later does not meet a dangling one.
    if (--S_mNbInstances_U32 == 0) {
        delete S_mpProfiler_O;
        S_mpProfiler_O = nullptr;
    }
}

int CTargetConsole::VirtualScreenOn()
{
    TARGET_BENCH(kVirtualScreenOn);
    // The class qualifier switches virtual dispatch off. Without it this call, like the others
    // below, would come back to the override and recurse without end.
    return CNqzConsole::VirtualScreenOn();
}
int CTargetConsole::VirtualScreenOff()
{
    TARGET_BENCH(kVirtualScreenOff);
    return CNqzConsole::VirtualScreenOff();
}
int CTargetConsole::ClearScreen(unsigned int fore, unsigned int back)
{
    TARGET_BENCH(kClearScreen);
    return CNqzConsole::ClearScreen(fore, back);
}
int CTargetConsole::ClearScreen(unsigned int fore, unsigned int back, unsigned int top, unsigned int left,
                                unsigned int height, unsigned int width)
{
    TARGET_BENCH(kClearScreen);
    return CNqzConsole::ClearScreen(fore, back, top, left, height, width);
}
int CTargetConsole::SetColor(unsigned int fore, unsigned int back)
{
    TARGET_BENCH(kSetColor);
    return CNqzConsole::SetColor(fore, back);
}
int CTargetConsole::SetForeColor(unsigned int fore)
{
    TARGET_BENCH(kSetForeColor);
    return CNqzConsole::SetForeColor(fore);
}
int CTargetConsole::SetBackColor(unsigned int back)
{
    TARGET_BENCH(kSetBackColor);
    return CNqzConsole::SetBackColor(back);
}
int CTargetConsole::DrawHorizontalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine,
                                       bool unused)
{
    TARGET_BENCH(kDrawHorizontalLine);
    return CNqzConsole::DrawHorizontalLine(row, column, length, doubleLine, unused);
}
int CTargetConsole::DrawVerticalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine,
                                     bool unused)
{
    TARGET_BENCH(kDrawVerticalLine);
    return CNqzConsole::DrawVerticalLine(row, column, length, doubleLine, unused);
}
int CTargetConsole::Print(const char* text)
{
    TARGET_BENCH(kPrint);
    return CNqzConsole::Print(text);
}
// The one forwarded operation that opens no bench, so it has no slot of its own.
int CTargetConsole::PrintLeft(const char* text, int width) { return CNqzConsole::PrintLeft(text, width); }
int CTargetConsole::GotoXY(unsigned int x, unsigned int y)
{
    TARGET_BENCH(kGotoXY);
    return CNqzConsole::GotoXY(x, y);
}
int CTargetConsole::DrawBorder(unsigned int, unsigned int, unsigned int, REMOTE_BORDER_TYPE)
{
    TARGET_BENCH(kDrawBorder);
    // The console draws no focus border: the arguments are ignored and the caller learns it from
    // the answer.
    return TARGET_DEVICE_NOT_SUPPORTED;
}
int CTargetConsole::ShowCursor()
{
    TARGET_BENCH(kShowCursor);
    return CNqzConsole::ShowCursor();
}
int CTargetConsole::HideCursor()
{
    TARGET_BENCH(kHideCursor);
    return CNqzConsole::HideCursor();
}
int CTargetConsole::SetSize(unsigned int rows, unsigned int columns)
{
    TARGET_BENCH(kSetSize);
    return CNqzConsole::SetSize(rows, columns);
}
int CTargetConsole::GetEvent(TARGET_DEVICE_EVENT* event)
{
    TARGET_BENCH(kGetEvent);
    if (event == nullptr) {
        AssertionFailed(__FILE__, __LINE__);
        return 0;
    }
    // Cleared before the read, so that when no event comes the caller finds
    // TARGET_DEVICE_EVENT_NONE and zeros instead of an earlier event.
    std::memset(static_cast<void*>(event), 0, sizeof *event);
    const int got = CNqzConsole::GetEvent(&event->Console);
    // The base class fills only the console part of the union; the type that tells readers to use
    // that part is added here, and only for an answer of 1.
    if (got == 1)
        event->Type_U32 = TARGET_DEVICE_EVENT_CONSOLE;
    return got;
}
int CTargetConsole::GetTextAt(unsigned int x, unsigned int y, unsigned int count, char* buffer, unsigned int size)
{
    // Text reads are counted together with the cursor moves, in slot 10.
    TARGET_BENCH(kGotoXY);
    return CNqzConsole::GetTextAt(x, y, count, buffer, size);
}

bool CTargetConsole::GetProfileStats(unsigned int bench, STAT_VARIABLE* stats)
{
    return CHwqProfiler::ReadClassStats(S_mpProfiler_O, bench, stats);
}
