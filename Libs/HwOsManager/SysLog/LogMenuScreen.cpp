/*
 * Draws the channel list with its thresholds in two columns, and turns keys into changes of the
 * log server's settings. ProcessLogMenuKey only changes state or calls the server, apart from the
 * key help, which it draws at once; UpdateLogMenu paints the rest on its next call. Both share the
 * popup state: mPopup with an empty mMessage is a menu of choices, with a text it is a message
 * box, and mConfirm makes that box wait for Enter or Esc. mRedraw asks the next update to clear
 * the screen first.
 */
#include "LogMenuScreen.h"

#include "Conio.h"
#include "LogViewerScreen.h"
#include "SysLogChannelNames.h"
#include "SysLogServer.h"

#include <cstring>

namespace {

// The shifted keys here are the plain code plus 0x4000, as in 0x102 and 0x4102 for F3.
constexpr short KeyTab = 9, KeyShiftTab = 0x4009, KeyEnter = 13, KeyEsc = 27;
constexpr short KeyUp = 0x10D, KeyDown = 0x10E, KeyLeft = 0x10F, KeyRight = 0x110;
constexpr short KeyF3 = 0x102, KeyShiftF3 = 0x4102, KeyF4 = 0x103, KeyF5 = 0x104;
constexpr short KeyCtrlAltQ = 0x3051; // Shift-F1 is the debug screens' own key
// Highest scroll offsets, to be kept in step with RowsPerColumn: with 17 rows the left column ends
// on 39 to 55, and the right one on 64 + 197 = 261 to 277.
constexpr unsigned LastLeftFirst = 39, LastRightFirst = 197;
constexpr unsigned MessageAge = 100;

// Visits 0 to 55 and 64 to 277; the gap between them belongs to neither column.
template <typename F>
void ForEachChannel(F f)
{
    for (unsigned c = 0; c <= 55; ++c) {
        f(c);
    }
    for (unsigned c = 64; c <= 277; ++c) {
        f(c);
    }
}

} // namespace

CLogMenuScreen::CLogMenuScreen(CSysLogServer& server) : mServer(server)
{
    SetInfoKeys("A/a", "Enable/disable logs");
    SetInfoKeys("+/-", "Scroll channels");
    SetInfoKeys("Arrows", "Move the cursor");
    SetInfoKeys("Space Bar", "Toggle channel menu");
    SetInfoKeys("Enter", "Validate a channel menu choice");
    SetInfoKeys("F3", "Set threshold for all channels");
    SetInfoKeys("Shift-F3", "Reset to default threshold configuration");
    SetInfoKeys("F4", "Save threshold configuration");
    SetInfoKeys("F5", "Reload saved threshold configuration");
    SetInfoKeys("Ctrl-Alt-Q", "Delete all log files");
}

void CLogMenuScreen::SetInfoKeys(const char* key, const char* text)
{
    // Entries past the eleventh are dropped silently.
    if (mInfoCount >= 11) {
        return;
    }
    // Copies one byte less than the field holds and leaves the last byte alone, so that byte must
    // already be zero for a long text to end.
    std::strncpy(mInfo[mInfoCount].key, key, sizeof mInfo[0].key - 1);
    std::strncpy(mInfo[mInfoCount].text, text, sizeof mInfo[0].text - 1);
    ++mInfoCount;
}

// Below 64 the cursor is a row of the left column, from 64 on a row of the right one. With
// mFirstRight 10, cursor 66 is row 2 and gives channel 76; without a cursor the result is -1.
int CLogMenuScreen::CursorChannel() const
{
    if (mCursor == NoCursor) {
        return -1;
    }
    return mCursor < 64 ? static_cast<int>(mFirstLeft + mCursor) : static_cast<int>(64 + mFirstRight + mCursor - 64);
}

// Opens the box, or turns an open menu into one, and restarts its age.
void CLogMenuScreen::Show(const char* message)
{
    mMessage = message;
    mMessageStamp = mServer.GetFieldStamp();
    mPopup = true;
    mRedraw = true;
}

void CLogMenuScreen::ClosePopup()
{
    mPopup = false;
    mAllChannels = false;
    mConfirm = false;
    mMessage.clear();
    mRedraw = true;
}

void CLogMenuScreen::SetAll(unsigned char threshold)
{
    ForEachChannel([&](unsigned c) { mServer.SetThreshold(c, threshold); });
}

void CLogMenuScreen::UpdateLogMenu()
{
    // Returns before mRedraw is looked at, so a pending clear waits until logs are enabled and
    // then wipes this banner.
    if (!mServer.IsEnabled()) {
        textattr(15);
        gotoxy(33, 10);
        cprintf("LOGS  DISABLED");
        return;
    }
    if (mRedraw) {
        mRedraw = false;
        textattr(15);
        clrscr();
    }
    const std::uint32_t stamp = mServer.GetFieldStamp();
    if (mPopup && !mMessage.empty()) {
        // The unsigned difference survives a wrap of the stamp: from 0xFFFFFFF0 to 20 it is 36. A
        // confirmation does not expire, since it needs an answer.
        if (stamp - mMessageStamp > MessageAge && !mConfirm) {
            ClosePopup();
            // The clear above has already been passed, so it is done here, and the list is drawn
            // in this same call.
            textattr(15);
            clrscr();
            mRedraw = false;
        } else {
            textattr(79);
            const char* lines[10];
            int n = 0;
            std::string centred = mMessage;
            // "Delete OK" has 9 characters and gets 8 spaces; a text over 26 gets none and is cut
            // when printed.
            const int pad = (26 - static_cast<int>(centred.size())) / 2;
            centred = std::string(pad > 0 ? static_cast<std::size_t>(pad) : 0u, ' ') + centred;
            if (mConfirm) {
                lines[n++] = "";
                lines[n++] = "";
                lines[n++] = centred.c_str();
                lines[n++] = "[Enter] : Confirm";
                lines[n++] = "[ESC]   : Cancel ";
            } else {
                lines[n++] = "";
                lines[n++] = "";
                lines[n++] = "";
                lines[n++] = centred.c_str();
                lines[n++] = "";
                lines[n++] = "";
                lines[n++] = "";
            }
            // Two closing blanks make 7 rows for a confirmation and 9 for a plain message, within
            // the 10 of the array.
            lines[n++] = "";
            lines[n++] = "";
            gotoxy(28, 9);
            cprintf("%c%s%c", 218, std::string(26, static_cast<char>(196)).c_str(), 191);
            for (int i = 0; i < n; ++i) {
                gotoxy(28, 10 + i);
                cprintf("%c%-26.26s%c", 179, lines[i], 179);
            }
            gotoxy(28, 10 + n);
            cprintf("%c%s%c", 192, std::string(26, static_cast<char>(196)).c_str(), 217);
            return;
        }
    }
    if (mPopup) {
        // The choice number is the threshold itself, 0 to 3; 4 is the extraction, offered for a
        // single channel only.
        for (int i = 0; i < 4; ++i) {
            textattr(i == mChoice ? 0x74 : 79);
            gotoxy(35, 10 + i);
            cprintf(" %1d. %8s ", i, CLogViewerScreen::GetCriticityName(static_cast<unsigned char>(i)));
        }
        if (!mAllChannels) {
            textattr(79);
            gotoxy(35, 14);
            cprintf("%-14s", "");
            textattr(mChoice == 4 ? 0x74 : 79);
            gotoxy(35, 15);
            cprintf(" Extract File ");
        }
        return;
    }
    for (int row = 0; row < RowsPerColumn; ++row) {
        const unsigned left = mFirstLeft + static_cast<unsigned>(row);
        const unsigned right = 64 + mFirstRight + static_cast<unsigned>(row);
        struct Column {
            unsigned channel;
            int x;
            bool cursor;
        };
        // Cursor values for the right column start at 64, so at most one cell of the two is
        // highlighted.
        const Column columns[2] = {{left, 3, mCursor == row}, {right, 42, mCursor == 64 + row}};
        for (const Column& c : columns) {
            textattr(15);
            gotoxy(c.x, 7 + row);
            cprintf("%3u", c.channel);
            textattr(7);
            gotoxy(c.x + 4, 7 + row);
            cprintf("%-22.22s", SysLog::ChannelName(c.channel).c_str());
            gotoxy(c.x + 26, 7 + row);
            cprintf(" - ");
            textattr(c.cursor ? 39 : 7);
            gotoxy(c.x + 29, 7 + row);
            cprintf("%8s", CLogViewerScreen::GetCriticityName(mServer.GetThreshold(c.channel)));
        }
    }
}

// At the bottom row the list scrolls under a cursor that stays put. Past the last channel it wraps
// within its own column: from 55 to 0 on the left, from 277 to 64 on the right.
void CLogMenuScreen::MoveDown()
{
    if (mCursor == NoCursor) {
        mCursor = 0;
        return;
    }
    const bool left = mCursor < 64;
    const int row = left ? mCursor : mCursor - 64;
    unsigned& first = left ? mFirstLeft : mFirstRight;
    const unsigned last = left ? LastLeftFirst : LastRightFirst;
    if (row < RowsPerColumn - 1) {
        ++mCursor;
    } else if (first < last) {
        ++first;
    } else {
        first = 0;
        mCursor = static_cast<std::uint8_t>(left ? 0 : 64);
    }
}

void CLogMenuScreen::MoveUp()
{
    if (mCursor == NoCursor) {
        // With no cursor yet, moving up enters at the bottom of the right column, while MoveDown
        // enters at the top of the left one.
        mCursor = 64 + RowsPerColumn - 1;
        return;
    }
    const bool left = mCursor < 64;
    const int row = left ? mCursor : mCursor - 64;
    unsigned& first = left ? mFirstLeft : mFirstRight;
    const unsigned last = left ? LastLeftFirst : LastRightFirst;
    if (row > 0) {
        --mCursor;
    } else if (first > 0) {
        --first;
    } else {
        // Wraps from the first channel of the column to its last, on the bottom row.
        first = last;
        mCursor = static_cast<std::uint8_t>((left ? 0 : 64) + RowsPerColumn - 1);
    }
}

void CLogMenuScreen::ProcessLogMenuKey(short key)
{
    // While logs are disabled, only the key that enables them is served.
    if (!mServer.IsEnabled() && key != 'A') {
        return;
    }
    switch (key) {
    case KeyTab:
    case KeyDown:
        // Arrows walk the choices only in a menu; otherwise they move the list cursor.
        if (mPopup && mMessage.empty()) {
            // The menu for all channels has no extraction, so it stops at 3.
            if (mChoice < (mAllChannels ? 3 : 4)) {
                ++mChoice;
            }
        } else {
            MoveDown();
        }
        break;
    case KeyShiftTab:
    case KeyUp:
        if (mPopup && mMessage.empty()) {
            if (mChoice > 0) {
                --mChoice;
            }
        } else {
            MoveUp();
        }
        break;
    case KeyLeft:
        // The remainder is the row, so changing column keeps it: 70 becomes 6, and Right makes it
        // 70 again.
        mCursor = mCursor == NoCursor ? 0 : static_cast<std::uint8_t>(mCursor % 64);
        break;
    case KeyRight:
        mCursor = mCursor == NoCursor ? 64 : static_cast<std::uint8_t>(64 + mCursor % 64);
        break;
    case '+':
    case '-': {
        const bool left = mCursor == NoCursor || mCursor < 64;
        unsigned& first = left ? mFirstLeft : mFirstRight;
        const unsigned last = left ? LastLeftFirst : LastRightFirst;
        // The -1 for no cursor fails both row tests below, so scrolling never creates a cursor.
        const int row = mCursor == NoCursor ? -1 : mCursor % 64;
        if (key == '+' && first < last) {
            ++first;
            if (row > 0) {
                --mCursor; // the cursor stays on its channel
            }
        } else if (key == '-' && first > 0) {
            --first;
            // On the bottom row the cursor cannot follow its channel out of view and stays on that
            // row, as it does on the top row for '+'.
            if (row >= 0 && row < RowsPerColumn - 1) {
                ++mCursor;
            }
        }
        mRedraw = true;
        break;
    }
    case ' ':
        if (CursorChannel() >= 0) {
            mPopup = true;
            mMessage.clear();
            // The menu opens on the channel's present threshold, so Enter at once changes nothing.
            mChoice = mServer.GetThreshold(static_cast<unsigned>(CursorChannel()));
            mRedraw = true;
        }
        break;
    case KeyEnter:
        // Tested first, and cleared before Show so that the result box can expire like any other.
        if (mConfirm) {
            ForEachChannel([&](unsigned c) { mServer.DeleteFiles(c); });
            mConfirm = false;
            Show("Delete OK");
        } else if (mPopup && mAllChannels && mMessage.empty()) {
            SetAll(static_cast<unsigned char>(mChoice));
            // Show leaves mPopup set, so the menu gives way to the message box and the next menu
            // starts as one for a single channel.
            mAllChannels = false;
            Show("Set  OK");
        } else if (mPopup && mMessage.empty() && CursorChannel() >= 0) {
            const auto channel = static_cast<unsigned>(CursorChannel());
            if (mChoice == 4) {
                // Channel 227 is extracted even when the server has no file open for it.
                if (channel == 227 || mServer.IsFileOpened(channel)) {
                    mServer.mTavrolixSource.LogMessage(65, 2, 0, 0, 0, "SLServer - Extract of log %u", channel);
                    mServer.ExtractFiles(channel);
                }
                Show("Extract OK");
            } else {
                mServer.SetThreshold(channel, static_cast<unsigned char>(mChoice));
                ClosePopup();
            }
        }
        break;
    case KeyEsc:
        mKeyInfoHidden = true;
        // One press closes the popup and keeps the cursor; the next press removes the cursor.
        if (mPopup) {
            ClosePopup();
        } else {
            mCursor = NoCursor;
        }
        mRedraw = true;
        break;
    case 'A':
        mServer.EnableLogs();
        mRedraw = true;
        break;
    case 'a':
        mServer.DisableLogs();
        mRedraw = true;
        break;
    case KeyF3:
        mAllChannels = true;
        // From an open popup, F3 only switches it to all channels; the preset choice of 1 applies
        // when it opens here.
        if (!mPopup) {
            mPopup = true;
            mMessage.clear();
            mChoice = 1;
        }
        mRedraw = true;
        break;
    case KeyShiftF3:
        // The default configuration is threshold 1 on each listed channel.
        SetAll(1);
        Show("Restore  OK");
        break;
    case KeyF4:
        mServer.SaveThresholdConfig();
        Show("Save  OK");
        break;
    case KeyF5:
        mServer.ReloadThresholds();
        Show("Load   OK");
        break;
    case KeyCtrlAltQ:
        // Nothing is deleted yet: Enter does it, and Esc drops the request through ClosePopup.
        mConfirm = true;
        Show("Delete all log files?");
        break;
    case KeyShiftF1:
        mKeyInfoHidden = !mKeyInfoHidden;
        if (!mKeyInfoHidden) {
            // Painted once, over the list; hiding it needs a full clear, which mRedraw brings on
            // the next update.
            DisplayKeyInfo();
        } else {
            mRedraw = true;
        }
        break;
    default:
        break;
    }
}

void CLogMenuScreen::DisplayKeyInfo()
{
    textattr(79);
    for (int row = 6; row <= 22; ++row) {
        gotoxy(8, row);
        if (row == 6 || row == 22) {
            cprintf("%c%s%c", row == 6 ? 218 : 192, std::string(63, static_cast<char>(196)).c_str(),
                    row == 6 ? 191 : 217);
        } else {
            // The padded blank wipes the list under the window before the texts are written.
            cprintf("%c%-63s%c", 179, "", 179);
        }
    }
    gotoxy(36, 6);
    cprintf(" Key Menu ");
    gotoxy(9, 21);
    cprintf("Shift-F1 or Esc : Close this window");
    // Eleven entries at most take rows 7 to 17, clear of the closing hint on row 21.
    for (int i = 0; i < mInfoCount && i < 12; ++i) {
        gotoxy(9, 7 + i);
        cprintf("%s", mInfo[i].key);
        gotoxy(25, 7 + i);
        cprintf(": %s", mInfo[i].text);
    }
}
