/*
 * Shows the board's operating system: its tasks, the registers and stack of an exception, and the
 * call stack worked out from them. Each refresh copies the header and up to three task records
 * from the debug block, then the exception data from a separate area, and finally draws the view
 * chosen by m_View. The task list arrives over several refreshes, paced by a synchro byte that is
 * sent back, and is sorted when its end mark comes. Keys change the view, page or columns and ask
 * for a redraw, post small commands to the board, or dump the stack to a file through the console
 * screen.
 */
#include "UCodeDebugScreenOAL.h"

#include "UCodeDebugScreenConsole.h"
#include "UcodeMap.h"

#include <Core/System/Os/RootedPath.h>
#include <DataFormatter.h>
#include <ReplacedFile.h>
#include <NqzTimer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

CUCodeDebugScreenOAL* CUCodeDebugScreenOAL::S_mpInstance_O = nullptr;
// A synchro byte is 0 to 255, so -1 makes the first block count as new. The value is shared by all
// instances of the screen.
int CUCodeDebugScreenOAL::S_mLastSynchro = -1;

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276, KeyCtrlLeft = 0x210F, KeyCtrlRight = 0x2110;
// The stack bytes MCF547xStackWalk works with; the array given to it must hold at least this many.
constexpr unsigned StackSize = 996;
// The dump has no end mark to wait for: it is taken as finished after this many seconds without
// new text, or at the hard stop.
constexpr unsigned DumpSilenceSeconds = 3;
constexpr unsigned DumpHardStopSeconds = 30;

std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The 80 columns of a row at most, so a wide number cannot run into the next.
std::string Clip(const char* text) { return std::string(text).substr(0, 80); }
} // namespace

CUCodeDebugScreenOAL::CUCodeDebugScreenOAL(OS_RT_DEBUG_INFOS* infos) : CUCodeDebugScreen(0), m_pInfos(infos)
{
    S_mpInstance_O = this;
}

CUCodeDebugScreenOAL::~CUCodeDebugScreenOAL()
{
    // A newer screen may have registered itself since, and its registration must survive the end
    // of this one.
    if (S_mpInstance_O == this)
        S_mpInstance_O = nullptr;
}

void CUCodeDebugScreenOAL::FetchDatas()
{
    const CDebugBlockReader in = DebugIn();
    m_OsKind = in.U32(0);
    m_NoTasks = in.U32(4);
    m_DebugLevel = in.U32(8);
    m_Uptime = in.U32(12);
    m_Cpus = in.U32(17);
    for (unsigned i = 0; i < 4; ++i)
        m_Loads[i] = in.U32(21 + 4 * i);
    // The task records are read only when this word is zero. Otherwise the synchro byte is not
    // sent back either, and the tasks already collected stay.
    if (m_NoTasks == 0)
        FetchTasks();
    FetchRTInfos();
}

// Takes one block of the list, at most three records. A block whose synchro byte was already
// handled is skipped, so repeated refreshes do not process it twice.
void CUCodeDebugScreenOAL::FetchTasks()
{
    const CDebugBlockReader in = DebugIn();
    const std::uint8_t synchro = in.U8(16);
    if (static_cast<int>(synchro) != S_mLastSynchro) {
        bool complete = false;
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned off = 37 + RecordSize * k;
            const std::uint32_t index = in.U32(off);
            // The end mark closes the list. Until it is seen, DrawTasks goes on using the order of
            // the last complete list.
            if (index == 0xFFFFFFFFu) {
                complete = true;
                break;
            }
            // The index comes from the block and selects the slot in m_Tasks, so one outside the
            // table is passed over.
            if (index >= MaxTasks)
                continue;
            Task& t = m_Tasks[index];
            t.Index = index;
            t.Priority = in.S32(off + 4);
            t.Class = in.U32(off + 8);
            t.Value1 = in.U32(off + 12);
            t.Value2 = in.U32(off + 16);
            in.Text(off + 20, 16, t.Name, sizeof t.Name);
            t.State = in.S32(off + 37);
            for (unsigned i = 0; i < 5; ++i)
                t.Counters[i] = in.U32(off + 41 + 4 * i);
            for (unsigned i = 0; i < 4; ++i) {
                t.Total[i] = in.U32(off + 61 + 4 * i);
                t.Exec[i] = in.U32(off + 77 + 4 * i);
            }
            // Follows the last record taken, not the highest index seen, which lets the list
            // shrink. It relies on records coming in rising index order.
            m_TaskCount = index + 1;
        }
        S_mLastSynchro = synchro;
        if (complete)
            SortTasksByPriority();
    }
    // Sent back even when the block was not new, so the answer stays in place until the next block
    // comes.
    PutOutByte(4, synchro);
}

// Sorts positions and leaves m_Tasks where it is, since incoming records are stored by index.
void CUCodeDebugScreenOAL::SortTasksByPriority()
{
    m_Order.resize(m_TaskCount);
    for (unsigned i = 0; i < m_TaskCount; ++i)
        m_Order[i] = i;
    auto key = [this](unsigned i) {
        // Tasks with a class other than 0 get 200 more than the others: priority 5 in class 1
        // gives 305 and precedes priority 150 in class 0 with 250. The sum is 64-bit, so no 32-bit
        // priority can overflow it. Equal keys keep their index order.
        return static_cast<long long>(m_Tasks[i].Priority) + (m_Tasks[i].Class != 0 ? 300 : 100);
    };
    std::stable_sort(m_Order.begin(), m_Order.end(), [&](unsigned a, unsigned b) { return key(a) > key(b); });
}

// Clears the reason first, so that without an area no earlier text remains. The fields are then
// decoded from one local copy and not from memory that may change between reads.
void CUCodeDebugScreenOAL::FetchRTInfos()
{
    m_Reason[0] = '\0';
    if (m_pInfos == nullptr)
        return;
    // One copy of the area, read as the board writes it.
    std::uint8_t copy[sizeof(OS_RT_DEBUG_INFOS)];
    const volatile std::uint8_t* area = reinterpret_cast<const volatile std::uint8_t*>(m_pInfos);
    for (std::size_t i = 0; i < sizeof copy; ++i)
        copy[i] = area[i];
    const CDebugBlockReader infos(copy, sizeof copy);
    infos.Text(offsetof(OS_RT_DEBUG_INFOS, Reason), 255, m_Reason, sizeof m_Reason);
    m_ExceptionKind = infos.U32(offsetof(OS_RT_DEBUG_INFOS, Kind));
    // For another kind of exception the registers and stack are not taken, and the drawing methods
    // return early on the same test.
    if (m_ExceptionKind != 0)
        return;
    m_Vector = infos.U32(offsetof(OS_RT_DEBUG_INFOS, Vector));
    m_Format = infos.U32(offsetof(OS_RT_DEBUG_INFOS, Format));
    m_FaultStatus = infos.U32(offsetof(OS_RT_DEBUG_INFOS, FaultStatus));
    m_NextPc = infos.U32(offsetof(OS_RT_DEBUG_INFOS, NextPc));
    m_StackAddress = infos.U32(offsetof(OS_RT_DEBUG_INFOS, StackAddress));
    // The stack stays as raw bytes; the walk decodes its big-endian words itself.
    std::memcpy(m_Stack, copy + offsetof(OS_RT_DEBUG_INFOS, Stack), sizeof m_Stack);
}

// Returns the next PC, then the word at stack offset 12 as a second candidate, then the return
// addresses found by following saved frame pointers. The first two are always present, even when
// no chain is found, and DrawCallStack relies on that order.
std::vector<std::uint32_t> CUCodeDebugScreenOAL::MCF547xStackWalk(std::uint32_t nextPc, const std::uint8_t* stack,
                                                                  std::uint32_t stackAddress)
{
    std::vector<std::uint32_t> entries{nextPc, Be32(stack + 12)};
    // Looks for the start of the chain: the first pair of words where one could point into the
    // stack and the next could be a code address. The search ends with that pair, wherever its
    // chain leads.
    for (unsigned i = 8; i + 8 <= StackSize; i += 4) {
        const std::uint32_t fp = Be32(stack + i);
        const std::uint32_t ra = Be32(stack + i + 4);
        if (fp <= stackAddress || fp - stackAddress > StackSize || ra < 0x80000401u || ra > 0x80100000u)
            continue;
        entries.push_back(ra);
        // The chain: a (saved frame pointer, return address) pair is used
        // only when both words lie inside the stack contents.
        std::uint32_t frame = fp;
        // With the stack at 0x1000, a frame of 0x1010 means offset 16: the next frame pointer is
        // at 16 and its return address at 20. The limit on entries also ends a chain that points
        // back to itself.
        while (entries.size() < MaxStackEntries && frame > stackAddress && frame - stackAddress + 8 <= StackSize) {
            const std::uint32_t offset = frame - stackAddress;
            frame = Be32(stack + offset);
            entries.push_back(Be32(stack + offset + 4));
        }
        break;
    }
    return entries;
}

bool CUCodeDebugScreenOAL::MCF547xFuncsResolve(const std::vector<std::uint32_t>& entries,
                                               std::vector<std::string>& names)
{
    // The pointer from c_str() is used within the same expression as the path it comes from;
    // keeping it for a later statement could leave it dangling.
    return CUcodeMap::Resolve(Jvx::Os::RootedPath(MapPath).c_str(), entries, names);
}

bool CUCodeDebugScreenOAL::GetKj3StackLocation(const char* path, std::uint32_t& address, std::uint32_t& size)
{
    return CUcodeMap::FindSymbol(path, TasksSymbol, address, size);
}

// Looks up the stack's address and size in the map, posts a memory read command to the console
// screen and writes the console's output to the file as it comes. It runs inside V_Key and does
// not return before the silence or the hard stop, so this screen is not refreshed meanwhile. It
// needs OS kind 0 and an existing console screen.
void CUCodeDebugScreenOAL::DumpKj3StackToFile()
{
    CUCodeDebugScreenConsole* console = CUCodeDebugScreenConsole::S_GetInstance();
    if (m_OsKind != 0 || console == nullptr)
        return;
    std::uint32_t address = 0, size = 0;
    if (!GetKj3StackLocation(Jvx::Os::RootedPath(DumpMapPath).c_str(), address, size))
        return;
    // The dump it replaces is freed by the releasing thread, not here.
    QrvPlatform::ReplacedFile::Options options;
    options.mode = 0666; // under the umask
    options.temporarySuffix = ".tmp";
    QrvPlatform::ReplacedFile file(Jvx::Os::RootedPath(DumpPath), options);
    if (!file.IsOpen())
        return;
    char command[64];
    std::snprintf(command, sizeof command, "mrr -a0x%08X -s%d", address, static_cast<int>(size));
    // The length includes the terminating zero.
    console->PostToUCode(command, static_cast<unsigned>(std::strlen(command)) + 1);
    // An estimate for the progress line only; it does not end the loop. It counts 76 characters
    // per 16 bytes plus 240: 4096 bytes give 255 * 76 + 240 = 19620.
    const long long expected = ((static_cast<long long>(size) - 1) / 16) * 76 + 240;
    long long written = 0;
    const unsigned long long start = GL_NqzTimer_O.GetCurrentTick();
    unsigned long long lastNew = start;
    const unsigned long long silence = GL_NqzTimer_O.TimeToTick(DumpSilenceSeconds, 1);
    const unsigned long long hardStop = GL_NqzTimer_O.TimeToTick(DumpHardStopSeconds, 1);
    for (;;) {
        console->FetchData();
        const std::string text = console->TakeHistory();
        if (!text.empty()) {
            file.Write(text.data(), text.size()); // a failure: the dump is not kept
            written += static_cast<long long>(text.size());
            lastNew = GL_NqzTimer_O.GetCurrentTick();
        }
        PrintAt(23, 1, "Extracting Kj3 callstack %lld/%lld (%lld %%)", written, expected,
                expected > 0 ? written * 100 / expected : 0);
        // lastNew begins at the start time, so with no output at all the loop ends after the
        // silence period. A console that never falls quiet is cut off by the hard stop.
        if (GL_NqzTimer_O.IsTimeElapsed(lastNew, silence) || GL_NqzTimer_O.IsTimeElapsed(start, hardStop))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    file.Commit();
}

// A negative state carries a character in its low byte: 0x80000053 gives " S ". That text is in
// the caller's buffer, which must therefore outlive the returned pointer. 0 to 5 select a fixed
// name, and anything above gives "Invalid".
const char* CUCodeDebugScreenOAL::StateText(std::int32_t state, char (&buffer)[4])
{
    static const char* const texts[] = {"READY", "DELAYED", "PENDING", "SUSPENDED", "FREE", "UNKNOWN"};
    if (state < 0) {
        buffer[0] = ' ';
        buffer[1] = static_cast<char>(state & 0xFF);
        buffer[2] = ' ';
        buffer[3] = '\0';
        return buffer;
    }
    return state <= 5 ? texts[state] : "Invalid";
}

// Drawn only after the screen is cleared. The drawing methods then write over the "xx" and zero
// placeholders, so a column moved here must be moved there too.
void CUCodeDebugScreenOAL::DrawLabels()
{
    SetColor(15, 0);
    if (m_View == 0) {
        PrintAt(3, 1, "OS Tasks (Debug level: xx) - Uptime (Secs): ");
        const char* header;
        if (m_OsKind != 1)
            header = "## PRIO NAME             STATE      SCHED IN     SCHED OUT    USAGE";
        else if (m_ColumnSet == 0)
            header = "## PRIO      NAME            STATE  Volunt.CS   Involunt.CS USAGE Maj PF  Min PF";
        else if (m_ColumnSet == 1)
            header = "## PRIO      NAME     Exec time: Min        Mean        Max      Last (Total us)";
        else
            header = "## PRIO      NAME     Exec time: Min        Mean        Max      Last (Exec us) ";
        PrintAt(5, 1, "%s", header);
        return;
    }
    if (m_ExceptionKind != 0)
        return;
    PrintAt(3, 1, "OS Exception details:  Vector     Format      FaultStatus   NextPC");
    PrintAt(4, 1, "                       0x00000000 0x00000000  0x00000000    0x00000000");
    if (m_View == 1) {
        PrintAt(6, 1, "Stack contents");
    } else {
        PrintAt(6, 1, "Next PC (Suspected faulty accesses):");
        PrintAt(9, 1, "Call stack");
    }
}

void CUCodeDebugScreenOAL::DrawTasks()
{
    SetColor(7, 0);
    PrintAt(3, 24, "%2.2ld", static_cast<long>(m_DebugLevel));
    PrintAt(3, 45, "%10.10ld", static_cast<long>(m_Uptime));
    char row[512];
    for (unsigned r = 0; r < 16; ++r) {
        const unsigned position = m_FirstRow + r;
        if (position >= m_Order.size()) {
            // The screen is not cleared between refreshes, so a row past the end of the list must
            // be blanked to remove a task shown there before.
            PrintAt(6 + r, 1, "%80s", "");
            continue;
        }
        const Task& t = m_Tasks[m_Order[position]];
        char state[4];
        const char* stateText = StateText(t.State, state);
        if (m_OsKind != 1) {
            std::snprintf(row, sizeof row, "%2.2ld %3.3ld  %16.16s %10.10s %12.12ld %12.12ld %3.3d%%",
                          static_cast<long>(t.Index), static_cast<long>(t.Priority), t.Name, stateText,
                          static_cast<long>(t.Counters[0]), static_cast<long>(t.Counters[1]),
                          static_cast<int>(t.Counters[2]));
        } else if (m_ColumnSet == 0) {
            // This layout cuts the state to three characters, so "READY" shows as "REA". The first
            // column is the place in the sorted list, where the layout above shows the task's own
            // index.
            std::snprintf(row, sizeof row,
                          "%2.2ld %3.3ld %1.1ld %1.1ld %1X %16.16s %3.3s  %12.12ld %12.12ld %3.3d%%  %6.6ld %6.6ld",
                          static_cast<long>(position + 1), static_cast<long>(t.Priority), static_cast<long>(t.Class),
                          static_cast<long>(t.Value1), t.Value2, t.Name, stateText, static_cast<long>(t.Counters[0]),
                          static_cast<long>(t.Counters[1]), static_cast<int>(t.Counters[2]),
                          static_cast<long>(t.Counters[3]), static_cast<long>(t.Counters[4]));
        } else {
            const std::uint32_t* times = m_ColumnSet == 1 ? t.Total : t.Exec;
            // Without a mean and a last time only the name part is shown, padded to 80 columns so
            // that figures from an earlier refresh disappear.
            if (times[2] == 0 && times[3] == 0) {
                char head[128];
                std::snprintf(head, sizeof head, "%2.2ld %3.3ld %1.1ld %1.1ld %1X %16.16s",
                              static_cast<long>(position + 1), static_cast<long>(t.Priority),
                              static_cast<long>(t.Class), static_cast<long>(t.Value1), t.Value2, t.Name);
                std::snprintf(row, sizeof row, "%-80s", head);
            } else {
                // The array holds maximum, minimum, mean and last, so it is printed in the order
                // 1, 2, 0, 3 to fit the headings.
                std::snprintf(row, sizeof row,
                              "%2.2ld %3.3ld %1.1ld %1.1ld %1X %16.16s %9.9ld %9.9ld %9.9ld %9.9ld            ",
                              static_cast<long>(position + 1), static_cast<long>(t.Priority),
                              static_cast<long>(t.Class), static_cast<long>(t.Value1), t.Value2, t.Name,
                              static_cast<long>(times[1]), static_cast<long>(times[2]), static_cast<long>(times[0]),
                              static_cast<long>(times[3]));
            }
        }
        PrintAt(6 + r, 1, "%s", Clip(row).c_str());
    }
    // Loads are in tenths of a percent: 153 prints as 15.3%. The block carries four of them, so a
    // larger CPU count is cut to 4.
    for (unsigned cpu = 1; cpu <= std::min<std::uint32_t>(m_Cpus, 4); ++cpu) {
        const std::uint32_t load = m_Loads[cpu - 1];
        PrintAt(24, (cpu - 1) * 15 + 1, "CPU %d: %d.%01d%%  ", static_cast<int>(cpu), static_cast<int>(load / 10),
                static_cast<int>(load % 10));
    }
}

void CUCodeDebugScreenOAL::DrawRegisters()
{
    SetColor(7, 0);
    PrintAt(4, 24, "0x%8.8x 0x%8.8x  0x%8.8x    0x%8.8x", m_Vector, m_Format, m_FaultStatus, m_NextPc);
}

void CUCodeDebugScreenOAL::DrawException()
{
    if (!ExceptionHasOccured()) {
        SetColor(15, 0);
        PrintAt(12, 34, "NO EXCEPTION");
        return;
    }
    if (m_ExceptionKind != 0)
        return;
    DrawRegisters();
    char dump[4096];
    DATA_FORMATTER_OPERATION op{};
    op.pData = m_Stack;
    // 256 bytes at 16 per line make the 16 lines drawn on rows 7 to 22. The base address makes the
    // dump show the board's addresses and not those of the local copy.
    op.Count_U32 = 256;
    op.pOutput = dump;
    op.OutputSize_U32 = sizeof dump;
    op.Kind_S32 = 0;
    op.PerLine_U32 = 16;
    op.Grid.Address_U8 = 1;
    op.Grid.Characters_U8 = 1;
    op.BaseAddress_U32 = m_StackAddress;
    if (CDataFormatter::S_Format(&op) == 0)
        return;
    const char* line = dump;
    // The formatted lines lie one after another, each ended by a zero; an empty one ends the list.
    for (unsigned i = 0; i < 16 && *line != '\0'; ++i) {
        PrintAt(7 + i, 1, "%.80s", line);
        line += std::strlen(line) + 1;
    }
}

void CUCodeDebugScreenOAL::DrawCallStack()
{
    if (!ExceptionHasOccured()) {
        SetColor(15, 0);
        PrintAt(12, 34, "NO EXCEPTION");
        return;
    }
    if (m_ExceptionKind != 0)
        return;
    DrawRegisters();
    // The walk and the names are kept after the first success, so later refreshes need not read
    // the map again. After a failure m_Decoded stays false and the next refresh tries again.
    if (!m_Decoded) {
        PrintAt(12, 30, "Decoding...please wait");
        m_Entries = MCF547xStackWalk(m_NextPc, m_Stack, m_StackAddress);
        if (!MCF547xFuncsResolve(m_Entries, m_Names)) {
            PrintAt(12, 30, "   Decoding failed    ");
            return;
        }
        PrintAt(12, 30, "%22s", "");
        m_Decoded = true;
    }
    auto entry = [this](unsigned row, std::size_t i) {
        // The names may be fewer than the entries; those without one show "unknown".
        if (i < m_Entries.size())
            PrintAt(row, 1, "%08X %-65.65s", m_Entries[i], i < m_Names.size() ? m_Names[i].c_str() : "unknown");
    };
    entry(7, 0);
    // The second candidate is just a word from the stack, so it is shown only when it looks like a
    // code address.
    if (m_Entries.size() > 1 && m_Entries[1] >= 0x80000400u && m_Entries[1] <= 0x800FFFFFu)
        entry(8, 1);
    // Entries 2 to 16 go on rows 10 to 24; any after those are not drawn.
    for (std::size_t i = 2; i <= 16 && i < m_Entries.size(); ++i)
        entry(static_cast<unsigned>(10 + i - 2), i);
}

void CUCodeDebugScreenOAL::V_Refresh(int full)
{
    // Comes before the labels, because they depend on the OS kind and the exception kind just
    // read.
    FetchDatas();
    if (full || m_Redraw) {
        SetColor(7, 0);
        ClearScreen();
        DrawLabels();
        m_Redraw = false;
    }
    // Drawn on each refresh in any view, as a redraw clears row 2 as well.
    if (ExceptionHasOccured()) {
        SetColor(15, 4);
        PrintAt(2, 1, "EXCEPTION! (%.255s)", m_Reason);
    }
    switch (m_View) {
    case 0: DrawTasks(); break;
    case 1: DrawException(); break;
    default: DrawCallStack(); break;
    }
}

// Handled keys end in a redraw; for any other key the method returns at once and the screen stays
// as it is.
void CUCodeDebugScreenOAL::V_Key(unsigned key)
{
    switch (key) {
    // The three commands 1, 2 and 3 are carried out by the board; this side only writes the word.
    case 'r': PutOutWord(0, 1); break;
    case '+': PutOutWord(0, 2); break;
    case '-': PutOutWord(0, 3); break;
    case 'C':
        m_View = (m_View + 1) % 3;
        m_FirstRow = 0;
        break;
    case 'c':
        // Adding 2 modulo 3 steps back without going below zero: view 0 leads to view 2.
        m_View = (m_View + 2) % 3;
        m_FirstRow = 0;
        break;
    case 'e': m_View = 1; break;
    case 'x':
        // The first press only opens the call stack with what was decoded before. Pressing again
        // in that view drops it, and the next refresh walks the stack and reads the map anew.
        if (m_View == 2)
            m_Decoded = false;
        m_View = 2;
        break;
    case 'd': DumpKj3StackToFile(); break;
    case KeyPgUp:
        if (m_FirstRow >= 16)
            m_FirstRow -= 16;
        break;
    case KeyPgDn:
        // The first row goes 0, 16, 32, 48, whatever the number of tasks; positions past the list
        // are drawn blank.
        if (m_FirstRow < 48)
            m_FirstRow += 16;
        break;
    case KeyCtrlLeft: m_ColumnSet = (m_ColumnSet + 2) % 3; break;
    case KeyCtrlRight: m_ColumnSet = (m_ColumnSet + 1) % 3; break;
    default: return;
    }
    m_Redraw = true;
}
