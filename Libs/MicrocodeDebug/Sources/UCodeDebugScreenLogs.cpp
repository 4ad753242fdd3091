/*
 * Shows the log channel settings and terminal timings as a form and sends edited settings back.
 * Each refresh first does one exchange with the microcode's block, which fills m_Table piece by
 * piece, and then, about twice a second or at once after a page key, copies m_Table into the
 * controls. A commit runs the other way: V_Key copies the drop-down selections into m_Pending and
 * sets m_Next to 0, and the refreshes that follow send one channel each. While m_Edit is set the
 * lists belong to the user, so the table is not copied into them.
 */
#include "UCodeDebugScreenLogs.h"

#include <NqzTimer.h>
#include <Widgets.h>

#include <cstdio>
#include <cstring>

namespace {
constexpr unsigned KeyUp = 269, KeyDown = 270, KeyLeft = 271, KeyRight = 272, KeyPgUp = 274, KeyPgDn = 276;
constexpr unsigned KeyCtrlUp = 0x210D, KeyCtrlDown = 0x210E, KeyCtrlLeft = 0x210F, KeyCtrlRight = 0x2110;
constexpr unsigned KeyAltQ = 0x1051;

const char* const ChannelNames[CUCodeDebugScreenLogs::Channels] = {
    "Boot messages",     "HAL",                "OAL",                 "Switch",             "SYSMon",
    "General",           "GBE Driver",         "SCSI",                "Cache",              "AvIndex",
    "Data Trf Scheduler", "Channel Manager",   "Data Save",           "System Backup",      "Audio Rec",
    "SDTI",              "SDTI User",          "Recorder",            "Player",             "SAS",
    "Priority",          "AvReader",           "AvWriter",            "AvBlockWriter",      "AvFileSystem",
    "?????",             "?????",              "File",                "?????",              "?????",
    "FileGroup",         "FileViewer",         "Clipping requests",   "Clip Handler",       "Copy Clip",
    "Network",           "XDCAM",              "Shell",               "Miscellaneous",      "Audio DSP",
    "VCodecModules",     "Edit Rec",           "Workload",            "Freeze",             "SDTI transfers",
    "Streaming",         "Yond",               "RPC",                 "Frame based reader", "Preload buffering",
    "Preload from local", "Preload from remote", "Preload for remote", "Preload rdma",      "Preload engine",
    "Samples cache"};
const char* EnabledItems[2] = {"NO", "YES"};
const char* LevelItems[4] = {"DEBUG", "NORMAL", "CRITICAL", "NO LOG"};
const char* const TerminalNames[4] = {"SYSLOG", "SERIAL", "TAVROLIX", "FORMATTING"};
char EmptyText[] = "";
} // namespace

// Creates the controls of all 56 channels once; paging later only changes which of them are
// visible.
CUCodeDebugScreenLogs::CUCodeDebugScreenLogs()
    : CUCodeDebugScreen(14), CForm(24, 80, 0, 7), m_pMain(new CPanel(0, 0, 80, "", 1, 0, 7)),
      m_pChannelPanel(new CPanel(0, 0, 80, "", 1, 0, 7)), m_pTimingPanel(new CPanel(0, 17, 80, "", 1, 0, 7))
{
    SetTop(1);
    SetTargetDevice(&m_Device, 0);
    ShowCursor(0);
    V_AddControl(m_pMain);
    m_pMain->V_AddControl(m_pChannelPanel);
    m_pMain->V_AddControl(m_pTimingPanel);
    m_pMain->V_AddControl(new CLabel(0, 23, "E : Edit - C : Commit - R : Reset Stats - Page Up/Down : Scroll channels       ",
                                     1, 7, 15));
    const unsigned headerColumns[5] = {0, 13, 34, 50, 65};
    const char* const headers[5] = {"ID", "Name", "SYSLOG", "SERIAL", "TAVROLIX"};
    for (unsigned i = 0; i < 5; ++i)
        m_pChannelPanel->V_AddControl(new CLabel(headerColumns[i], 0, headers[i], 1, 0, 7));
    for (unsigned c = 0; c < Channels; ++c) {
        // Row 0 holds the headers, so channel 17 lands on row 17 % 15 + 1 = 3, the same row as
        // channels 2, 32 and 47. Since pages share rows, only one page may be visible at a time.
        const unsigned row = c % PageChannels + 1;
        const int visible = c < PageChannels ? 1 : 0;
        std::snprintf(m_NumberText[c], sizeof m_NumberText[c], "%02u", c);
        m_pNumber[c] = new CLabel(0, row, m_NumberText[c], visible, 0, 7);
        m_pNumber[c]->SetMaxDisplayLength(2);
        m_pName[c] = new CLabel(4, row, ChannelNames[c], visible, 0, 7);
        m_pName[c]->SetMaxDisplayLength(22);
        m_pChannelPanel->V_AddControl(m_pNumber[c]);
        m_pChannelPanel->V_AddControl(m_pName[c]);
        for (unsigned d = 0; d < Destinations; ++d) {
            // The pair of lists for destination d starts at columns 31 and 35, then 47 and 51,
            // then 63 and 67.
            m_pEnabled[c][d] = new CDropDownList(16 * d + 31, row, EmptyText, d != 0, visible, 0, 7);
            m_pEnabled[c][d]->Add(EnabledItems, 2);
            m_pLevel[c][d] = new CDropDownList(16 * d + 35, row, EmptyText, d != 0, visible, 0, 7);
            m_pLevel[c][d]->Add(LevelItems, 4);
            m_pChannelPanel->V_AddControl(m_pEnabled[c][d]);
            m_pChannelPanel->V_AddControl(m_pLevel[c][d]);
        }
    }
    m_pTimingPanel->V_AddControl(new CLabel(31, 0, "Timings (us)", 1, 0, 7));
    const unsigned titleColumns[5] = {0, 33, 40, 49, 59};
    const char* const titles[5] = {"Terminal", "Min", "Mean", "Max", "Hits"};
    for (unsigned i = 0; i < 5; ++i)
        m_pTimingPanel->V_AddControl(new CLabel(titleColumns[i], 1, titles[i], 1, 0, 7));
    const unsigned valueColumns[4] = {31, 39, 47, 55};
    const unsigned valueWidths[4] = {6, 6, 6, 12};
    for (unsigned t = 0; t < 4; ++t) {
        auto* name = new CLabel(0, 2 + t, TerminalNames[t], 1, 0, 7);
        name->SetMaxDisplayLength(25);
        m_pTimingPanel->V_AddControl(name);
        for (unsigned v = 0; v < 4; ++v) {
            std::snprintf(m_TimingText[t][v], sizeof m_TimingText[t][v], "%*s", static_cast<int>(valueWidths[v]), "");
            m_pTimings[t][v] = new CLabel(valueColumns[v], 2 + t, m_TimingText[t][v], 1, 0, 7);
            m_pTimings[t][v]->SetMaxDisplayLength(valueWidths[v]);
            m_pTimingPanel->V_AddControl(m_pTimings[t][v]);
        }
    }
}

CUCodeDebugScreenLogs::~CUCodeDebugScreenLogs() { DeleteControls(); }

// Reads and writes in one step: takes what the block offers into m_Table, then puts at most one
// pending channel in the outgoing block. Without both blocks it does nothing, and a commit waits
// at its current channel.
void CUCodeDebugScreenLogs::ReadDataFromUcode()
{
    std::uint8_t* block = S_mpDebugInfosFromWZ_U8;
    std::uint8_t* out = S_mpDebugInfosToWZ_U8;
    if (block == nullptr || out == nullptr)
        return;
    // The first exchange starts from a zeroed block, so nothing left in it from before is taken
    // for table data.
    if (m_FirstRead) {
        std::memset(block, 0, UCODE_DEBUG_BUFFER_IN_SIZE);
        m_FirstRead = false;
    }
    m_Exchange.Handle(block, out);
    // m_Next equal to Channels means nothing is left to send. Byte 9 flags a setting, bytes 10 to
    // 13 hold the channel in big-endian order and bytes 14 to 19 the enabled and level pairs of
    // the three destinations. A commit takes 56 calls, and the call after them clears the flag.
    if (m_Next < Channels) {
        const Pending& p = m_Pending[m_Next];
        PutOutByte(9, 1);
        DebugPutBe32(out, UCODE_DEBUG_BUFFER_OUT_SIZE, 10, p.Channel);
        for (unsigned i = 0; i < 6; ++i)
            PutOutByte(14 + i, p.Values[i]);
        ++m_Next;
    } else {
        PutOutByte(9, 0);
    }
}

void CUCodeDebugScreenLogs::RefreshControls()
{
    // In edit mode this would overwrite the user's choices with the table's values, so lists and
    // visibility stay as they are. The timings below are still updated.
    if (!m_Edit) {
        for (unsigned c = 0; c < Channels; ++c) {
            const int visible = c >= m_First && c < m_First + PageChannels ? 1 : 0;
            m_pNumber[c]->SetVisible(visible);
            m_pName[c]->SetVisible(visible);
            for (unsigned d = 0; d < Destinations; ++d) {
                m_pEnabled[c][d]->SetVisible(visible);
                m_pLevel[c][d]->SetVisible(visible);
                // Each channel has 12 bytes, with its pairs starting at byte 4. Channel 2,
                // destination 1 has its enabled byte at 4 + 24 + 2 = 30 and its level at 31.
                m_pEnabled[c][d]->SetSelectedIndex(m_Table[4 + 12 * c + 2 * d] != 0 ? 1 : 0);
                m_pLevel[c][d]->SetSelectedIndex(m_Table[5 + 12 * c + 2 * d]);
            }
        }
    }
    const CDebugBlockReader table(m_Table, TableSize);
    for (unsigned t = 0; t < 4; ++t) {
        for (unsigned v = 0; v < 4; ++v) {
            // The timings follow the 56 channel records, at 56 * 12 = 672, with four 64-bit values
            // per terminal. The maximum of terminal 1 is at 672 + 32 + 16 = 720, and the last
            // value ends at 800, the table's size.
            const long long value = static_cast<long long>(table.U64(672 + 32 * t + 8 * v));
            std::snprintf(m_TimingText[t][v], sizeof m_TimingText[t][v], v < 3 ? "%6lld" : "%12lld", value);
            m_pTimings[t][v]->SetText(m_TimingText[t][v]);
        }
    }
}

void CUCodeDebugScreenLogs::V_Refresh(int full)
{
    if (!m_Shown) {
        Show(nullptr);
        ProcessStateMachine();
        m_Shown = true;
    }
    ReadDataFromUcode();
    const unsigned long long now = GL_NqzTimer_O.GetCurrentTick();
    // The interval is 500/1000 of a second. Clearing m_ControlsRefreshed skips the wait, which is
    // how a page key takes effect on the next refresh.
    if (!m_ControlsRefreshed || GL_NqzTimer_O.IsTimeElapsed(m_LastControlsTick, GL_NqzTimer_O.TimeToTick(500, 1000))) {
        RefreshControls();
        m_LastControlsTick = now;
        m_ControlsRefreshed = true;
    }
    if (full || m_Redraw) {
        Repaint();
        V_Paint(&m_Device);
        m_Redraw = false;
    }
}

void CUCodeDebugScreenLogs::V_Key(unsigned key)
{
    m_Redraw = true;
    // Ctrl with an arrow is turned into the plain arrow first, so both the microcode and the form
    // see the plain key.
    switch (key) {
    case KeyCtrlLeft: key = KeyLeft; break;
    case KeyCtrlRight: key = KeyRight; break;
    case KeyCtrlUp: key = KeyUp; break;
    case KeyCtrlDown: key = KeyDown; break;
    default: break;
    }
    // The microcode gets the key whatever this screen does with it. 'R' has no case below, so
    // resetting the statistics rests on this word.
    PutOutWord(0, key);
    switch (key) {
    case 'E':
    case 'e':
        // Leaving edit mode without a commit drops the changes: the next RefreshControls loads the
        // lists from m_Table again.
        m_Edit = !m_Edit;
        if (m_Edit)
            SetFocus(0);
        else
            SetFocusedControl(nullptr);
        break;
    case 'C':
    case 'c':
        // Takes a copy of all channels, changed or not, so that later list updates cannot alter
        // what is still being sent. A second commit during sending starts again from channel 0.
        for (unsigned c = 0; c < Channels; ++c) {
            m_Pending[c].Channel = c;
            for (unsigned d = 0; d < Destinations; ++d) {
                m_Pending[c].Values[2 * d] = static_cast<std::uint8_t>(m_pEnabled[c][d]->GetSelectedIndex());
                m_Pending[c].Values[2 * d + 1] = static_cast<std::uint8_t>(m_pLevel[c][d]->GetSelectedIndex());
            }
        }
        m_Next = 0;
        break;
    case KeyPgDn:
        if (!m_Edit) {
            // The first channel goes 0, 15, 30, 45 and then back to 0, since 60 is past the last
            // channel. Page up stops at 0 and does not wrap.
            m_First += PageChannels;
            if (m_First >= Channels)
                m_First = 0;
            m_ControlsRefreshed = false;
        }
        break;
    case KeyPgUp:
        if (!m_Edit) {
            m_First = m_First >= PageChannels ? m_First - PageChannels : 0;
            m_ControlsRefreshed = false;
        }
        break;
    default: break;
    }
    if (key != KeyAltQ)
        CForm::V_KeyPressed(static_cast<int>(key));
}
