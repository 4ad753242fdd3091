/*
 * Puts a 0-based console interface over the process's single CScreen, whose coordinates start at
 * 1. Drawing, colour and cursor calls go straight through to that screen, so all consoles share
 * its state. Input is held per console: GetEvent moves a waiting key into the queue through
 * SimulateKey, then hands out the oldest entry.
 */
#include "NqzConsole.h"

#include "Assertion.h"
#include "Conio.h"
#include "Screen.h"

#include <cstdio>
#include <cstring>

namespace {
using u8 = CScreen::u8;
// Values above 32767 don't fit a short and come out negative.
short S(unsigned int v) { return static_cast<short>(v); }
} // namespace

// The screen is borrowed, while the queue belongs to this object. Its 50 nodes are allocated here
// and it has its own lock, so keys may be queued from another thread.
CNqzConsole::CNqzConsole()
    : m_pScreen(&CScreen::getInstance()), m_pEvents(new CList<CONSOLE_EVENT>(EventQueueSize, true))
{
}

CNqzConsole::~CNqzConsole() { delete m_pEvents; }

int CNqzConsole::VirtualScreenOn()
{
    m_pScreen->virtualScreenOn();
    return 0;
}

int CNqzConsole::VirtualScreenOff()
{
    m_pScreen->virtualScreenOff();
    return 0;
}

int CNqzConsole::ClearScreen(unsigned int fore, unsigned int back)
{
    SetColor(fore, back);
    m_pScreen->clearEndOfScreen(1, 1);
    return 0;
}

int CNqzConsole::ClearScreen(unsigned int fore, unsigned int back, unsigned int top, unsigned int left,
                             unsigned int height, unsigned int width)
{
    SetColor(fore, back);
    // The start shifts by one but the end doesn't, because the screen takes an inclusive last
    // cell: top 2 with height 3 means 0-based rows 2 to 4, passed as 3 to 5.
    m_pScreen->clear(S(top + 1), S(left + 1), S(top + height), S(left + width));
    return 0;
}

int CNqzConsole::DrawHorizontalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine,
                                    bool unused)
{
    // The end column is inclusive too: column 4 with length 10 is passed as 5 to 14.
    m_pScreen->line(S(row + 1), S(column + 1), S(row + 1), S(column + length), doubleLine, unused);
    return 0;
}

int CNqzConsole::DrawVerticalLine(unsigned int row, unsigned int column, unsigned int length, bool doubleLine,
                                  bool unused)
{
    m_pScreen->line(S(row + 1), S(column + 1), S(row + length), S(column + 1), doubleLine, unused);
    return 0;
}

int CNqzConsole::GotoXY(unsigned int x, unsigned int y)
{
    // The screen takes the row first, so the arguments swap. The cast keeps eight bits, so a
    // coordinate of 255 wraps to 0.
    m_pScreen->gotoYX(static_cast<u8>(y + 1), static_cast<u8>(x + 1));
    return 0;
}

int CNqzConsole::SetColor(unsigned int fore, unsigned int back)
{
    m_pScreen->setColor(static_cast<u8>(fore), static_cast<u8>(back));
    return 0;
}

int CNqzConsole::SetForeColor(unsigned int fore)
{
    m_pScreen->setForegroundColor(static_cast<u8>(fore));
    return 0;
}

int CNqzConsole::SetBackColor(unsigned int back)
{
    m_pScreen->setBackgroundColor(static_cast<u8>(back));
    return 0;
}

int CNqzConsole::GetColor(unsigned int& fore, unsigned int& back)
{
    const u8 a = m_pScreen->getColor();
    // One byte holds both colours, foreground in the low four bits: 0x1F gives fore 15 and back 1.
    fore = a & 0x0F;
    back = (a >> 4) & 0x0F;
    return 0;
}

unsigned int CNqzConsole::GetForeColor() { return m_pScreen->getColor() & 0x0Fu; }
unsigned int CNqzConsole::GetBackColor() { return (m_pScreen->getColor() >> 4) & 0x0Fu; }

int CNqzConsole::Print(const char* text)
{
    if (text == nullptr) {
        AssertionFailed(__FILE__, __LINE__);
        return 0;
    }
    m_pScreen->say(text);
    return 0;
}

int CNqzConsole::PrintLeft(const char* text, int width)
{
    char buffer[200];
    // The negative width pads on the right and the precision cuts: width 5 turns "ab" into "ab"
    // plus three spaces and "abcdefg" into "abcde". Null text prints as blanks, and the buffer
    // limits output to 199 characters.
    std::snprintf(buffer, sizeof buffer, "%*.*s", -width, width, text != nullptr ? text : "");
    m_pScreen->say(buffer);
    return 0;
}

int CNqzConsole::GetTextAt(unsigned int x, unsigned int y, unsigned int count, char* buffer, unsigned int size)
{
    if (buffer == nullptr) {
        AssertionFailed(__FILE__, __LINE__);
        return 1;
    }
    // The screen's true for success becomes 0 here, and failure becomes 1.
    return m_pScreen->GetTextAt(x + 1, y + 1, count, buffer, size) ? 0 : 1;
}

int CNqzConsole::ShowCursor() { return SetCursorVisible(1); }
int CNqzConsole::HideCursor() { return SetCursorVisible(0); }

int CNqzConsole::SetCursorVisible(int visible)
{
    m_pScreen->setCursor(visible != 0);
    return 0;
}

int CNqzConsole::SetSize(unsigned int rows, unsigned int columns)
{
    // Resizes nothing: it only reports whether the requested size is the fixed one.
    return rows == static_cast<unsigned int>(CScreen::Rows) && columns == static_cast<unsigned int>(CScreen::Columns) ? 0
                                                                                                                     : 1;
}

int CNqzConsole::GetEvent(CONSOLE_EVENT* event)
{
    if (event == nullptr) {
        AssertionFailed(__FILE__, __LINE__);
        // Returns before the keyboard is read, so a bad call doesn't consume a key.
        return 0;
    }
    std::memset(event, 0, sizeof *event);
    // kbhit is asked first so that _getch has a key to return and doesn't wait. At most one key is
    // read per call, and it joins the tail, behind events already queued.
    if (kbhit() != 0)
        SimulateKey(static_cast<short>(_getch()));
    // With an empty queue the caller's event stays all zeros from the memset above.
    return m_pEvents->TakeFirst(event) ? 1 : 0;
}

bool CNqzConsole::SimulateKey(short key)
{
    CONSOLE_EVENT e{};
    e.Kind_U32 = 0;
    e.Key_U16 = static_cast<std::uint16_t>(key);
    // The list copies the event into a pool node, so passing a local is fine. With all 50 nodes in
    // use this returns false.
    return m_pEvents->AddLast(&e);
}
