/*
 * Offers free functions for colours, cursor, text and keys that work on the process's one screen,
 * and draws framed text boxes with them. A box holds its left column, width and current row; each
 * row is drawn by asking Begin to place the cursor, writing the text and moving the row down by
 * one. Boxes are therefore drawn from top to bottom, and the order of calls decides the layout.
 * The last line closes the box, after which drawing calls do nothing until Reset.
 */
#include "ScreenWrappers.h"

#include "Conio.h"
#include "Screen.h"

#include <Qrv/Tavrolix/Data/Unicode/Encoders.h>

#include <cstring>

namespace Qrv::Tavrolix::Screen {

namespace {
CScreen& S() { return CScreen::getInstance(); }
} // namespace

void Clear() { clrscr(); }

// setColor replaces the whole attribute, so blinking must be set after it. Blinking shares its bit
// with the background's top bit: foreground 15 on background 9 gives 0x9F, and without blinking it
// becomes 0x1F, background 1.
void SetColor(Color background, Color foreground, bool blinking)
{
    S().setColor(static_cast<unsigned char>(foreground), static_cast<unsigned char>(background));
    S().setBlinking(blinking);
}

void SetForegroundColor(Color colour) { S().setForegroundColor(static_cast<unsigned char>(colour)); }
void SetBackgroundColor(Color colour) { S().setBackgroundColor(static_cast<unsigned char>(colour)); }
Color GetBackgroundColor() { return static_cast<Color>(S().getBackgroundColor()); }

// The order changes from x, y to row, column, and both are cut to 8 bits, so 256 would become 0.
void SetCursorPosition(unsigned x, unsigned y)
{
    S().gotoYX(static_cast<unsigned char>(y), static_cast<unsigned char>(x));
}

int GetCursorLeft() { return S().cursorColumn(); }
int GetCursorTop() { return S().cursorRow(); }
void SetCursorVisible(bool visible) { S().setCursor(visible); }
void Write(const char* text) { S().say(text); }
unsigned short GetCh() { return static_cast<unsigned short>(_getch()); }
int KbHit() { return kbhit(); }

} // namespace Qrv::Tavrolix::Screen

namespace Qrv::Tavrolix::Terminal {

namespace Scr = Qrv::Tavrolix::Screen;

// Single-line box characters; the last three join a double horizontal line to single vertical
// sides.
RectCharPattern SingleFramePattern()
{
    return RectCharPattern(0x250C, 0x2500, 0x2510, 0x2502, 0x2502, 0x2514, 0x2500, 0x2518, 0x251C, 0x2500,
                           0x2524, 0x255E, 0x2550, 0x2561);
}

DisplayBox::DisplayBox(int l, int t, int w) : left(0), row(0), width(0), closed(false) { Reset(l, t, w); }

// A width below 2 has no room for both sides and becomes 50. A left beyond 80 is moved so that the
// box ends at the edge: 90 with width 30 gives 50. It also reopens a closed box.
DisplayBox& DisplayBox::Reset(int l, int t, int w)
{
    closed = false;
    width = w < 2 ? 50 : w;
    left = l < 0 ? 0 : (l > 80 ? 80 - width : l);
    row = t < 0 ? 0 : t;
    return *this;
}

bool DisplayBox::Begin()
{
    if (closed) {
        return false;
    }
    Scr::SetCursorPosition(static_cast<unsigned>(left), static_cast<unsigned>(row));
    return true;
}

// Two end characters and width - 2 fill characters make exactly `width` columns; Reset keeps the
// width at 2 or more, so the count is not negative.
void DisplayBox::Edge(Unicode::CodePoint l, Unicode::CodePoint fill, Unicode::CodePoint r)
{
    if (!Begin()) {
        return;
    }
    Scr::Write("{0}{1}{2}", l, CString::RepeatCodePoint(width - 2, fill), r);
    ++row;
}

// The text is neither padded nor cut here; callers pass width - 2 characters, or the right side is
// out of line.
void DisplayBox::TextRow(const std::string& inner)
{
    if (!Begin()) {
        return;
    }
    Scr::Write("{0}{1}{2}", pattern.left, inner, pattern.right);
    ++row;
}

void DisplayBox::FirstLine() { Edge(pattern.topLeft, pattern.top, pattern.topRight); }
void DisplayBox::Line() { Edge(pattern.separatorLeft, pattern.separator, pattern.separatorRight); }
void DisplayBox::DoubleLine() { Edge(pattern.doubleSeparatorLeft, pattern.doubleSeparator, pattern.doubleSeparatorRight); }

void DisplayBox::LastLine()
{
    Edge(pattern.bottomLeft, pattern.bottom, pattern.bottomRight);
    closed = true;
}

void DisplayBox::CenteredText(const char* text)
{
    const int w = width - 2;
    std::string t = text != nullptr ? text : "";
    const int length = static_cast<int>(t.size());
    std::string inner;
    if (length <= w) {
        // For width 20 and "abc", c is 8: 7 spaces, the text and 8 more spaces fill the 18 inner
        // columns. An odd space goes to the right.
        const int c = (width - length) / 2;
        inner.append(static_cast<size_t>(c - 1 > 0 ? c - 1 : 0), ' ');
        inner += t;
        const int rest = width - c - 1 - length;
        inner.append(static_cast<size_t>(rest > 0 ? rest : 0), ' ');
    } else {
        inner = t.substr(0, static_cast<size_t>(w > 0 ? w : 0));
    }
    TextRow(inner);
}

void DisplayBox::CenteredText(const char* format, const SafeFormatArguments& arguments)
{
    // The formatted string is a temporary that lives until the call returns, so its c_str stays
    // valid throughout.
    CenteredText(CString::SafeFormat(format, arguments).c_str());
}

void DisplayBox::LeftAlignedText(const char* text)
{
    const int w = width - 2 > 0 ? width - 2 : 0;
    std::string inner = text != nullptr ? text : "";
    if (static_cast<int>(inner.size()) > w) {
        inner.resize(static_cast<size_t>(w));
    } else {
        inner.append(static_cast<size_t>(w) - inner.size(), ' ');
    }
    TextRow(inner);
}

void DisplayBox::LeftAlignedText(const char* format, const SafeFormatArguments& arguments)
{
    LeftAlignedText(CString::SafeFormat(format, arguments).c_str());
}

// Writes without sides, padding or cutting. A null text writes nothing but still uses up a row.
void DisplayBox::RawText(const char* text)
{
    if (!Begin()) {
        return;
    }
    Scr::Write(text != nullptr ? text : "");
    ++row;
}

// Draws only the two sides and leaves the cells between them as they were. With left 10 and width
// 20 the right side is at column 29.
void DisplayBox::HollowLine()
{
    if (!Begin()) {
        return;
    }
    Scr::Write("{0}", pattern.left);
    Scr::SetCursorPosition(static_cast<unsigned>(left + width - 1), static_cast<unsigned>(row));
    Scr::Write("{0}", pattern.right);
    ++row;
}

// `rows` includes the top and bottom lines: 5 gives 3 rows between them. Values below 2 still draw
// both lines.
void DisplayBox::Hollow(int rows)
{
    FirstLine();
    for (int i = 0; i < rows - 2; ++i) {
        HollowLine();
    }
    LastLine();
}

void DisplayBox::Filled(int rows)
{
    FirstLine();
    for (int i = 0; i < rows - 2; ++i) {
        LeftAlignedText("");
    }
    LastLine();
}

// Adds exactly `rows` blank rows and, unlike Filled, no top or bottom line, so the box stays open
// for more.
void DisplayBox::Fill(int rows)
{
    for (int i = 0; i < rows; ++i) {
        LeftAlignedText("");
    }
}

// Replaces each marker according to its position: with width 10 and marker '*', "*** Hi ***" gets
// the left end at index 0, the right end at index 9 and fill at 1, 2, 7 and 8. The text is not
// fitted to the width, so a shorter one gets no right end.
void DisplayBox::Wild(const char* text, char marker, Unicode::CodePoint l, Unicode::CodePoint fill, Unicode::CodePoint r)
{
    if (!Begin()) {
        return;
    }
    Unicode::EncoderCodePage437 cp437;
    std::string out = text != nullptr ? text : "";
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != marker) {
            continue;
        }
        const Unicode::CodePoint cp = i == 0 ? l : (static_cast<int>(i) == width - 1 ? r : fill);
        // Each replacement is a single code page 437 byte, so the length and the positions of
        // later markers do not change.
        out[i] = static_cast<char>(cp437.GetByte(cp));
    }
    Scr::Write(out);
    ++row;
}

void DisplayBox::FirstLine(const char* text, char marker) { Wild(text, marker, pattern.topLeft, pattern.top, pattern.topRight); }

void DisplayBox::FirstLine(const char* format, const SafeFormatArguments& arguments, char marker)
{
    // Formatting comes first, so marker characters that come from the arguments are replaced too.
    FirstLine(CString::SafeFormat(format, arguments).c_str(), marker);
}

void DisplayBox::Line(const char* text, char marker)
{
    Wild(text, marker, pattern.separatorLeft, pattern.separator, pattern.separatorRight);
}

void DisplayBox::DoubleLine(const char* text, char marker)
{
    Wild(text, marker, pattern.doubleSeparatorLeft, pattern.doubleSeparator, pattern.doubleSeparatorRight);
}

} // namespace Qrv::Tavrolix::Terminal
