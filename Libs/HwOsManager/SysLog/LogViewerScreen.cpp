#include "LogViewerScreen.h"

#include "Conio.h"
#include "SysLogChannelNames.h"
#include "SysLogServer.h"

#include <Core/System/Os/RootedPath.h>

#include <fstream>
#include <vector>

namespace {

constexpr unsigned short KeyEnd = 0x113;
constexpr unsigned short KeyCtrlLeft = 0x210F, KeyCtrlRight = 0x2110;
constexpr unsigned short KeyAltLeft = 0x110F, KeyAltRight = 0x1110;

bool IsChannel(unsigned c)
{
    return c <= 55 || (c >= 64 && c <= 277);
}

} // namespace

CLogViewerScreen::CLogViewerScreen(CSysLogServer& server) : mServer(server)
{
    for (auto& l : mLock) {
        l = true;
    }
    for (auto& o : mOffset) {
        o = 39;
    }
}

const char* CLogViewerScreen::GetCriticityName(unsigned char criticity)
{
    static const char* const names[4] = {"  No Log", "Critical", "  Normal", "   Debug"};
    return criticity < 4 ? names[criticity] : "";
}

std::string CLogViewerScreen::FilePath() const
{
    const std::string name = SysLog::ChannelName(mChannel);
    if (name.empty()) {
        return std::string();
    }
    return Jvx::Os::RootedPath(("/mnt/APPS/data/log/" + name + (mErrorView ? ".err" : ".log")).c_str());
}

void CLogViewerScreen::SelectChannel(unsigned channel)
{
    mChannel = channel;
    mReload = true;
}

void CLogViewerScreen::v_debugScreen(bool full)
{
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
    if (mGotoDigits == 1) {
        cprintf("GoTo:%1.1u  ", mGotoNumber / 100);
    } else if (mGotoDigits == 2) {
        cprintf("GoTo:%2.2u ", mGotoNumber / 10);
    } else {
        cprintf("        ");
    }
    gotoxy(60, 25);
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
    if (size == mLastSize && mLoadedChannel == mChannel && mLoadedError == mErrorView && !mReload) {
        return;
    }
    const long start = size > BufferSize ? size - BufferSize : 0;
    std::vector<char> buffer(static_cast<std::size_t>(size - start));
    in.seekg(start);
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    std::vector<std::string> lines;
    std::string current;
    for (char c : buffer) {
        if (c == '\n') {
            if (!current.empty() && current.back() == '\r') {
                current.pop_back();
            }
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    for (int r = 0; r < Rows; ++r) {
        const int index = static_cast<int>(lines.size()) - Rows + r;
        mLines[r] = index >= 0 ? lines[static_cast<std::size_t>(index)] : std::string();
    }
    mLastSize = size;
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
    if (mReload || mLoadedChannel != mChannel || mLoadedError != mErrorView || Locked()) {
        ReadTail();
    }
    const unsigned offset = ColumnOffset();
    for (int r = 0; r < Rows; ++r) {
        const std::string& line = mLines[r];
        const char mark = line.size() > 27 ? line[27] : ' ';
        textattr(mark == 'C' ? 20 : (mark == 'N' ? 30 : 31));
        gotoxy(2, 3 + r);
        cprintf("#");
        textattr(23);
        gotoxy(3, 3 + r);
        const std::string shown = offset < line.size() ? line.substr(offset, 77) : std::string(" ");
        cprintf("%-77s", shown.c_str());
    }
}

void CLogViewerScreen::v_key(unsigned short key)
{
    if (!mServer.IsEnabled()) {
        return;
    }
    std::uint16_t& offset = mErrorView ? mErrorOffset : mOffset[mChannel];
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
        mServer.Flush(SysLog::IsMicrocodeChannel(mChannel) ? mServer.GetSourceId(&mServer.PipeReader())
                                                          : mServer.GetSourceId(&mServer.mTavrolixSource),
                      100);
        break;
    case KeyEnd:
        mLock[mChannel] = false;
        mReload = true;
        break;
    case KeyCtrlLeft:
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
