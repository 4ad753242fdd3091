#pragma once
// Drawing on the process's text screen with colours as Color values, (column,
// row) positions and text formatted by the positional formatter; and framed
// boxes drawn one row at a time.
#include <CString.h>
#include <Qrv/Tavrolix/Data/Unicode/CodePoint.h>

#include <string>

namespace Qrv::Tavrolix::Screen {

// Colour numbers in PC text-mode order; 8 to 15 are the bright forms.
enum class Color : unsigned char {
    Black = 0, Blue, Green, Cyan, Red, Magenta, Brown, LightGrey,
    DarkGrey, LightBlue, LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White,
};

void Clear();
void SetColor(Color background, Color foreground, bool blinking);
void SetForegroundColor(Color colour);
void SetBackgroundColor(Color colour);
Color GetBackgroundColor();
void SetCursorPosition(unsigned x, unsigned y);
int GetCursorLeft();
int GetCursorTop();
void SetCursorVisible(bool visible);
void Write(const char* text);
inline void Write(const std::string& text) { Write(text.c_str()); }

template <class A0, class... A>
void Write(const char* format, const A0& first, const A&... rest)
{
    Write(CString::SafeFormat(format, SafeFormatArguments(first, rest...)));
}

unsigned short GetCh();
int KbHit();

} // namespace Qrv::Tavrolix::Screen

namespace Qrv::Tavrolix::Terminal {

struct RectCharPattern {
    RectCharPattern() = default;
    // Arguments: corners and edges, then each separator as left end, line,
    // right end.
    RectCharPattern(Unicode::CodePoint topLeft, Unicode::CodePoint top, Unicode::CodePoint topRight,
                    Unicode::CodePoint left, Unicode::CodePoint right, Unicode::CodePoint bottomLeft,
                    Unicode::CodePoint bottom, Unicode::CodePoint bottomRight, Unicode::CodePoint sepLeft,
                    Unicode::CodePoint sepLine, Unicode::CodePoint sepRight, Unicode::CodePoint dsepLeft,
                    Unicode::CodePoint dsepLine, Unicode::CodePoint dsepRight)
        : topLeft(topLeft), top(top), topRight(topRight), left(left), right(right), bottomLeft(bottomLeft),
          bottom(bottom), bottomRight(bottomRight), separatorLeft(sepLeft), separatorRight(sepRight),
          separator(sepLine), doubleSeparatorLeft(dsepLeft), doubleSeparatorRight(dsepRight),
          doubleSeparator(dsepLine)
    {
    }

    Unicode::CodePoint topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight;
    Unicode::CodePoint separatorLeft, separatorRight, separator;
    Unicode::CodePoint doubleSeparatorLeft, doubleSeparatorRight, doubleSeparator;
};

// The single frame the log server's menu uses.
RectCharPattern SingleFramePattern();

class DisplayBox {
public:
    DisplayBox(int left, int top, int width);
    DisplayBox& Reset(int left, int top, int width);

    void FirstLine();
    void Line();
    void DoubleLine();
    void LastLine();
    void CenteredText(const char* text);
    void CenteredText(const char* format, const SafeFormatArguments& arguments);
    void LeftAlignedText(const char* text);
    void LeftAlignedText(const char* format, const SafeFormatArguments& arguments);
    void RawText(const char* text);
    void HollowLine();
    void Hollow(int rows);
    void Filled(int rows);
    void Fill(int rows);
    // Wild lines: marker characters become frame characters of the row's kind.
    void FirstLine(const char* text, char marker);
    void FirstLine(const char* format, const SafeFormatArguments& arguments, char marker);
    void Line(const char* text, char marker);
    void DoubleLine(const char* text, char marker);

    int Left() const { return left; }
    int Row() const { return row; }
    int Width() const { return width; }
    bool Closed() const { return closed; }

private:
    void Edge(Unicode::CodePoint l, Unicode::CodePoint fill, Unicode::CodePoint r);
    void TextRow(const std::string& inner);
    void Wild(const char* text, char marker, Unicode::CodePoint l, Unicode::CodePoint fill, Unicode::CodePoint r);
    bool Begin();

    int left;
    int row;
    int width;
    bool closed;

public:
    RectCharPattern pattern;
};

} // namespace Qrv::Tavrolix::Terminal
