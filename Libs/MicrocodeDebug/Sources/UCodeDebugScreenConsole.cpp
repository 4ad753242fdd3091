/*
 * Moves text between the debug screen and the microcode through two byte rings in shared RAM, and
 * draws it. FetchData empties the output ring into a circular history, and LineStarts works out
 * the screen lines from that history anew for each scroll or redraw. V_Key edits a fixed-width
 * input line, which Send hands to PostToUCode for the input ring. Both transfers keep one order:
 * test busy, set the claim byte, test busy again, move the bytes, publish the index, drop the
 * claim. One lock guards the history, and helpers such as Append and LineStarts leave taking it to
 * their callers.
 */
#include "UCodeDebugScreenConsole.h"

#include <ComramDriverApi.h>
#include <Debug.h>
#include <HwOsBase/BrzToolBox.h>
#include <HwOsBase/ComRam.h>
#include <Screen.h>
#include <WzDriverApi.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

CUCodeDebugScreenConsole* CUCodeDebugScreenConsole::S_mpInstance_O = nullptr;

namespace {
// The console area's fields (its record is host order in memory; only the
// offsets are used).
constexpr unsigned InBusy = offsetof(COMRAM_CONSOLE, f0);
constexpr unsigned InClaim = offsetof(COMRAM_CONSOLE, f1);
constexpr unsigned InRead = offsetof(COMRAM_CONSOLE, f2);
constexpr unsigned InWrite = offsetof(COMRAM_CONSOLE, f3);
constexpr unsigned InRing = offsetof(COMRAM_CONSOLE, f4);
constexpr unsigned OutBusy = offsetof(COMRAM_CONSOLE, consoleBusy);
constexpr unsigned OutClaim = offsetof(COMRAM_CONSOLE, pcReading);
constexpr unsigned OutRead = offsetof(COMRAM_CONSOLE, readPosition);
constexpr unsigned OutWrite = offsetof(COMRAM_CONSOLE, writePosition);
constexpr unsigned OutRing = offsetof(COMRAM_CONSOLE, text);
// Pins the layout the ring code relies on: the 65-byte input ring fills offsets 4 to 68, the
// output flags and two-byte indices follow, and the output text starts at 75. A changed record
// then stops the build instead of shifting the accesses.
static_assert(InRing == 4 && OutBusy == 69 && OutRead == 71 && OutWrite == 73 && OutRing == 75);

constexpr unsigned KeyTab = 9, KeyEnter = 13, KeyDel = 268, KeyUp = 269, KeyDown = 270,
                   KeyLeft = 271, KeyRight = 272, KeyHome = 273, KeyPgUp = 274, KeyEnd = 275, KeyPgDn = 276,
                   KeyShiftPgUp = 0x4112, KeyShiftPgDn = 0x4114;
constexpr unsigned LineWidth = 80;

using u8 = std::uint8_t;
u8 Attr(unsigned f, unsigned b) { return CScreen::color(static_cast<u8>(f), static_cast<u8>(b)); }

// Gives null when the driver interface is absent, the call returns nonzero or no window comes
// back, so callers have one case to test.
volatile std::uint8_t* FindConsoleArea()
{
    ComramDriverApi* api = GL_FeskoInterface_X.pComramDriverApi_O;
    _MMAP_COMRAM volatile* window = nullptr;
    if (api == nullptr || api->GetComramPointer(0, &window) != 0 || window == nullptr)
        return nullptr;
    return reinterpret_cast<volatile std::uint8_t*>(window) + offsetof(_MMAP_COMRAM, Console);
}

// Holds the lock for the length of a scope, so the many early returns in the ring code cannot
// leave it taken.
class Locked {
public:
    explicit Locked(CCriticalSection* lock) : m_pLock(lock) { CritSectEnter(m_pLock); }
    ~Locked() { CritSectLeave(m_pLock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    CCriticalSection* m_pLock;
};
} // namespace

// The area is looked up once, here, and may stay null; FetchData and PostToUCode then return
// false, while drawing and key handling still work on an empty history.
CUCodeDebugScreenConsole::CUCodeDebugScreenConsole(volatile std::uint8_t* area)
    : CUCodeDebugScreen(11), m_pArea(area != nullptr ? area : FindConsoleArea()), m_pScreen(&CScreen::getInstance()),
      m_pLock(CritSectCreate()), m_History(HistorySize, 0)
{
    std::memset(m_Input, ' ', sizeof m_Input);
    std::memset(m_Sent, ' ', sizeof m_Sent);
    S_mpInstance_O = this;
}

CUCodeDebugScreenConsole::~CUCodeDebugScreenConsole()
{
    // A later console may have registered itself since, and its pointer must survive this one's
    // destruction.
    if (S_mpInstance_O == this)
        S_mpInstance_O = nullptr;
    CritSectDestroy(m_pLock);
}

std::uint8_t CUCodeDebugScreenConsole::ReadByte(unsigned offset) const
{
    return CBrzToolBox::S_ReadStableTo_8(m_pArea + offset);
}

void CUCodeDebugScreenConsole::WriteByte(unsigned offset, std::uint8_t value) { m_pArea[offset] = value; }

// Indices in the area are stored high byte first, whatever the host order: bytes 0x03 and 0xB4
// give 948, the last valid output position.
std::uint16_t CUCodeDebugScreenConsole::ReadIndex(unsigned offset) const
{
    return static_cast<std::uint16_t>((ReadByte(offset) << 8) | ReadByte(offset + 1));
}

void CUCodeDebugScreenConsole::WriteIndex(unsigned offset, std::uint16_t value)
{
    m_pArea[offset] = static_cast<std::uint8_t>(value >> 8);
    m_pArea[offset + 1] = static_cast<std::uint8_t>(value);
}

bool CUCodeDebugScreenConsole::FetchData()
{
    if (m_pArea == nullptr)
        return false;
    Locked guard(m_pLock);
    // A cheap test without a claim: the area is not written to while the write index is still the
    // one last seen or the other side is busy.
    if (ReadIndex(OutWrite) == m_LastWrite || ReadByte(OutBusy) != 0)
        return false;
    WriteByte(OutClaim, 2);
    // Busy may have been raised between the first test and the claim, so it is tested again once
    // the claim is visible; on a clash this side backs off.
    if (ReadByte(OutBusy) != 0) {
        WriteByte(OutClaim, 0);
        return false;
    }
    const std::uint16_t read = ReadIndex(OutRead);
    const std::uint16_t write = ReadIndex(OutWrite);
    // The indices were read again under the claim, since the earlier look was unprotected. Equal
    // indices mean an empty ring, and values of 949 or more would address bytes outside it.
    if ((read == m_LastRead && write == m_LastWrite) || read == write || read >= OutputRingSize ||
        write >= OutputRingSize) {
        WriteByte(OutClaim, 0);
        return false;
    }
    // Adding the ring size first keeps the unsigned difference from going below zero: read 940 and
    // write 5 give (5 + 949 - 940) % 949 = 14 bytes, nine up to the end of the ring and five from
    // its start.
    const unsigned count = (write + OutputRingSize - read) % OutputRingSize;
    std::uint8_t bytes[OutputRingSize];
    for (unsigned i = 0; i < count; ++i)
        bytes[i] = m_pArea[OutRing + (read + i) % OutputRingSize];
    // Moving the read index to the write index hands the space back, so it must come after the
    // copy; before it, the bytes could be overwritten while still being read.
    WriteIndex(OutRead, write);
    WriteByte(OutClaim, 0);
    m_LastRead = write;
    m_LastWrite = write;
    Append(bytes, count);
    return true;
}

void CUCodeDebugScreenConsole::Append(const std::uint8_t* bytes, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        m_History[(m_Start + m_Length) % HistorySize] = bytes[i];
        // HistoryMax is one less than HistorySize, which leaves a slot for the zero written behind
        // the text even when the history is full.
        if (m_Length < HistoryMax) {
            ++m_Length;
        } else {
            // The oldest byte gives way; the view keeps its text.
            m_Start = (m_Start + 1) % HistorySize;
            if (m_Top > 0)
                --m_Top;
        }
    }
    m_History[(m_Start + m_Length) % HistorySize] = 0;
}

// Queues all of the bytes or none. False means bad arguments, no area, a busy peer, indices out of
// range or too little room, and in each case the write index stays as it was.
bool CUCodeDebugScreenConsole::PostToUCode(const char* text, unsigned length)
{
    if (text == nullptr || length == 0 || length > LineSize || m_pArea == nullptr)
        return false;
    Locked guard(m_pLock);
    if (ReadByte(InBusy) != 0)
        return false;
    WriteByte(InClaim, 2);
    if (ReadByte(InBusy) != 0) {
        WriteByte(InClaim, 0);
        return false;
    }
    const unsigned read = ReadByte(InRead);
    const unsigned write = ReadByte(InWrite);
    if (read >= InputRingSize || write >= InputRingSize) {
        WriteByte(InClaim, 0);
        return false;
    }
    const unsigned used = (write + InputRingSize - read) % InputRingSize;
    const unsigned free = InputRingSize - used;
    // One slot stays unused, because a completely full ring would have equal indices and look
    // empty. With read 60 and write 3, 8 bytes are used and 57 free, so at most 56 are accepted.
    if (length >= free) {
        WriteByte(InClaim, 0);
        return false;
    }
    for (unsigned i = 0; i < length; ++i)
        m_pArea[InRing + (write + i) % InputRingSize] = static_cast<std::uint8_t>(text[i]);
    // Published only after the bytes are in place, so a reader going by this index does not pick
    // up stale ring contents.
    WriteByte(InWrite, static_cast<std::uint8_t>((write + length) % InputRingSize));
    WriteByte(InClaim, 0);
    return true;
}

// Lists the history positions where screen lines begin, in ascending order, which the binary
// searches of its callers need. CR ends a line, LF adds none, and 80 other bytes force a break.
// For "ab\r\ncd" the CR adds start 3 and the LF moves it to 4, giving 0 and 4. The list can be
// empty although bytes are held, for instance with a single LF.
std::vector<unsigned> CUCodeDebugScreenConsole::LineStarts() const
{
    std::vector<unsigned> starts;
    if (m_Length == 0)
        return starts;
    starts.push_back(0);
    unsigned run = 0;
    bool wrapped = false;
    for (unsigned pos = 0; pos < m_Length; ++pos) {
        const std::uint8_t c = At(pos);
        if (c == '\r') {
            if (wrapped) {
                // A CR right after a full line ends that same line.
                if (pos + 1 < m_Length)
                    starts.back() = pos + 1;
                else
                    starts.pop_back();
            } else if (pos + 1 < m_Length) {
                starts.push_back(pos + 1);
            }
            wrapped = false;
            run = 0;
        } else if (c == '\n') {
            // A line starts past the LF bytes that follow a line end.
            if (!starts.empty() && starts.back() == pos) {
                if (pos + 1 < m_Length)
                    starts.back() = pos + 1;
                else
                    starts.pop_back();
            }
        } else {
            wrapped = false;
            // The start after a full line is added at once; the wrapped flag lets a CR that
            // follows move this start instead of adding an empty line.
            if (++run == LineWidth) {
                run = 0;
                wrapped = true;
                if (pos + 1 < m_Length)
                    starts.push_back(pos + 1);
            }
        }
    }
    return starts;
}

// The last start at or before the position marks its line; going back more lines than exist stops
// at the first one. The caller holds the lock.
unsigned CUCodeDebugScreenConsole::Rewind(unsigned position, unsigned lines)
{
    const std::vector<unsigned> starts = LineStarts();
    if (starts.empty())
        return 0;
    const auto it = std::upper_bound(starts.begin(), starts.end(), position);
    const std::size_t line = static_cast<std::size_t>(it - starts.begin()) - 1;
    return starts[line >= lines ? line - lines : 0];
}

// Running past the last line turns following on as a side effect and returns the end of the
// history, which V_Key then replaces with the top of the last screenful. The caller holds the
// lock.
unsigned CUCodeDebugScreenConsole::Forward(unsigned position, unsigned lines)
{
    const std::vector<unsigned> starts = LineStarts();
    if (starts.empty()) {
        m_Follow = true;
        return 0;
    }
    const auto it = std::upper_bound(starts.begin(), starts.end(), position);
    const std::size_t line = static_cast<std::size_t>(it - starts.begin()) - 1;
    if (line + lines >= starts.size()) {
        m_Follow = true;
        return m_Length;
    }
    return starts[line + lines];
}

unsigned CUCodeDebugScreenConsole::LastScreenful(unsigned rows)
{
    const std::vector<unsigned> starts = LineStarts();
    return starts.size() > rows ? starts[starts.size() - rows] : 0;
}

std::string CUCodeDebugScreenConsole::History()
{
    Locked guard(m_pLock);
    std::string text;
    text.reserve(m_Length);
    for (unsigned i = 0; i < m_Length; ++i)
        text.push_back(static_cast<char>(At(i)));
    return text;
}

std::string CUCodeDebugScreenConsole::TakeHistory()
{
    Locked guard(m_pLock);
    std::string text;
    text.reserve(m_Length);
    for (unsigned i = 0; i < m_Length; ++i)
        text.push_back(static_cast<char>(At(i)));
    // Skipping past the text empties the history without clearing the buffer. Positions count from
    // m_Start, so the view top has to return to 0 as well.
    m_Start = (m_Start + m_Length) % HistorySize;
    m_Length = 0;
    m_Top = 0;
    return text;
}

unsigned CUCodeDebugScreenConsole::HistoryLength()
{
    Locked guard(m_pLock);
    return m_Length;
}

void CUCodeDebugScreenConsole::DrawBoxBorder(unsigned row, unsigned from, unsigned to)
{
    m_pScreen->line(static_cast<short>(row), static_cast<short>(from), static_cast<short>(row), static_cast<short>(to),
                    Attr(4, 0), false, false);
}

void CUCodeDebugScreenConsole::V_Refresh(int full)
{
    m_pScreen->virtualScreenOn();
    // Comes before the guard because FetchData takes and releases the same lock itself.
    FetchData();
    Locked guard(m_pLock);
    // The text begins on row 2; in input mode it ends at row 22 to leave rows 23 to 25 to the
    // input box, otherwise at row 24.
    const unsigned rows = m_InputMode ? 21 : 23;
    const unsigned lastRow = 1 + rows;
    if (full || m_Follow) {
        if (full) {
            m_pScreen->setColor(4, 0);
            m_pScreen->clearEndOfScreen(2, 1);
            if (m_InputMode)
                m_pScreen->box(23, 1, 25, 80, Attr(4, 0), false, false);
        }
        // A full redraw always resumes following, even if the user had scrolled back.
        m_Follow = true;
        const unsigned last = LastScreenful(rows);
        // While following, the top normally moves only forward. A full redraw may also move it
        // back, as needed when leaving input mode raises the rows from 21 to 23.
        if (last > m_Top || full)
            m_Top = last;
        m_pScreen->say(m_InputMode ? 23 : 25, 73, "Locked", Attr(2, 0));
    } else if (m_InputMode) {
        // Columns 73 to 78 are exactly the six letters of "Locked", so the border is restored
        // where the word stood.
        DrawBoxBorder(23, 73, 78);
    } else {
        m_pScreen->say(25, 73, "      ", Attr(7, 0));
    }
    char input[LineSize + 1];
    std::memcpy(input, m_Input, LineSize);
    input[LineSize] = '\0';
    m_pScreen->say(24, 2, input, Attr(14, 0));

    // Must follow the drawing of the input line: outside input mode the cleared area includes row
    // 24 and so removes that line again.
    m_pScreen->clear(2, 1, static_cast<short>(lastRow), 80, Attr(3, 0));
    const std::vector<unsigned> starts = LineStarts();
    auto it = std::upper_bound(starts.begin(), starts.end(), m_Top);
    std::size_t line = it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
    if (!starts.empty() && m_Top < m_Length) {
        for (unsigned row = 2; row <= lastRow && line < starts.size(); ++row, ++line) {
            const unsigned end = line + 1 < starts.size() ? starts[line + 1] : m_Length;
            char text[LineWidth + 1];
            unsigned n = 0;
            // The top may fall inside a line once old bytes have been dropped, so the first row
            // shows only the part from there on.
            for (unsigned pos = std::max(starts[line], m_Top); pos < end && n < LineWidth; ++pos) {
                const std::uint8_t c = At(pos);
                // A zero byte becomes a blank, since it would otherwise end the row's string early
                // for both the drawing and the searches below.
                if (c != '\r' && c != '\n')
                    text[n++] = c == 0 ? ' ' : static_cast<char>(c);
            }
            text[n] = '\0';
            m_pScreen->say(static_cast<short>(row), 1, text, Attr(3, 0));
            // Colours are set after the row is written. The search sees one row at a time, so a
            // phrase broken by the wrap is not marked; 17 and 9 are the phrase lengths, and
            // columns count from 1.
            if (const char* a = std::strstr(text, "Assertion failed!"))
                m_pScreen->changeColor(static_cast<short>(row), static_cast<short>(a - text + 1), 17, Attr(15, 4));
            else if (const char* d = std::strstr(text, "New delta"))
                m_pScreen->changeColor(static_cast<short>(row), static_cast<short>(d - text + 1), 9, Attr(15, 2));
        }
    }
    if (m_InputMode)
        m_pScreen->directOutput(24, static_cast<short>(m_Cursor + 2), m_Input[m_Cursor], Attr(14, 4));
    m_pScreen->virtualScreenOff();
}

void CUCodeDebugScreenConsole::BlankLine()
{
    std::memset(m_Input, ' ', sizeof m_Input);
    m_Cursor = 0;
}

// Trailing blanks are padding and are cut off; a line of blanks only is not sent. The terminating
// zero goes along, hence length + 1. On failure the input stays in place for another try.
void CUCodeDebugScreenConsole::Send()
{
    unsigned length = LineSize;
    while (length > 0 && m_Input[length - 1] == ' ')
        --length;
    if (length == 0)
        return;
    char text[LineSize + 1];
    std::memcpy(text, m_Input, length);
    text[length] = '\0';
    if (PostToUCode(text, length + 1)) {
        m_pScreen->say(23, 3, "Sent Ok", Attr(2, 0));
        // With ten lines kept, the oldest is shifted out first, so the new one lands in row 9 and
        // the count returns to 10.
        if (m_SentCount == SentLines) {
            std::memmove(m_Sent[0], m_Sent[1], (SentLines - 1) * LineSize);
            --m_SentCount;
        }
        std::memcpy(m_Sent[m_SentCount], m_Input, LineSize);
        ++m_SentCount;
        m_SentIndex = m_SentCount;
        BlankLine();
    } else {
        m_pScreen->say(23, 3, "Sent failed", Attr(1, 0));
    }
}

void CUCodeDebugScreenConsole::V_Key(unsigned key)
{
    const unsigned rows = m_InputMode ? 21 : 23;
    // Scrolling down does nothing while following, as the view is already at the end.
    auto pageDown = [&](unsigned lines) {
        if (m_Follow)
            return;
        Locked guard(m_pLock);
        m_Top = Forward(m_Top, lines);
        if (m_Follow)
            m_Top = LastScreenful(rows);
    };
    // Any upward scroll stops following, so new output no longer moves the view.
    auto pageUp = [&](unsigned lines) {
        Locked guard(m_pLock);
        m_Top = Rewind(m_Top, lines);
        m_Follow = false;
    };
    // Handled ahead of the other keys so that it works in both modes; the full refresh is needed
    // because the row layout changes.
    if (key == KeyTab) {
        m_InputMode = !m_InputMode;
        m_pScreen->setCursor(false);
        CDebug::m_bLockedKey = m_InputMode;
        ClearScreen();
        V_Refresh(1);
        return;
    }
    switch (key) {
    case KeyPgUp: pageUp(1); return;
    case KeyPgDn: pageDown(1); return;
    case KeyShiftPgUp: pageUp(rows); return;
    case KeyShiftPgDn: pageDown(rows); return;
    default: break;
    }
    if (!m_InputMode) {
        if (key == KeyHome) {
            m_Top = 0;
            m_Follow = false;
        } else if (key == KeyEnd) {
            Locked guard(m_pLock);
            m_Top = LastScreenful(rows);
            m_Follow = true;
        }
        return;
    }
    // Redrawing the border over columns 3 to 15 wipes the last "Sent Ok" or "Sent failed", and it
    // runs before Send so that a new message stays visible.
    const bool editing = key == KeyEnter || key == KeyBackspace || key == KeyDel || key == KeyLeft ||
                         key == KeyRight || (key >= 32 && key <= 128);
    if (editing)
        DrawBoxBorder(23, 3, 15);
    if (key >= 32 && key <= 128) {
        // Typing overwrites instead of inserting and stores lower case. The cursor stops at 63, so
        // further characters replace the last one.
        m_Input[m_Cursor] = static_cast<char>(std::tolower(static_cast<unsigned char>(key)));
        if (m_Cursor < LineSize - 1)
            ++m_Cursor;
        return;
    }
    switch (key) {
    case KeyEnter: Send(); break;
    case KeyBackspace:
        // After the last cell is typed the cursor cannot move past it, so here the character under
        // the cursor is the one to erase; elsewhere it is the one to the left.
        if (m_Cursor == LineSize - 1 && m_Input[m_Cursor] != ' ') {
            m_Input[m_Cursor] = ' ';
        } else if (m_Cursor > 0) {
            std::memmove(m_Input + m_Cursor - 1, m_Input + m_Cursor, LineSize - m_Cursor);
            m_Input[LineSize - 1] = ' ';
            --m_Cursor;
        }
        m_SentIndex = m_SentCount;
        break;
    case KeyDel:
        std::memmove(m_Input + m_Cursor, m_Input + m_Cursor + 1, LineSize - m_Cursor - 1);
        m_Input[LineSize - 1] = ' ';
        m_SentIndex = m_SentCount;
        break;
    case KeyLeft:
        if (m_Cursor > 0)
            --m_Cursor;
        break;
    case KeyRight:
        if (m_Cursor < LineSize - 1)
            ++m_Cursor;
        break;
    case KeyHome: m_Cursor = 0; break;
    case KeyEnd: {
        unsigned n = LineSize;
        while (n > 0 && m_Input[n - 1] == ' ')
            --n;
        // A completely filled line gives 64, one past the last cell the cursor may take.
        m_Cursor = std::min(n, LineSize - 1);
        break;
    }
    case KeyUp:
        if (m_SentCount == 0 || m_SentIndex == 0)
            break;
        if (m_SentIndex == m_SentCount && m_SentCount < SentLines)
            std::memcpy(m_Sent[m_SentCount], m_Input, LineSize);
        --m_SentIndex;
        std::memcpy(m_Input, m_Sent[m_SentIndex], LineSize);
        m_Cursor = 0;
        break;
    case KeyDown:
        // Stepping past the newest sent line leaves a blank input. The inner test advances the
        // index to m_SentCount at most, and with nothing sent it stays 0.
        if (m_SentIndex + 1 >= m_SentCount) {
            std::memset(m_Input, ' ', sizeof m_Input);
            if (m_SentIndex + 1 == m_SentCount)
                ++m_SentIndex;
        } else {
            ++m_SentIndex;
            std::memcpy(m_Input, m_Sent[m_SentIndex], LineSize);
        }
        m_Cursor = 0;
        break;
    default: break;
    }
}
