// Text screen: the cell buffers, drawing operations and the refresh that
// sends only the changed cells to the terminal.
#include "Screen.h"

#include "LinuxConsole.h"

#include <Core/System/Os/RootedPath.h>
#include <Qrv/Tavrolix/Data/Unicode/Decoders.h>
#include <Qrv/Tavrolix/Data/Unicode/Encoders.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// UTF-8 text of code page 437 bytes: 5-byte entries (up to 4 bytes and a zero).
using Utf8Entry = char[5];
Utf8Entry convTable0_31[32];
// Indexed by the byte minus 0x7F: entry 0 is 0x7F, entry 1 is 0x80 and entry 128 is 0xFF.
Utf8Entry convTable127_256[129];

// What code page 437 shows for the control bytes 0x01 to 0x1F.
constexpr std::int32_t controlGlyphs[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Code point 0, or one whose length is not 1 to 4 bytes, leaves an empty entry. The whole entry is
// zeroed before the copy, so even a 4-byte character ends with the zero that the string
// conversions rely on.
void EncodeEntry(Utf8Entry& entry, std::int32_t codePoint)
{
    Qrv::Tavrolix::Unicode::EncoderUTF8 utf8;
    unsigned char bytes[4] = {};
    const int n = codePoint == 0 ? 0 : utf8.GetNbBytes(codePoint);
    if (n > 0 && n <= 4) {
        utf8.Encode(codePoint, bytes);
    }
    std::memset(entry, 0, sizeof entry);
    std::memcpy(entry, bytes, static_cast<size_t>(n > 0 && n <= 4 ? n : 0));
}

// Fills both tables during static initialisation of this file; the value itself only gives the
// initialiser something to return. 0x7F is set by hand to the glyph 0x2302, and the decoder
// supplies the code points from 0x80 up.
const bool tablesBuilt = [] {
    for (int i = 0; i < 32; ++i) {
        EncodeEntry(convTable0_31[i], controlGlyphs[i]);
    }
    EncodeEntry(convTable127_256[0], 0x2302);
    Qrv::Tavrolix::Unicode::DecoderCodePage437 cp437;
    for (int b = 0x80; b <= 0xFF; ++b) {
        EncodeEntry(convTable127_256[b - 0x7F], cp437.GetCodePoint(static_cast<unsigned char>(b)));
    }
    return true;
}();

// Indexed by the attribute's colour number, where 1 is blue and 4 is red. The terminal numbers
// them the other way round, so entry 1 sends 34 and entry 4 sends 31. Entries 8 to 15 are the same
// colours with bold added.
const char* const foreSequences[16] = {
    "\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m", "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[37m",
    "\x1b[30;1m", "\x1b[34;1m", "\x1b[32;1m", "\x1b[36;1m", "\x1b[31;1m", "\x1b[35;1m", "\x1b[33;1m", "\x1b[37;1m",
};
const char* const backSequences[8] = {
    "\x1b[40m", "\x1b[44m", "\x1b[42m", "\x1b[46m", "\x1b[41m", "\x1b[45m", "\x1b[43m", "\x1b[47m",
};

short Clip(short v, short low, short high) { return v < low ? low : (v > high ? high : v); }

// Set by a resize of the terminal (signal handler: a lock-free store only).
std::atomic<bool> resizeNoted{false};

// Reads and clears the note in one step, so a resize that arrives just afterwards sets it again
// and is seen by the next refresh.
bool TakeResizeNote() { return resizeNoted.exchange(false); }

} // namespace

CScreen& CScreen::getInstance()
{
    static CScreen instance;
    return instance;
}

CScreen::CScreen() : m_Console(&RealLinuxConsole())
{
    (void)tablesBuilt;
    // The shown cells start as zeros while the buffer starts as blanks with attribute 0x0F. Every
    // cell therefore differs at first, and a refresh sends it even without a full redraw.
    std::memset(m_Shown, 0, sizeof m_Shown);
    std::memset(m_Snapshot, 0, sizeof m_Snapshot);
    for (auto& row : m_Buffer) {
        for (auto& c : row) {
            c = {' ', 0x0F};
        }
    }
}

CScreen::~CScreen() { closeScreen(); }

// Null selects the kernel's console, so m_Console is never null. Only the pointer is kept: a
// console passed in has to live as long as the screen uses it.
void CScreen::setConsole(ILinuxConsole* console) { m_Console = console != nullptr ? console : &RealLinuxConsole(); }

const char* CScreen::attrToEscapeForeColorStr(u8 colour) { return colour > 15 ? foreSequences[15] : foreSequences[colour]; }

const char* CScreen::attrToEscapeBackColorStr(u8 colour) { return backSequences[colour & 7]; }

std::string CScreen::cp437toUtf8(u8 byte)
{
    if (byte < 0x20) {
        return convTable0_31[byte];
    }
    if (byte < 0x7F) {
        return std::string(1, static_cast<char>(byte));
    }
    return convTable127_256[byte - 0x7F];
}

// Same mapping as cp437toUtf8, but appended in place, so that refresh does not build a temporary
// string for each cell.
void CScreen::appendUtf8(std::string& out, u8 character) const
{
    if (character >= 0x20 && character < 0x7F) {
        out.push_back(static_cast<char>(character));
    } else if (character < 0x20) {
        out += convTable0_31[character];
    } else {
        out += convTable127_256[character - 0x7F];
    }
}

// Writes everything or returns false. A short write goes on from where it stopped, and a write
// interrupted by a signal is tried again; any other error gives up, possibly after part of the
// data went out.
bool CScreen::writeToTerminal(const char* data, int length)
{
    const int fd = m_Fd.load();
    if (fd == -1) {
        return false;
    }
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(length - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<int>(n);
    }
    return true;
}

// Sends the cells of the rectangle (1-based, both ends included) whose m_Buffer content differs
// from m_Shown, then records them in m_Shown. The drawing methods change m_Buffer and call this,
// so they may pass too large an area: it is clipped here and unchanged cells cost no output.
void CScreen::refresh(short top, short left, short bottom, short right)
{
    // Drawing still reaches m_Buffer while the virtual screen is on. m_Shown stays behind, which
    // is how virtualScreenOff finds what to send.
    if (m_VirtualScreen) {
        return;
    }
    // The mutex has to be recursive: redrawAll and the text form of directOutput already hold it
    // when they call this method.
    std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
    if (m_Fd.load() == -1) {
        return;
    }
    // The note is taken first, so it is cleared even when a full redraw is already due. While the
    // terminal is too small m_FullRedraw stays set, and the next call measures the size again.
    if (TakeResizeNote() || m_FullRedraw) {
        m_FullRedraw = true;
        if (!checkTerminalSize()) {
            std::memcpy(m_Shown, m_Buffer, sizeof m_Shown);
            return;
        }
    } else if (m_TooSmall) {
        // Not drawn, but taken as shown: the remote console reads the shown
        // cells, and the terminal gets everything again once it is large
        // enough.
        std::memcpy(m_Shown, m_Buffer, sizeof m_Shown);
        return;
    }
    const bool full = m_FullRedraw;
    m_FullRedraw = false;
    if (full) {
        // A terminal larger than 80 x 25 shows nothing but the cells: the
        // rest is cleared once, and every cell is sent again.
        static const char clearAll[] = "\x1b[0m\x1b[40m\x1b[37;1m\x1b[2J";
        // The colours go out before the erase because many terminals fill erased cells with the
        // current background. They match attribute 0x0F, which is recorded next so that cells with
        // it need no colour sequence.
        writeToTerminal(clearAll, static_cast<int>(sizeof clearAll - 1));
        m_TerminalAttribute = 0x0F;
        top = 1;
        left = 1;
        bottom = Rows;
        right = Columns;
    }
    top = std::max<short>(top, 1);
    left = std::max<short>(left, 1);
    bottom = std::min<short>(bottom, Rows);
    right = std::min<short>(right, Columns);
    std::string out;
    int trackedRow = 1;
    int trackedColumn = 1;
    u8 remembered = m_TerminalAttribute;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const ScreenChar cell = m_Buffer[r - 1][c - 1];
            ScreenChar& shown = m_Shown[r - 1][c - 1];
            if (!full && cell.character == shown.character && cell.attribute == shown.attribute) {
                continue;
            }
            // The cursor is saved and sent home only at the first changed cell, so an unchanged
            // area writes nothing. Home is row 1, column 1, the position the tracking variables
            // start with.
            if (out.empty()) {
                out.reserve(256);
                out += "\x1b[s";
                remembered = m_TerminalAttribute;
                out += "\x1b[1;1f";
            }
            // The low four bits are the foreground, the next three the background and the top bit
            // blinking. The reset comes first because bold or blinking from the previous cell
            // would otherwise stay on. For 0x9F the output is reset, background 1 (44), foreground
            // 15 (37;1) and then blinking (5).
            if (cell.attribute != m_TerminalAttribute) {
                out += "\x1b[0m";
                out += backSequences[(cell.attribute >> 4) & 7];
                out += foreSequences[cell.attribute & 0x0F];
                if ((cell.attribute & 0x80) != 0) {
                    out += "\x1b[5m";
                }
                m_TerminalAttribute = cell.attribute;
            }
            // A position is sent only when the cell does not follow the last one written. If
            // columns 10 and 11 of row 5 changed, "5;10" is sent once and the second character
            // simply follows.
            if (trackedRow != r || trackedColumn != c) {
                char position[16];
                const int n = std::snprintf(position, sizeof position, "\x1b[%d;%df", r, c);
                out.append(position, static_cast<size_t>(n));
            }
            appendUtf8(out, cell.character);
            trackedRow = r;
            trackedColumn = c + 1;
            if (trackedColumn > Columns) {
                // Where the cursor goes after the last column depends on the
                // terminal's width (the next row on an 80-column terminal,
                // column 81 on a wider one): the next cell is placed.
                trackedRow = 0;
            }
            shown = cell;
        }
    }
    if (!out.empty()) {
        out += "\x1b[u";
        writeToTerminal(out.data(), static_cast<int>(out.size()));
        // Restoring the cursor is taken to bring back the colours in force when it was saved, so
        // the tracked attribute returns to that value too. Otherwise the next refresh could leave
        // out a colour change it needs.
        m_TerminalAttribute = remembered;
    }
}

// Nothing is drawn or measured here; the next refresh that reaches the terminal picks up the note.
void CScreen::noteTerminalResized() { resizeNoted.store(true); }

// While the virtual screen is on, refresh returns at once and the flag stays set, so the full
// redraw happens when the virtual screen is switched off.
void CScreen::redrawAll()
{
    std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
    m_FullRedraw = true;
    refresh();
}

// A size that cannot be read, or has a zero in it, counts as unknown and not as too small, so such
// a terminal is still drawn. With 24 rows and 80 columns the result is true, because 25 rows are
// needed.
bool CScreen::smallerThanScreen(int fd, int& rows, int& columns)
{
    winsize size{};
    if (fd == -1 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) {
        size.ws_row = 0;
        size.ws_col = 0;
    }
    rows = size.ws_row;
    columns = size.ws_col;
    const bool known = rows != 0 && columns != 0;
    return known && (rows < Rows || columns < Columns);
}

bool CScreen::checkTerminalSize()
{
    m_TooSmall = smallerThanScreen(m_Fd.load(), m_TerminalRows, m_TerminalColumns);
    if (!m_TooSmall) {
        return true;
    }
    char text[128];
    int n = std::snprintf(text, sizeof text, "Please make this terminal at least %dx%d (it is %dx%d).", Columns, Rows,
                          m_TerminalColumns, m_TerminalRows);
    // snprintf returns the untruncated length, so it is limited to the buffer, and then to the
    // terminal's width to keep the message on one line: 40 columns get its first 40 characters.
    n = std::min(n, std::min(static_cast<int>(sizeof text) - 1, m_TerminalColumns));
    std::string out = "\x1b[0m\x1b[40m\x1b[37;1m\x1b[2J\x1b[1;1H";
    out.append(text, static_cast<size_t>(std::max(n, 0)));
    writeToTerminal(out.data(), static_cast<int>(out.size()));
    m_TerminalAttribute = 0x0F;
    return false;
}

void CScreen::virtualScreenOff()
{
    m_VirtualScreen = false;
    refresh();
}

// The stored position is sent together with the sequence that shows the cursor. The longest text,
// for row 25 and column 80, has 14 characters and fits the buffer with its zero.
void CScreen::setCursor(bool visible)
{
    if (visible == m_CursorVisible) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
    if (visible) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, "\x1b[%d;%df\x1b[?25h", m_CursorRow, m_CursorColumn);
        writeToTerminal(text, n);
    } else {
        writeToTerminal("\x1b[?25l", 6);
    }
    m_CursorVisible = visible;
}

// Only stores the position. A position outside the screen is ignored as a whole, and the old one
// stays.
void CScreen::gotoYX(u8 row, u8 column)
{
    if (row >= 1 && row <= Rows && column >= 1 && column <= Columns) {
        m_CursorRow = row;
        m_CursorColumn = column;
    }
}

// Copies what was last sent, not m_Buffer, so drawing held back by the virtual screen is not part
// of the snapshot. Restoring puts it into m_Buffer and lets refresh send the differences.
void CScreen::takeScreenSnapshot() { std::memcpy(m_Snapshot, m_Shown, sizeof m_Snapshot); }

void CScreen::restoreScreenSnapshot()
{
    std::memcpy(m_Buffer, m_Snapshot, sizeof m_Buffer);
    refresh();
}

// Replaces the character and keeps the cell's attribute; the overload below sets both.
void CScreen::directOutput(short row, short column, char c)
{
    if (row < 1 || row > Rows || column < 1 || column > Columns) {
        return;
    }
    m_Buffer[row - 1][column - 1].character = static_cast<u8>(c);
    refresh(row, column, row, column);
}

void CScreen::directOutput(short row, short column, char c, u8 attribute)
{
    if (row < 1 || row > Rows || column < 1 || column > Columns) {
        return;
    }
    m_Buffer[row - 1][column - 1] = {static_cast<u8>(c), attribute};
    refresh(row, column, row, column);
}

// Stores the bytes as they are, control bytes included, and keeps the attributes. Text runs on
// into the next row and stops after the last cell: 4 bytes at row 2, column 79 fill cells 158 to
// 161, so rows 2 and 3 are refreshed at full width.
void CScreen::directOutput(short row, short column, const char* text, int length)
{
    if (text == nullptr || length <= 0 || row < 1 || row > Rows || column < 1 || column > Columns) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
    int cell = (row - 1) * Columns + (column - 1);
    int last = cell;
    for (int i = 0; i < length && cell < Rows * Columns; ++i, ++cell) {
        m_Buffer[cell / Columns][cell % Columns].character = static_cast<u8>(text[i]);
        last = cell;
    }
    if (column + length <= Columns + 1) {
        refresh(row, column, row, static_cast<short>(column + length));
    } else {
        refresh(row, 1, static_cast<short>(std::max(row + 1, last / Columns + 1)), Columns);
    }
}

// Takes left before top, unlike the clear methods, which take top first. Coordinates are 1-based
// and inclusive, and parts outside the screen are cut off. It only changes the buffer; the caller
// refreshes.
void CScreen::fillBuffer(ScreenChar (*buffer)[Columns], int left, int top, int right, int bottom, ScreenChar value)
{
    if (buffer == nullptr || left > right || top > bottom) {
        return;
    }
    left = std::max(left, 1);
    top = std::max(top, 1);
    right = std::min(right, static_cast<int>(Columns));
    bottom = std::min(bottom, static_cast<int>(Rows));
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            buffer[r - 1][c - 1] = value;
        }
    }
}

void CScreen::clear()
{
    fillBuffer(m_Buffer, 1, 1, Columns, Rows, {' ', m_Attribute});
    m_CursorRow = 1;
    m_CursorColumn = 1;
    refresh();
}

void CScreen::clear(short top, short left, short bottom, short right) { clear(top, left, bottom, right, m_Attribute); }

void CScreen::clear(short top, short left, short bottom, short right, u8 attribute)
{
    // The limits reach one past the screen on the far side, so that a rectangle wholly outside
    // becomes empty instead of being pulled onto an edge. A top of 30 becomes 26, which is greater
    // than any bottom, and nothing is cleared.
    top = Clip(top, 1, Rows + 1);
    left = Clip(left, 1, Columns + 1);
    bottom = Clip(bottom, 0, Rows);
    right = Clip(right, 0, Columns);
    if (top > bottom || left > right) {
        return;
    }
    fillBuffer(m_Buffer, left, top, right, bottom, {' ', attribute});
    refresh(top, left, bottom, right);
}

void CScreen::clearEndOfLine(short row, short column)
{
    if (row < 1 || row > Rows || column > Columns) {
        return;
    }
    column = std::max<short>(column, 1);
    fillBuffer(m_Buffer, column, row, Columns, row, {' ', m_Attribute});
    refresh(row, column, row, Columns);
}

// Clears the rectangle from the given cell to the lower right corner. On the lower rows, too, the
// cells left of the column keep their content.
void CScreen::clearEndOfScreen(short row, short column)
{
    if (row > Rows || column > Columns) {
        return;
    }
    row = std::max<short>(row, 1);
    column = std::max<short>(column, 1);
    fillBuffer(m_Buffer, column, row, Columns, Rows, {' ', m_Attribute});
    refresh(row, column, Rows, Columns);
}

// Writes text with one attribute and leaves the stored cursor after it. A carriage return goes to
// column 1, a line feed to column 1 of the next row, and a backspace moves left without erasing.
// "HELLO" at row 3, column 78 puts "HEL" in row 3 and "LO" in row 4, and the cursor ends at row 4,
// column 3.
void CScreen::say(short row, short column, const char* text, u8 attribute)
{
    if (row < 1 || row > Rows || column < 1 || column > Columns || text == nullptr) {
        return;
    }
    const u16 length = static_cast<u16>(std::strlen(text));
    // Empty text still moves the stored cursor, so it can be used for positioning alone.
    if (length == 0) {
        m_CursorRow = static_cast<u16>(row);
        m_CursorColumn = static_cast<u16>(column);
        refresh(row, column, row, column);
        return;
    }
    int r = row;
    int c = column;
    int start = column;
    for (const char* p = text; *p != '\0' && r <= Rows; ++p) {
        const u8 b = static_cast<u8>(*p);
        if (b == 13) {
            c = 1;
            start = 1;
        } else if (b == 10) {
            // There is no scrolling: a line feed on the last row stays there, and the text after
            // it overwrites that row from column 1.
            r = std::min(r + 1, static_cast<int>(Rows));
            c = 1;
            start = 1;
        } else if (b == 8 && c > 1) {
            --c;
        } else {
            m_Buffer[r - 1][c - 1] = {b, attribute};
            if (++c > Columns) {
                c = 1;
                ++r;
            }
        }
    }
    if (r > Rows) {
        // The text ran past the last cell: the rest is dropped.
        r = Rows;
        c = Columns;
    }
    m_CursorRow = static_cast<u16>(r);
    m_CursorColumn = static_cast<u16>(c);
    // Within one row, the start column plus the length is enough as the right edge, and refresh
    // clips it. Once the text has reached another row, all the rows touched are compared at full
    // width.
    if (r == row) {
        refresh(row, static_cast<short>(start), row, static_cast<short>(column + length));
    } else {
        refresh(row, 1, static_cast<short>(r), Columns);
    }
}

// Uses the current attribute. The formatted text is cut to 254 characters by the buffer; the
// overload below has the same limit.
void CScreen::sayVar(short row, short column, const char* format, ...)
{
    char text[255];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    say(row, column, text, m_Attribute);
}

void CScreen::sayVar(short row, short column, u8 attribute, const char* format, ...)
{
    char text[255];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    say(row, column, text, attribute);
}

void CScreen::center(short row, const char* text, u8 attribute)
{
    if (row < 1 || row > Rows || text == nullptr) {
        return;
    }
    const size_t length = std::strlen(text);
    // Longer text starts at column 1 because the division would give 0 for 79 characters, a column
    // that say refuses. Ten characters start at column 35.
    const short column = length > 78 ? 1 : static_cast<short>((80 - length) / 2);
    say(row, column, text, attribute);
}

// Changes attributes only and runs on over row ends, stopping at the last cell. Ten cells from row
// 1, column 75 are cells 74 to 83, so rows 1 and 2 are refreshed.
void CScreen::changeColor(short row, short column, short count, u8 attribute)
{
    if (row < 1 || column < 1 || count <= 0) {
        return;
    }
    const int start = (row - 1) * Columns + (column - 1);
    if (start > Rows * Columns - 1) {
        return;
    }
    const int end = std::min(start + count - 1, Rows * Columns - 1);
    for (int cell = start; cell <= end; ++cell) {
        m_Buffer[cell / Columns][cell % Columns].attribute = attribute;
    }
    if (column + count <= Columns) {
        refresh(row, column, row, static_cast<short>(column + count));
    } else {
        refresh(row, 1, static_cast<short>(end / Columns + 1), Columns);
    }
}

// Draws horizontal or vertical lines only; for a slanted pair of points no cell changes. A single
// point takes the horizontal character. The last parameter has no effect.
void CScreen::line(short row1, short column1, short row2, short column2, u8 attribute, bool doubleLine, bool)
{
    if (row1 < 1 || row1 > Rows || row2 < 1 || row2 > Rows || column1 < 1 || column1 > Columns ||
        column2 < 1 || column2 > Columns || row2 < row1 || column2 < column1) {
        return;
    }
    if (row1 == row2) {
        for (int c = column1; c <= column2; ++c) {
            m_Buffer[row1 - 1][c - 1] = {static_cast<u8>(doubleLine ? 205 : 196), attribute};
        }
    } else if (column1 == column2) {
        for (int r = row1; r <= row2; ++r) {
            m_Buffer[r - 1][column1 - 1] = {static_cast<u8>(doubleLine ? 186 : 179), attribute};
        }
    }
    refresh(row1, column1, row2, column2);
}

// The inside is blanked, so the content of a box has to be drawn after it.
void CScreen::box(short top, short left, short bottom, short right, u8 attribute, bool doubleLine, bool unused)
{
    if (top >= bottom || left >= right || top < 1 || bottom > Rows || left < 1 || right > Columns) {
        return;
    }
    line(top, left, top, right, attribute, doubleLine, unused);
    line(top, left, bottom, left, attribute, doubleLine, unused);
    line(bottom, left, bottom, right, attribute, doubleLine, unused);
    line(top, right, bottom, right, attribute, doubleLine, unused);
    // The lines overlap at the corners, so the corner characters have to come after them. Only the
    // character is replaced; the attribute is the one the lines have set.
    m_Buffer[top - 1][left - 1].character = doubleLine ? 201 : 218;
    m_Buffer[top - 1][right - 1].character = doubleLine ? 187 : 191;
    m_Buffer[bottom - 1][left - 1].character = doubleLine ? 200 : 192;
    m_Buffer[bottom - 1][right - 1].character = doubleLine ? 188 : 217;
    // A box two rows high or two columns wide has no inside cells to fill.
    if (bottom - top >= 2 && right - left >= 2) {
        fillBuffer(m_Buffer, left + 1, top + 1, right - 1, bottom - 1, {' ', attribute});
    }
    refresh(top, left, bottom, right);
}

// Saves the cells last sent to the terminal twice under one number: as UTF-8 text with a line end
// after each row, and as the raw cells with their attributes. When all 1000 numbers are taken,
// nothing is saved.
void CScreen::printScreen()
{
    char text[64];
    char binary[64];
    std::string textPath;
    std::string binaryPath;
    int number = 0;
    for (; number < 1000; ++number) {
        std::snprintf(text, sizeof text, "/mnt/APPS/data/log/PS%06d.txt", number);
        std::snprintf(binary, sizeof binary, "/mnt/APPS/data/log/PS%06d.bin", number);
        textPath = Jvx::Os::RootedPath(text);
        binaryPath = Jvx::Os::RootedPath(binary);
        struct stat st;
        // A number is free only when neither file exists. lstat also finds a symbolic link that
        // points nowhere, so such a name counts as taken.
        if (::lstat(textPath.c_str(), &st) != 0 && ::lstat(binaryPath.c_str(), &st) != 0) {
            break;
        }
    }
    if (number == 1000) {
        return;
    }
    const int textFd = ::open(textPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    const int binaryFd = ::open(binaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (textFd >= 0 && binaryFd >= 0) {
        std::string out;
        for (const auto& row : m_Shown) {
            for (const ScreenChar& c : row) {
                appendUtf8(out, c.character);
            }
            out += "\r\n";
        }
        const ssize_t a = ::write(textFd, out.data(), out.size());
        const ssize_t b = ::write(binaryFd, m_Shown, sizeof m_Shown);
        (void)a;
        (void)b;
    }
    if (textFd >= 0) {
        ::close(textFd);
    }
    if (binaryFd >= 0) {
        ::close(binaryFd);
    }
}

// The caller provides room for all the cells, sizeof m_Shown bytes. The lock keeps a refresh from
// changing cells during the copy.
void CScreen::copyShownCells(u8* out)
{
    std::lock_guard<std::recursive_mutex> lock(m_ScreenMutex);
    std::memcpy(out, m_Shown, sizeof m_Shown);
}

// Reads the characters last sent, as code page 437 bytes and not UTF-8, and takes the column
// before the row. Reading runs on over the row end: 4 characters from column 79 of row 1 are its
// last two cells and the first two of row 2.
bool CScreen::GetTextAt(unsigned column, unsigned row, unsigned count, char* buffer, unsigned size) const
{
    if (buffer == nullptr || row < 1 || column < 1) {
        return false;
    }
    const unsigned start = (row - 1) * Columns + (column - 1);
    if (start > Rows * Columns - 1) {
        return false;
    }
    unsigned n = 0;
    for (unsigned cell = start; n < count && n < size && cell < Rows * Columns; ++cell, ++n) {
        buffer[n] = static_cast<char>(m_Shown[cell / Columns][cell % Columns].character);
    }
    buffer[n] = '\0';
    return true;
}
