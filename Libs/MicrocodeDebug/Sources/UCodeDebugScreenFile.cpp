/*
 * Shows the file records of a 32-entry window, 16 rows at a time, with details of the selected
 * one. A refresh either clears the screen and draws labels, or calls DrawValues, which first runs
 * StoreBlock to publish the wanted window and gather the records that arrived. A block carries
 * four records, so the window fills over several refreshes while m_Files keeps what came earlier.
 * Keys and the goto command change the selection, page or number format.
 */
#include "UCodeDebugScreenFile.h"

#include "UCodeDebugScreenFileGroup.h"

#include <DataFormatter.h>

namespace {
// The shifted codes are the plain ones plus 0x4000: 274 is 0x112 and becomes 0x4112.
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276, KeyShiftPgUp = 0x4112, KeyShiftPgDn = 0x4114;

const char* const DataLabels[18] = {"DatasIn:",       "DatasOut:",          "DatasOutFinal:",  "NbFields:",
                                    "NbFieldsLocked:", "NbBlocks:",         "NbBlocksLocked:", "BlockIDDistributor:",
                                    "NbPendingFields:", "Source:",          "BlocksBase:",     "BlockFragmentation:",
                                    "AVDatasLayout:",  "AVDatasType:",      "VideoStandard:",  "VideoCoding:",
                                    "Volatile:",       "Created Since:"};
// Words of the record shown on the data page, rows 4 to 20.
const unsigned DataWords[17] = {5, 6, 7, 24, 25, 26, 27, 28, 23, 8, 9, 15, 16, 17, 18, 19, 21};
const char* const PendingLabels[5] = {"Pending   Protect:", "Pending UnProtect:", "Pending   Collect:",
                                      "Pending    Retrim:", "Progression:"};
const unsigned PendingWords[5] = {10, 11, 12, 13, 14};
const char* const BackupLabels[5] = {"FreeBlockSeeker:", "StockSize:", "BackupInProgress:", "BackupLimit:",
                                     "BackupProgress:"};
const unsigned BackupWords[5] = {29, 30, 31, 32, 33};
} // namespace

// Signed and wider than the 32-bit window start, so -1 matches no window and forces a reset of the
// slots on the next read.
long long CUCodeDebugScreenFile::S_mLastWindow = -1;

CUCodeDebugScreenFile::CUCodeDebugScreenFile() : CUCodeDebugScreen(27) {}

void CUCodeDebugScreenFile::StoreBlock()
{
    const std::uint32_t first = WindowFirst();
    PutOutWord(0, first);
    PutOutWord(1, first + Window);
    // A new window empties the slots, so records of the former one cannot appear under new
    // numbers. The index is filled in at once because rows print it and compare it with the
    // selection before a record arrives.
    if (S_mLastWindow != first) {
        for (unsigned i = 0; i < Window; ++i) {
            m_Files[i] = File{};
            m_Files[i].W[0] = first + i;
        }
        S_mLastWindow = first;
    }
    const CDebugBlockReader in = DebugIn();
    m_FileCount = in.Word(1);
    // Records of 34 words start at words 2, 36, 70 and 104, which puts the job queues at word 138.
    for (unsigned r = 0; r < 4; ++r) {
        const unsigned w = 2 + RecordWords * r;
        const std::uint32_t index = in.Word(w);
        // Skipping foreign records keeps the slot below 32: with a first of 32, index 40 goes to
        // slot 8 and index 64 is dropped.
        if (index < first || index - first >= Window)
            continue;
        for (unsigned i = 0; i < RecordWords; ++i)
            m_Files[index - first].W[i] = in.Word(w + i);
    }
    for (unsigned q = 0; q < 3; ++q)
        for (unsigned i = 0; i < 3; ++i)
            m_Jobs[q][i] = in.Word(138 + 3 * q + i);
    m_Z = in.Word(147);
}

void CUCodeDebugScreenFile::DrawLabels()
{
    SetColor(7, 0);
    PrintAt(3, 1, "ID     F-IN         F-OUT              DETAILS (SHIFT + PG UP/DOWN to scroll)");
    if (m_Page == 0) {
        for (unsigned i = 0; i < 18; ++i)
            PrintAt(4 + i, 40, "%s", DataLabels[i]);
    } else {
        const char* const* labels = m_Page == 1 ? PendingLabels : BackupLabels;
        for (unsigned i = 0; i < 5; ++i)
            PrintAt(4 + i, 40, "%s", labels[i]);
    }
    PrintAt(21, 1, "Pending Jobs:       00000 00000 00000");
    PrintAt(22, 1, "Current Job type:   00000 00000 00000");
    PrintAt(23, 1, "Current Job target: 00000 00000 00000");
    SetColor(15, 0);
    PrintAt(25, 1, "PG UP/DOWN: Page - f/F File selection - v: View mode(hex/dec)        Z[00000]");
    SetColor(7, 0);
}

void CUCodeDebugScreenFile::DrawValues()
{
    StoreBlock();
    const std::uint32_t first = WindowFirst();
    // Picks the half of the window holding the selection: 50 in the window from 32 gives 48, hence
    // slots 16 to 31.
    const std::uint32_t half = first + (m_Current - first) / 16 * 16;
    for (unsigned i = 0; i < 16; ++i) {
        const File& f = m_Files[half - first + i];
        const std::uint32_t* w = f.W;
        const bool inUse = w[1] != 0;
        // Order is precedence: the selection is drawn inverted whatever its state, then come
        // unused entries, then word 2 chooses between two colour groups.
        if (w[0] == m_Current)
            SetColor(0, 7);
        else if (!inUse)
            SetColor(7, 0);
        else if (w[2] != 0)
            SetColor(w[10] != 0 || w[20] != 0 ? 10 : 2, 0);
        else
            SetColor(w[11] != 0 ? 12 : (w[12] != 0 ? 9 : 8), 0);
        if (inUse) {
            if (m_Hex)
                PrintAt(4 + i, 1, "0x%4.4x 0x%8.8x   0x%8.8x", w[0], w[3], w[4]);
            else
                PrintAt(4 + i, 1, "%5.5ld  %12.12ld %12.12ld", static_cast<long>(w[0]), static_cast<long>(w[3]),
                        static_cast<long>(w[4]));
        } else if (m_Hex) {
            PrintAt(4 + i, 1, "0x%4.4x ----------   ----------", w[0]);
        } else {
            PrintAt(4 + i, 1, "%5.5ld  ------------ ------------", static_cast<long>(w[0]));
        }
    }
    SetColor(7, 0);
    const File& f = m_Files[m_Current - first];
    const bool inUse = f.W[1] != 0;
    auto value = [&](unsigned row, std::uint32_t v) {
        if (!inUse)
            PrintAt(row, 60, "%s", m_Hex ? "----------" : "------------");
        else if (m_Hex)
            PrintAt(row, 60, "0x%8.8x", v);
        else
            PrintAt(row, 60, "%12.12ld", static_cast<long>(v));
    };
    if (m_Page == 0) {
        for (unsigned i = 0; i < 17; ++i)
            value(4 + i, f.W[DataWords[i]]);
        if (inUse) {
            char time[16] = {};
            CDataFormatter::S_ToTime(f.W[22], 1.0f, time);
            PrintAt(21, 60, "%s", time);
        } else {
            value(21, 0);
        }
    } else {
        const unsigned* words = m_Page == 1 ? PendingWords : BackupWords;
        for (unsigned i = 0; i < 5; ++i)
            value(4 + i, f.W[words[i]]);
    }
    const unsigned columns[3] = {21, 27, 33};
    for (unsigned q = 0; q < 3; ++q) {
        PrintAt(21, columns[q], "%5.5ld", static_cast<long>(m_Jobs[q][0]));
        for (unsigned k = 1; k < 3; ++k) {
            // A zero type or target becomes dashes, while the pending count is printed even when
            // it is 0.
            if (m_Jobs[q][k] != 0)
                PrintAt(21 + k, columns[q], "%5.5ld", static_cast<long>(m_Jobs[q][k]));
            else
                PrintAt(21 + k, columns[q], "-----");
        }
    }
    SetColor(15, 0);
    PrintAt(25, 72, "%5.5ld", static_cast<long>(m_Z));
    SetColor(7, 0);
}

// Labels and values take turns: after a change one refresh draws the labels, and the next one with
// full at zero reads the block and fills in the values. The input line is printed either way,
// since clearing removes it.
void CUCodeDebugScreenFile::V_Refresh(int full)
{
    if (full || m_Redraw) {
        ClearScreen();
        DrawLabels();
        m_Redraw = false;
    } else {
        DrawValues();
    }
    char line[CommandLineSize];
    GetInputBuffer(line, sizeof line);
    SetColor(7, 0);
    PrintAt(2, 1, "%80.80s", line);
}

void CUCodeDebugScreenFile::V_Key(unsigned key)
{
    switch (key) {
    case 'F':
        // 0xFFFFFFFE is the highest selection, the limit ParseGoto also keeps. No redraw is
        // needed, as DrawValues repaints rows and details in place.
        if (m_Current < 0xFFFFFFFEu)
            ++m_Current;
        break;
    case 'f':
        if (m_Current > 0)
            --m_Current;
        break;
    case 'V':
    case 'v':
        m_Hex = !m_Hex;
        m_Redraw = true;
        break;
    case KeyPgUp:
        if (m_Current >= 16) {
            m_Current -= 16;
            m_Redraw = true;
        }
        break;
    case KeyPgDn:
        // Moves only to an index below the file count: with 40 files, 23 goes to 39 but 24 stays.
        // The 64-bit sum cannot wrap.
        if (static_cast<unsigned long long>(m_Current) + 16 < m_FileCount) {
            m_Current += 16;
            m_Redraw = true;
        }
        break;
    case KeyShiftPgUp:
        if (m_Page > 0) {
            --m_Page;
            m_Redraw = true;
        }
        break;
    case KeyShiftPgDn:
        if (m_Page < 2) {
            ++m_Page;
            m_Redraw = true;
        }
        break;
    default: break;
    }
}

void CUCodeDebugScreenFile::V_Command(char* line)
{
    std::uint32_t item;
    // item is set only on success and is not compared with the file count.
    if (CUCodeDebugScreenFileGroup::ParseGoto(line, item)) {
        m_Current = item;
        m_Redraw = true;
    }
}
