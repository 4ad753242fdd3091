/*
 * Draws one log channel's file on an 80 by 25 text screen and steers it by keys. v_key changes the
 * channel, view, lock, offset or threshold, then repaints through v_debugScreen, which ends in
 * DumpWin2. DumpWin2 decides by mReload, the loaded channel and view, and the lock whether
 * ReadTail looks at the end of the file again; Navigate fills the same rows from another position
 * and clears mReload so that its view stays. Both go through Parse, which keeps 21 lines with
 * their file positions, the starting points of the next move. The Specific_ methods swap a second
 * state in, run the same code and swap back.
 */
#include "LogViewerScreen.h"

#include "Conio.h"
#include "SysLogChannelNames.h"
#include "SysLogServer.h"

#include <Core/System/Os/RootedPath.h>

#include <algorithm>
#include <utility>
#include <fstream>
#include <vector>

namespace {

constexpr unsigned short KeyHome = 0x111, KeyPgUp = 0x112, KeyEnd = 0x113, KeyPgDn = 0x114;
constexpr unsigned short KeyAltUp = 0x110D, KeyAltDown = 0x110E, KeyShiftPgUp = 0x4112, KeyAltPgUp = 0x1112;
constexpr unsigned short KeyShiftPgDn = 0x4114, KeyAltPgDn = 0x1114;
constexpr unsigned short KeyCtrlLeft = 0x210F, KeyCtrlRight = 0x2110;
constexpr unsigned short KeyAltLeft = 0x110F, KeyAltRight = 0x1110;

// Channel numbers have a gap: 56 to 63 and everything above 277 are refused. The 'C' and 'c' keys
// step over the same gap.
bool IsChannel(unsigned c)
{
    return c <= 55 || (c >= 64 && c <= 277);
}

} // namespace

CLogViewerScreen::CLogViewerScreen(CSysLogServer& server) : mServer(server)
{
    // The two arrays have no initialisers in the class, so they are filled here: every channel
    // starts locked to the end of its file, with the first 39 characters of each line scrolled
    // out.
    for (auto& l : mLock) {
        l = true;
    }
    for (auto& o : mOffset) {
        o = 39;
    }
}

const char* CLogViewerScreen::GetCriticityName(unsigned char criticity)
{
    // Each name is right-aligned to eight characters, so the names line up in a column.
    static const char* const names[4] = {"  No Log", "Critical", "  Normal", "   Debug"};
    return criticity < 4 ? names[criticity] : "";
}

std::string CLogViewerScreen::FilePath() const
{
    const std::string name = SysLog::ChannelName(mChannel);
    // A channel without a name has no file; the empty path makes the open in ReadTail or Navigate
    // fail.
    if (name.empty()) {
        return std::string();
    }
    return Jvx::Os::RootedPath(("/mnt/APPS/data/log/" + name + (mErrorView ? ".err" : ".log")).c_str());
}

void CLogViewerScreen::SelectChannel(unsigned channel)
{
    mChannel = channel;
    // Needed even when the same channel is chosen again: it drops a view moved by Navigate and
    // returns to the end of the file.
    mReload = true;
}

void CLogViewerScreen::v_debugScreen(bool full)
{
    // The frame and the fixed texts are painted on a full draw alone; other passes rewrite just
    // the status fields and the text rows.
    if (full) {
        textattr(31);
        clrscr();
        gotoxy(1, 2);
        cprintf("%c", 218);
        for (int i = 0; i < 78; ++i) {
            cprintf("%c", 196);
        }
        cprintf("%c", 191);
        for (int row = 3; row <= 23; ++row) {
            gotoxy(1, row);
            cprintf("%c", 179);
            gotoxy(80, row);
            cprintf("%c", 179);
        }
        gotoxy(1, 24);
        cprintf("%c", 192);
        for (int i = 0; i < 78; ++i) {
            cprintf("%c", 196);
        }
        cprintf("%c", 217);
        if (mServer.IsEnabled()) {
            gotoxy(1, 25);
            cprintf("%-80s", "Channel:");
        } else {
            gotoxy(33, 11);
            cprintf("Logs Disabled");
            gotoxy(19, 12);
            cprintf("Go to the Log Managing Menu to Enable them");
            gotoxy(32, 13);
            cprintf("Shift-F5 page 3");
        }
    }
    if (!mServer.IsEnabled()) {
        return;
    }
    const std::string name = SysLog::ChannelName(mChannel);
    if (!name.empty()) {
        textattr(23);
        gotoxy(10, 25);
        cprintf("%3.3u - %-22s - %.3uMb", mChannel, name.c_str(), mServer.GetMaxFileSize(mChannel) / 1048576u);
    }
    textattr(31);
    gotoxy(47, 25);
    cprintf("%s", mErrorView ? "EF" : "  ");
    gotoxy(50, 25);
    // mGotoNumber already holds the digits at their final weight, so the typed part is divided
    // out: after 2 and 2 it is 220 and 22 is shown. The zero padding keeps a leading 0 visible,
    // and the trailing blanks wipe what stood there before.
    if (mGotoDigits == 1) {
        cprintf("GoTo:%1.1u  ", mGotoNumber / 100);
    } else if (mGotoDigits == 2) {
        cprintf("GoTo:%2.2u ", mGotoNumber / 10);
    } else {
        cprintf("        ");
    }
    gotoxy(60, 25);
    // The words are padded to eight characters so that a shorter one covers the longer one before
    // it.
    switch (mServer.GetThreshold(mChannel)) {
    case 1:
        textattr(20);
        cprintf("Critical");
        break;
    case 2:
        textattr(30);
        cprintf("Normal  ");
        break;
    case 3:
        textattr(31);
        cprintf("Debug   ");
        break;
    default:
        textattr(31);
        cprintf("No Log  ");
        break;
    }
    textattr(23);
    gotoxy(70, 25);
    cprintf("%3.3u", ColumnOffset());
    textattr(31);
    gotoxy(75, 25);
    cprintf("%s", Locked() ? "Lock" : "    ");
    DumpWin2();
}

void CLogViewerScreen::ReadTail()
{
    std::ifstream in(FilePath(), std::ios::binary | std::ios::ate);
    if (!in) {
        textattr(23);
        gotoxy(26, 12);
        cprintf("Failed to open the log file");
        return;
    }
    const long size = static_cast<long>(in.tellg());
    // With nothing changed the rows on screen are still right, so a locked view costs one open per
    // pass and no read. mReload overrides this after a move, when the rows no longer show the end
    // although the size is the same.
    if (size == mLastSize && mLoadedChannel == mChannel && mLoadedError == mErrorView && !mReload) {
        return;
    }
    // At most the last BufferSize bytes are read: a file of 12000 bytes is read from position
    // 6981.
    const long start = size > BufferSize ? size - BufferSize : 0;
    std::string buffer(static_cast<std::size_t>(size - start), '\0');
    in.seekg(start);
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    Parse(buffer, start, false);
    mLastSize = size;
    mLoadedChannel = mChannel;
    mLoadedError = mErrorView;
    mReload = false;
}

// Splits the text at line feeds, drops a carriage return before them, and fills the rows either
// from the first line down or with the last lines at the bottom.
void CLogViewerScreen::Parse(const std::string& text, long base, bool fromStart)
{
    std::vector<std::pair<std::string, long>> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            std::string line = text.substr(begin, i - begin);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.emplace_back(std::move(line), base + static_cast<long>(begin));
            begin = i + 1;
        }
    }
    // Going forward, an unfinished end is dropped, because the buffer may have cut the line there.
    if (!fromStart && begin < text.size()) {
        // The tail may end in a line still being written.
        lines.emplace_back(text.substr(begin), base + static_cast<long>(begin));
    }
    const int count = static_cast<int>(lines.size());
    for (int r = 0; r < Rows; ++r) {
        // With 5 lines taken from the end, index runs from -16 to 4: rows 0 to 15 stay empty with
        // position -1, and rows 16 to 20 get the lines.
        const int index = fromStart ? r : count - Rows + r;
        const bool present = index >= 0 && index < count;
        mLines[r] = present ? lines[static_cast<std::size_t>(index)].first : std::string();
        mPos[r] = present ? lines[static_cast<std::size_t>(index)].second : -1;
    }
}

// Forward moves parse down from a line's start; backward moves parse the bytes that end just
// before one, so that the line above it lands in the bottom row.
void CLogViewerScreen::Navigate(int operation)
{
    std::ifstream in(FilePath(), std::ios::binary | std::ios::ate);
    if (!in) {
        return;
    }
    const long size = static_cast<long>(in.tellg());
    auto readAt = [&](long from, long length) {
        std::string text(static_cast<std::size_t>(length), '\0');
        in.seekg(from);
        in.read(text.data(), length);
        text.resize(static_cast<std::size_t>(in.gcount()));
        return text;
    };
    long from = 0;
    bool forward = true;
    switch (operation) {
    case 0:
        from = 0;
        break;
    case 1:
        // The second row becomes the top one, which moves the view down by one line.
        from = mPos[1];
        break;
    case 2:
        // The bottom line becomes the top one, so a page down keeps one line in common.
        from = mPos[Rows - 1];
        break;
    case 3:
        // Reading ends before the bottom line, so the line above it becomes the bottom one: one
        // line up.
        from = mPos[Rows - 1];
        forward = false;
        break;
    case 4:
        // Reading ends before the second row, so the old top line becomes the bottom one: one page
        // up.
        from = mPos[1];
        forward = false;
        break;
    default:
        return;
    }
    // An empty row has position -1 and gives no place to start from.
    if (from < 0) {
        return;
    }
    if (forward) {
        const std::string text = readAt(from, std::min<long>(BufferSize, size - from));
        // Fewer than 21 complete lines cannot fill the screen, so the view stays; the End key
        // shows the last lines instead.
        if (std::count(text.begin(), text.end(), '\n') < Rows) {
            return;
        }
        Parse(text, from, true);
    } else {
        if (from < BufferSize) {
            return;
        }
        Parse(readAt(from - BufferSize, BufferSize), from - BufferSize, false);
    }
    // Marks the rows as current, or DumpWin2 would replace them with the end of the file at the
    // next draw.
    mLoadedChannel = mChannel;
    mLoadedError = mErrorView;
    mReload = false;
}

void CLogViewerScreen::DumpWin2()
{
    if (mChannel > 349 || SysLog::ChannelName(mChannel).empty()) {
        textattr(23);
        gotoxy(28, 12);
        cprintf("Pointer to file problem");
        return;
    }
    if (mChannel != 227 && !mServer.IsFileOpened(mChannel)) {
        textattr(23);
        gotoxy(23, 12);
        cprintf("Nothing logged on this channel yet");
        return;
    }
    // While unlocked the end is read once per request; while locked ReadTail is asked on each pass
    // and checks the size itself.
    if (mReload || mLoadedChannel != mChannel || mLoadedError != mErrorView || Locked()) {
        ReadTail();
    }
    const unsigned offset = ColumnOffset();
    for (int r = 0; r < Rows; ++r) {
        const std::string& line = mLines[r];
        // The criticity letter is taken from the whole line, so the colour stays right when the
        // offset has scrolled it out. The colours match those of the threshold on the status line.
        const char mark = line.size() > 27 ? line[27] : ' ';
        textattr(mark == 'C' ? 20 : (mark == 'N' ? 30 : 31));
        gotoxy(2, 3 + r);
        cprintf("#");
        textattr(23);
        gotoxy(3, 3 + r);
        // A line shorter than the offset shows as blank, and the padding to 77 columns wipes the
        // previous text up to the frame.
        const std::string shown = offset < line.size() ? line.substr(offset, 77) : std::string(" ");
        cprintf("%-77s", shown.c_str());
    }
}

// The channel goes first, because the lock and offset swaps below are indexed by the channel now
// shown.
void CLogViewerScreen::SwapSpecific()
{
    const unsigned channel = mChannel;
    mChannel = mSpecific.channel;
    mSpecific.channel = channel;
    std::swap(mErrorView, mSpecific.errorView);
    std::swap(mErrorOffset, mSpecific.errorOffset);
    // The specific channel's lock and offset stand in for its own while shown.
    std::swap(mLock[mChannel], mSpecific.lock);
    std::swap(mOffset[mChannel], mSpecific.offset);
    // Both modes share mLines and mPos, so each exchange makes the rows stale.
    mReload = true;
}

// Undoes SwapSpecific with the channel last: the lock and offset must go back while mChannel still
// names the entries they were put into.
void CLogViewerScreen::RestoreFromSpecific()
{
    std::swap(mLock[mChannel], mSpecific.lock);
    std::swap(mOffset[mChannel], mSpecific.offset);
    std::swap(mErrorView, mSpecific.errorView);
    std::swap(mErrorOffset, mSpecific.errorOffset);
    std::swap(mChannel, mSpecific.channel);
    mReload = true;
}

void CLogViewerScreen::Specific_v_debugScreen(unsigned channel, bool full)
{
    if (full) {
        mSpecific = SpecificState{};
        mSpecific.channel = channel < 350 ? channel : 65;
    }
    SwapSpecific();
    v_debugScreen(full);
    RestoreFromSpecific();
}

void CLogViewerScreen::Specific_v_key(short key)
{
    const auto k = static_cast<unsigned short>(key);
    // Keys that choose a channel are left out. If mChannel changed between the two swaps,
    // RestoreFromSpecific would exchange the lock and offset of the wrong channel.
    switch (k) {
    case 'e':
    case 'l':
    case '+':
    case '-':
    case 0x111:
    case 0x112:
    case 0x113:
    case 0x114:
    case 0x4112:
    case 0x4114:
    case 0x210F:
    case 0x2110:
        break;
    default:
        return;
    }
    if (!mServer.IsEnabled()) {
        return;
    }
    SwapSpecific();
    v_key(k);
    RestoreFromSpecific();
}

void CLogViewerScreen::v_key(unsigned short key)
{
    if (!mServer.IsEnabled()) {
        return;
    }
    // The error view has one offset for all channels, the log view one per channel.
    std::uint16_t& offset = mErrorView ? mErrorOffset : mOffset[mChannel];
    // Three digits choose a channel, weighted 100, 10 and 1: 0, 6, 5 gives 65. A number outside
    // the channel ranges is dropped and the entry starts afresh.
    if (key >= 0x2030 && key <= 0x2039) {
        mGotoNumber += (key - 0x2030u) * (mGotoDigits == 0 ? 100u : (mGotoDigits == 1 ? 10u : 1u));
        if (++mGotoDigits == 3) {
            if (IsChannel(mGotoNumber)) {
                SelectChannel(mGotoNumber);
            }
            mGotoDigits = 0;
            mGotoNumber = 0;
        }
        v_debugScreen(true);
        return;
    }
    switch (key) {
    case '+':
    case KeyAltLeft:
        if (offset > 0) {
            --offset;
        }
        break;
    case '-':
    case KeyAltRight:
        if (offset < (mErrorView ? 128 : 123)) {
            ++offset;
        }
        break;
    case 'C':
        SelectChannel(mChannel == 55 ? 64 : (mChannel >= 277 ? 0 : mChannel + 1));
        break;
    case 'c':
        SelectChannel(mChannel == 0 ? 277 : (mChannel == 64 ? 55 : mChannel - 1));
        break;
    case 'E':
    case 'e':
        mErrorView = !mErrorView;
        mReload = true;
        break;
    case 'L':
    case 'l':
        mLock[mChannel] = !mLock[mChannel];
        mReload = true;
        break;
    case 'R':
    case 'r':
        // Flushes the source that serves the shown channel: the pipe reader for microcode
        // channels, the in-process source for the others.
        mServer.Flush(SysLog::IsMicrocodeChannel(mChannel) ? mServer.GetSourceId(&mServer.PipeReader())
                                                          : mServer.GetSourceId(&mServer.mTavrolixSource),
                      100);
        break;
    case KeyHome:
    case KeyPgUp:
    case KeyAltUp:
    case KeyShiftPgUp:
    case KeyAltPgUp:
    case KeyPgDn:
    case KeyAltDown:
    case KeyShiftPgDn:
    case KeyAltPgDn: {
        // Unlocked before moving, or the view would jump back to the end as soon as the file grew.
        mLock[mChannel] = false;
        const int operation = key == KeyHome                                  ? 0
                              : (key == KeyPgDn || key == KeyAltDown)         ? 1
                              : (key == KeyShiftPgDn || key == KeyAltPgDn)    ? 2
                              : (key == KeyPgUp || key == KeyAltUp)           ? 3
                                                                              : 4;
        Navigate(operation);
        break;
    }
    case KeyEnd:
        // Shows the end once without following it; the lock key turns following on.
        mLock[mChannel] = false;
        mReload = true;
        break;
    case KeyCtrlLeft:
        // The check keeps the unsigned threshold from wrapping from 0 to 255.
        if (mServer.GetThreshold(mChannel) > 0) {
            mServer.SetThreshold(mChannel, static_cast<unsigned char>(mServer.GetThreshold(mChannel) - 1));
        }
        break;
    case KeyCtrlRight:
        mServer.SetThreshold(mChannel, static_cast<unsigned char>(mServer.GetThreshold(mChannel) + 1));
        break;
    default:
        break;
    }
    v_debugScreen(true);
}
