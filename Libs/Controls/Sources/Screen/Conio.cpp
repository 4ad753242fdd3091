/*
 * Maps the console calls onto the one CScreen instance, which holds the cursor and the colours, so
 * a change made by one caller is seen by the next.
 */
#include "Conio.h"

#include "Screen.h"

#include <cstdarg>
#include <cstdio>

namespace {
CScreen& S() { return CScreen::getInstance(); }
} // namespace

int gotoxy(int x, int y)
{
    const auto column = static_cast<unsigned char>(x);
    const auto row = static_cast<unsigned char>(y);
    // A position outside columns 1 to 80 and rows 1 to 25 is ignored and the cursor stays. Zero is
    // caught as well: 0 - 1 becomes 255 as an unsigned char.
    if (static_cast<unsigned char>(row - 1) <= 24 && static_cast<unsigned char>(column - 1) <= 79) {
        S().gotoYX(row, column);
    }
    return 0;
}

int wherex() { return S().cursorColumn(); }
int wherey() { return S().cursorRow(); }

int textattr(int attribute)
{
    const auto a = static_cast<unsigned char>(attribute);
    // The low four bits are the foreground, the high four the background: 0x1F gives 15 on 1.
    S().setColor(a & 0x0F, static_cast<unsigned char>(a >> 4));
    return a;
}

int textattr(int background, int foreground) { return textattr(background * 16 + foreground); }

int textfore(int colour)
{
    S().setForegroundColor(static_cast<unsigned char>(colour));
    return S().getColor();
}

void textcolor(int colour) { textfore(colour); }

int textback(int colour)
{
    S().setBackgroundColor(static_cast<unsigned char>(colour));
    return S().getColor();
}

void textbackground(int colour) { textback(colour); }

int _setcursortype(int type)
{
    S().setCursor(type != 0);
    return 0;
}

int kbhit() { return S().kbHit() ? 1 : 0; }
int _getch() { return S().getch(true); }
void clrscr() { S().clear(); }
void clreol() { S().clearEndOfLine(); }

int cprintf(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    S().say(text);
    return length;
}
