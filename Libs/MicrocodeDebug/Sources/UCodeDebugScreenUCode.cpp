/*
 * Shows microcode profilers, monitors, PC command timings, system variables and temperatures as
 * nine categories of one text screen. A debug block carries one kind of data, a few records at a
 * time, so V_Refresh first lets FetchDatas merge the current block into the member tables, then
 * draws the chosen category, mostly from those tables. The tables therefore fill up over several
 * refreshes and keep their last figures, whichever category is on view. The layout methods draw
 * titles and labels on a full frame and otherwise rewrite the changing values. V_Key moves the
 * category and its position, requests a full frame through m_Redraw, and sends reset and toggle
 * requests.
 */
#include "UCodeDebugScreenUCode.h"

#include "UCodeDebugStatRows.h"

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
// Byte offset of the first record, shared by every kind of block. The bytes before it hold the
// kind word and summary figures: the last word LayoutProfiling reads from there starts at 85 and
// so ends right before 89.
constexpr unsigned RecordsAt = 89;
// The highest position of each category.
constexpr unsigned LastItem[CUCodeDebugScreenUCode::Categories] = {42, 42, 31, 31, 255, 255, 255, 28, 11};
const char* const TriggerNames[5] = {"=null ", "!null ", "change", "<lmin ", ">lmax "};

struct CommandName {
    unsigned Id;
    const char* Name;
};
// The order of the entries does not matter, but each Id is used unchecked as an index into
// S_mpPCCommandsDesc_c, so a new one must stay below Commands. The highest here is 0xF8. If an Id
// were listed twice, the later name would win.
constexpr CommandName CommandNames[] = {
    {0x01, "SYSTEM_GET_VERSION"}, {0x04, "SYSTEM_GET_NB_MAX_CLIPS"}, {0x06, "SYSTEM_DATA_TRANSFER"},
    {0x07, "SYSTEM_CHECK_FILE_PRESENCE"}, {0x08, "SYSTEM_GROUP_FILES"}, {0x0A, "SYSTEM_PC_HBUF_TRF"},
    {0x0D, "ACODEC_SET_HEADROOM"}, {0x12, "PHYSICAL_CONFIGURE_AUDIO_CHANNEL"}, {0x17, "SYSTEM_STOP"},
    {0x18, "SYSTEM_CLEAR_TRAINS"}, {0x19, "PHYSICAL_PLAYER_CONFIGURE_TIMECODE"},
    {0x1A, "PHYSICAL_PLAYER_SET_REGEN_TIMECODE"}, {0x1B, "PHYSICAL_PLAYER_SLOMO_SET_FRAME_MODE"},
    {0x1D, "ACODEC_SET_LIPSYNC"}, {0x1E, "PHYSICAL_SET_FRAME_SYNCHRONIZER"}, {0x20, "CHANNEL_MANAGER_RECORD_FROM"},
    {0x22, "RECORDER_EDIT_REC_MODE"}, {0x23, "RECORDER_SET_PHASE"}, {0x24, "RECORDER_SET_LASTCODE"},
    {0x27, "RECORDER_SET_HD_FILTER"}, {0x28, "PLAYER_STOP"}, {0x29, "PLAYER_SET_PRIORITY"},
    {0x2A, "CHANNEL_MANAGER_PLAY_TO_DSP_ONAIR"}, {0x2B, "CHANNEL_MANAGER_PLAY_TO_DSP_CACHE"}, {0x2C, "PLAYER_MUTE"},
    {0x2D, "PLAYER_JUMP_SYNC"}, {0x2E, "CHANNEL_MANAGER_PLAY_TO_PHYSICAL"}, {0x2F, "CHANNEL_MANAGER_PLAY_TO_DSP"},
    {0x30, "CHANNEL_MANAGER_PLAY_TO"}, {0x31, "PLAYER_AUDIO_ONLY"}, {0x32, "PLAYER_SET_IMAGE_MODE"},
    {0x33, "PLAYER_SPEED"}, {0x34, "PLAYER_LIVE"}, {0x35, "PLAYER_JUMP"}, {0x36, "PLAYER_SET_LIMIT"},
    {0x37, "PLAYER_STEP"}, {0x38, "PLAYER_SHUTDOWN"}, {0x39, "PLAYER_SET_CUE_STOP"}, {0x3A, "PLAYER_RESCALE_AUDIO"},
    {0x3B, "PLAYER_SET_REGEN_TIMECODE"}, {0x3C, "PLAYER_DEFINE_NEXT_SEQUENCE"}, {0x3D, "PLAYER_SET_PHASE"},
    {0x3E, "PLAYER_SET_INTERPOLATOR"}, {0x3F, "PLAYER_DEFINE_PREVIOUS_SEQUENCE"}, {0x40, "PLAYER_SET_E2E"},
    {0x41, "PLAYER_SET_DOWNCONVERTER_OSD"}, {0x42, "SYSTEM_SAVE_DATA"}, {0x43, "RAID_READ_MAPDISK"},
    {0x44, "CHANNEL_MANAGER_CLOSE_DSP"}, {0x45, "RECORDER_CONFIGURE_TIMECODE"}, {0x46, "PLAYER_CONFIGURE_TIMECODE"},
    {0x47, "RECORDER_CONFIGURE_SMPTE334M"}, {0x48, "PLAYER_CONFIGURE_SMPTE334M"},
    {0x49, "RECORDER_SET_LOW_LATENCY_MODE"}, {0x4A, "PLAYER_SWITCH_TO_INTERNAL_REC_PLAY"},
    {0x4D, "VCODEC_SERVICE_SPI"}, {0x51, "SYSTEM_INIT"}, {0x52, "SYSTEM_SHUTDOWN"},
    {0x53, "RAID_READ_CONFIGURATION_FILE"}, {0x54, "RAID_FORMAT"}, {0x55, "SYSTEM_SET_VIDEO_STANDARD"},
    {0x56, "VCODEC_SETUP"}, {0x57, "VCODECS_START"}, {0x58, "VCODEC_LOCATE"}, {0x59, "VCODEC_GET_CODEC_IDS"},
    {0x5F, "VCODEC_GET_MODULE_INFO"}, {0x60, "SDTI_SET_MACHINE_NUMBER"}, {0x64, "SDTI_SET_IN_NETWORK"},
    {0x66, "SDTI_SEND_KILL"}, {0x67, "VCODEC_NAND_OPERATION"}, {0x6A, "GBE_READ_WRITE"},
    {0x8F, "RAID_LOG_DOWNLOAD"}, {0x90, "HARDWARE_I2C_SERVICES"}, {0xA5, "ACODEC_GET_PARAMS"},
    {0xAA, "DSP_GET_VERSION"}, {0xAF, "RAID_RESET"}, {0xB0, "RAID_GET_VERSION"}, {0xB1, "SYSTEM_SET_HD_MODE"},
    {0xB3, "PHYSICAL_ENABLE_OSD"}, {0xB4, "VCODEC_SET_EDGE_ENHANCER"}, {0xB5, "PHYSICAL_SET_DOWNCONVERTERS_PHASE"},
    {0xB6, "RECORDER_SELECT_INPUT"}, {0xB8, "RECORDER_VIDEO_ASPECT_RATIO"}, {0xB9, "VCODEC_GET_LAST_CMD_STATUS"},
    {0xC2, "RAID_RESTART_INFO_DOWNLOAD"}, {0xC3, "RAID_SIMULATE_TRAY_BUILDING"}, {0xC4, "RAID_BUILD_TRAYS"},
    {0xEE, "VCODEC_GET_VERSION"}, {0xF2, "DEBUG_READ_MEMORY"}, {0xF3, "DEBUG_WRITE_MEMORY"},
    {0xF4, "RAID_TEST_DPRAM"}, {0xF7, "RAID_FIRMWARE_FLASH"}, {0xF8, "DSG_WAKEUP"},
};

// Turns the sparse list above into a table indexed directly by command number, so that CommandRows
// can look a name up without searching.
struct CommandTable {
    CommandTable()
    {
        // The default has to go in before the names. It also replaces the null pointers the array
        // starts with, so a command number without a name still prints as text.
        for (auto& n : CUCodeDebugScreenUCode::S_mpPCCommandsDesc_c)
            n = "NONE";
        for (const auto& c : CommandNames)
            CUCodeDebugScreenUCode::S_mpPCCommandsDesc_c[c.Id] = c.Name;
    }
};
} // namespace

// Holds null pointers until the first screen object is constructed, because the CommandTable in
// the constructor fills it.
const char* CUCodeDebugScreenUCode::S_mpPCCommandsDesc_c[Commands] = {};

// The position in this list is the item number found in the profiling records, so inserting or
// reordering a name relabels the figures after it. LayoutVCNTMonitors takes its row labels from
// here too.
const char* const CUCodeDebugScreenUCode::S_mpProfilingItemsDesc_c[ProfilingItems] = {
    "RT IN point", "RT_c ADSP Sync", "RT_c PC Cmd stats", "RT_c NET Ref grab", "RT_c HAL tick", "RT_c VCodecs tick",
    "RT_c VCodecs wait", "RT_c VCodecs grab", "RT_c VCodecs monitor", "RT_c AddGen open", "RT_c MovGen open",
    "RT_c Recorders", "RT_c AddGen close", "RT_c MovGen close", "RT_c All", "RT VCodecs grab", "RT Broadcast PTP",
    "RT Recorders", "RT Players setpoint", "RT Writers", "RT Play./Rec./Ph./DSP", "RT AEdit", "RT ADSP", "RT ACodec",
    "RT VCodecs update", "RT Report status 2", "RT SDTI", "RT Readers", "RT Monitoring", "RT Syslog",
    "RT Debug Infos", "RT All", "SW Priority", "SW SDTI", "SW Writers", "SW Readers", "SW Block Writers",
    "SW Rec/Play", "SW Data TFR Scheduler", "SW Caches", "SW ACodec", "SW Monitoring", "SW All"};

// Indexed by the variable number in the records. The temperature rows also find their names here,
// through the number stored in the variable they point to.
const char* const CUCodeDebugScreenUCode::S_mpSysMonVarsDesc_c[SysMonVars] = {
    "EXCEPTION",     "RT_PROCESS_IN",    "FEEDBACK_TO_PC",  "VCODECS_DRIVE",  "IRQ_LOST",      "WRITERS_STRESS",
    "RECORD_ERROR",  "FREEZE_LOCAL",     "FREEZE_REMOTE",   "PARITY_VIOLATION", "SYS_BACKUP_TIME", "KJX_BOARD_TEMP",
    "KJX_CPU_TEMP",  "KJX_MEMORY_TEMP",  "VCODEC_0_TEMP",   "VCODEC_1_TEMP",  "VCODEC_2_TEMP", "VCODEC_3_TEMP",
    "VCODEC_4_TEMP", "VCODEC_5_TEMP",    "VCODEC_6_TEMP",   "VCODEC_7_TEMP",  "STORAGE_TEMP",  "",
    "",              "",                 "",                "",               ""};

CUCodeDebugScreenUCode::CUCodeDebugScreenUCode() : CUCodeDebugScreen(37)
{
    // A function-local static is built once, on the first construction; later screens reuse the
    // names already filled in.
    static const CommandTable names;
    (void)names;
    LinkTemperaturesToSysMonVars();
}

// The sensors are pointers into m_Vars, not copies, so whatever FetchSysMonVars stores there shows
// up in LayoutTemperatures with no further step. They refer to this object's own array and depend
// on it staying in place.
void CUCodeDebugScreenUCode::LinkTemperaturesToSysMonVars()
{
    for (unsigned i = 0; i < 11; ++i)
        m_Temperatures[i] = &m_Vars[15 + i];
    m_Temperatures[11] = &m_Vars[27];
}

// Merges up to seven 28-byte records into m_Profilers; record 2, for instance, starts at 89 + 56 =
// 145. Items absent from this block keep their earlier figures, and 43 items of one type need at
// least seven blocks to be refreshed once.
void CUCodeDebugScreenUCode::FetchProfiling()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned r = 0; r < 7; ++r) {
        const unsigned b = RecordsAt + 28 * r;
        const std::uint32_t type = in.U32(b), item = in.U32(b + 4);
        // Type and item become array indexes below, so a record with either one out of range is
        // skipped, while the records after it are still read.
        if (type > 1 || item >= ProfilingItems)
            continue;
        Stat& s = m_Profilers[type][item];
        s.Index = item;
        // The record order is min, max, mean, whereas the rows on screen show min, mean, max. The
        // word at b + 8 is not read.
        s.Min = in.U32(b + 12);
        s.Max = in.U32(b + 16);
        s.Mean = in.U32(b + 20);
        s.Hits = in.U32(b + 24);
    }
}

// Serves five kinds of block that share a 20-byte record of index, min, max, mean and hits. The
// caller passes the table with its own entry count, and that count is the bound that keeps an
// index from the block inside the table.
void CUCodeDebugScreenUCode::FetchStats(Stat* table, unsigned count)
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned r = 0; r < 7; ++r) {
        const unsigned b = RecordsAt + 20 * r;
        const std::uint32_t index = in.U32(b);
        if (index >= count)
            continue;
        Stat& s = table[index];
        s.Index = index;
        s.Min = in.U32(b + 4);
        s.Max = in.U32(b + 8);
        s.Mean = in.U32(b + 12);
        s.Hits = in.U32(b + 16);
    }
}

// These three records have no index word: their place in the block decides their meaning. The
// layouts show 0 as the call time, 1 as the commands received per VTick and 2 as the process time
// per VTick, and each such block overwrites all three.
void CUCodeDebugScreenUCode::FetchPCCommandsGlobalStats()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned r = 0; r < 3; ++r) {
        const unsigned b = RecordsAt + 16 * r;
        m_Globals[r].Min = in.U32(b);
        m_Globals[r].Max = in.U32(b + 4);
        m_Globals[r].Mean = in.U32(b + 8);
        m_Globals[r].Hits = in.U32(b + 12);
    }
}

// A record is 44 bytes: six words, then five trigger counters at b + 24 to b + 40. Limits and
// trigger mask arrive together with the value, so a single record brings the whole row up to date.
void CUCodeDebugScreenUCode::FetchSysMonVars()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned r = 0; r < 7; ++r) {
        const unsigned b = RecordsAt + 44 * r;
        const std::uint32_t number = in.U32(b);
        if (number >= SysMonVars)
            continue;
        SysMonVar& v = m_Vars[number];
        v.Number = number;
        v.Value = in.U32(b + 4);
        v.MinLimit = in.U32(b + 8);
        v.MaxLimit = in.U32(b + 12);
        v.TriggerMask = in.U32(b + 16);
        v.Spare = in.U32(b + 20);
        for (unsigned t = 0; t < 5; ++t)
            v.TriggerHits[t] = in.U32(b + 24 + 4 * t);
    }
}

// The first word of the block gives its kind, which is not the category number: kind 0 feeds
// categories 0 and 1, kind 6 feeds 4, 5 and 6, and kind 7 feeds 7 and 8. An unknown kind leaves
// the tables untouched.
void CUCodeDebugScreenUCode::FetchDatas()
{
    switch (DebugIn().U32(0)) {
    case 0: FetchProfiling(); break;
    case 1: FetchStats(m_Monitors, Monitors); break;
    case 2: FetchStats(m_MonitorsDelta, Monitors); break;
    case 3: FetchStats(m_CallTimes, Commands); break;
    case 4: FetchStats(m_ProcessTimes, Commands); break;
    case 5: FetchStats(m_ExecTimes, Commands); break;
    case 6: FetchPCCommandsGlobalStats(); break;
    case 7: FetchSysMonVars(); break;
    default: break;
    }
}

// Puts the normal colour back afterwards, because the layouts go on printing without setting it
// again.
void CUCodeDebugScreenUCode::Footer(const char* text)
{
    SetColor(15, 0);
    PrintAt(25, 1, "%s", text);
    SetColor(7, 0);
}

// Type 0 shows absolute times and type 1 execution times, matching the first index of m_Profilers.
// A label with its space fills columns 1 to 26, so an ordinary refresh can rewrite the figures
// from column 27 and leave the labels alone.
void CUCodeDebugScreenUCode::LayoutProfiling(bool full, unsigned type)
{
    const unsigned first = First();
    SetColor(7, 0);
    if (full) {
        PrintAt(2, 1, "uCode Profilers (%s) (unit: micro Seconds)", type == 1 ? "exectime" : "absolute");
        PrintAt(7, 1, "                 profiler min      mean     max      hits");
        for (unsigned item = first; item < first + PageSize && item < ProfilingItems; ++item)
            PrintAt(8 + item - first, 1, "%25.25s 00000000 00000000 00000000 00000000", S_mpProfilingItemsDesc_c[item]);
        Footer("c/C: Category - PG UP/DOWN: Page - r: reset");
    }
    const CDebugBlockReader in = DebugIn();
    // Ratios arrive as whole hundredths, so 1234 is shown as 12.34. The left-aligned, padded
    // fields wipe leftover digits when a number gets shorter.
    PrintAt(4, 1, "Global : RT %-10d - SW %-10d - Ratio %5.2f", in.S32(53), in.S32(61), in.S32(69) / 100.0);
    PrintAt(5, 1, "Period : RT %-10d - SW %-10d - Ratio %5.2f - %5.2f / %5.2f / %5.2f", in.S32(57), in.S32(65),
            in.S32(73) / 100.0, in.S32(77) / 100.0, in.S32(81) / 100.0, in.S32(85) / 100.0);
    for (unsigned r = 0; r < PageSize; ++r) {
        const unsigned item = first + r;
        if (item >= ProfilingItems) {
            // Four 8-digit figures and three spaces make 35 columns, so this blanks exactly the
            // value area of a row past the last item.
            PrintAt(8 + r, 27, "%35s", "");
            continue;
        }
        const Stat& s = m_Profilers[type][item];
        PrintStatRow8(*this, 8 + r, 27, s.Min, s.Mean, s.Max, s.Hits);
    }
}

// Draws the plain or the delta table with the same code. Both categories keep their own position,
// so the highlighted monitor can differ between them.
void CUCodeDebugScreenUCode::LayoutVCNTMonitors(bool full, bool delta)
{
    const unsigned first = First();
    SetColor(7, 0);
    if (full) {
        // The longest time with interrupts disabled, and where it happened, is read on a full
        // frame only. The title therefore keeps the figures of the last redraw while the rows
        // below go on changing.
        const CDebugBlockReader in = DebugIn();
        char place[42];
        in.Text(12, 41, place, sizeof place);
        PrintAt(2, 1, delta ? "uCode VCNT Monitors Delta (Longest IRQ Disabled %d us in %s %d)"
                            : "uCode VCNT Monitors (Longest IRQ Disabled %d us in %s %d)",
                in.S32(4), place, in.S32(8));
        PrintAt(4, 1, "                  monitor min      mean     max      hits");
        for (unsigned m = first; m < first + PageSize && m < Monitors; ++m)
            PrintAt(5 + m - first, 1, "%25.25s 00000000 00000000 00000000 00000000", S_mpProfilingItemsDesc_c[m]);
        Footer("c/C: Category - PG UP/DOWN: Page - i/I: item - r: reset - t: toggle");
    }
    const Stat* table = delta ? m_MonitorsDelta : m_Monitors;
    // The unit switch multiplies the times at display time and leaves the stored values alone, so
    // it can be flipped back freely. A minimum of 10 is shown as 640, while the hit count stays as
    // it is.
    const std::uint32_t scale = m_Unit ? 64 : 1;
    for (unsigned r = 0; r < PageSize; ++r) {
        const unsigned m = first + r;
        if (m >= Monitors) {
            SetColor(7, 0);
            PrintAt(5 + r, 27, "%35s", "");
            continue;
        }
        if (m == m_Position[m_Category])
            SetColor(0, 7);
        else
            SetColor(7, 0);
        const Stat& s = table[m];
        PrintStatRow8(*this, 5 + r, 27, s.Min * scale, s.Mean * scale, s.Max * scale, s.Hits);
    }
    // The last row may have been the highlighted one, so the normal colours are restored for
    // whatever is printed next.
    SetColor(7, 0);
}

// The figures come from table, but the row colour comes from hitsFrom, which may be a different
// table. The row index has no bound check here, so the last page must end within the Commands
// entries of both.
void CUCodeDebugScreenUCode::CommandRows(const Stat* table, const Stat* hitsFrom)
{
    const unsigned first = First();
    for (unsigned r = 0; r < PageSize; ++r) {
        const unsigned c = first + r;
        const Stat& s = table[c];
        SetColor(hitsFrom[c].Hits != 0 ? 10 : 7, 0);
        // With no hits, min, mean and max are printed as zero, whatever the table holds for them.
        const bool measured = s.Hits != 0;
        // The number and the 35-character name take 39 columns, so the figures start at column 40,
        // in line with the global rows printed above them.
        PrintAt(9 + r, 1, "%02X %-35.35s %8.8d %8.8d %8.8d %8.8d", s.Index & 0xFF, S_mpPCCommandsDesc_c[c],
                measured ? static_cast<int>(s.Min) : 0, measured ? static_cast<int>(s.Mean) : 0,
                measured ? static_cast<int>(s.Max) : 0, static_cast<int>(s.Hits));
    }
    SetColor(7, 0);
}

// The table is passed twice because a command's own call count decides its colour here.
void CUCodeDebugScreenUCode::LayoutPCCommandsCallTimeStats(bool full)
{
    SetColor(7, 0);
    if (full) {
        PrintAt(2, 1, "uCode PC Commands call time statistics (unit: VCNT)");
        PrintAt(4, 1, "                                       min      mean     max      hits");
        PrintAt(5, 1, "%-70s", "Global statistics");
        PrintAt(8, 1, "ID Description                         min      mean     max      hits");
        for (unsigned r = 0; r < PageSize; ++r)
            PrintAt(9 + r, 1, "%02X %-35.35s %8.8d %8.8d %8.8d %8.8d", 0, "", 0, 0, 0, 0);
        Footer("c/C: Category - PG UP/DOWN: Page");
    }
    PrintStatRow8(*this, 5, 40, m_Globals[0].Min, m_Globals[0].Mean, m_Globals[0].Max, m_Globals[0].Hits);
    CommandRows(m_CallTimes, m_CallTimes);
}

// Both variants show the same two global rows; the title and the command table are what differ.
void CUCodeDebugScreenUCode::LayoutPCCommandsProcessTimeStats(bool full, bool exec)
{
    SetColor(7, 0);
    if (full) {
        PrintAt(2, 1, exec ? "uCode PC Commands exec process time statistics (us)    "
                           : "uCode PC Commands absolute process time statistics (us)");
        PrintAt(4, 1, "                                       min      mean     max      hits");
        PrintAt(5, 1, "%-70s", "Number of commands received per VTick");
        PrintAt(6, 1, "%-70s", "Global process time per VTick (uS)");
        PrintAt(8, 1, "ID Description                         min(uS)  mean(uS) max(uS)  hits");
        for (unsigned r = 0; r < PageSize; ++r)
            PrintAt(9 + r, 1, "%02X %-35.35s %8.8d %8.8d %8.8d %8.8d", 0, "", 0, 0, 0, 0);
        Footer("c/C: Category - PG UP/DOWN: Page - r: reset");
    }
    PrintStatRow8(*this, 5, 40, m_Globals[1].Min, m_Globals[1].Mean, m_Globals[1].Max, m_Globals[1].Hits);
    PrintStatRow8(*this, 6, 40, m_Globals[2].Min, m_Globals[2].Mean, m_Globals[2].Max, m_Globals[2].Hits);
    // Colour follows the absolute table in both variants. A command with process time hits but no
    // execution time hits thus appears in colour 10 with zero figures.
    CommandRows(exec ? m_ExecTimes : m_ProcessTimes, m_ProcessTimes);
}

// The left part lists a page of variables in 53 columns. The right part, from column 59, details
// the triggers of the selected variable alone.
void CUCodeDebugScreenUCode::LayoutSysMonVars(bool full)
{
    const unsigned first = First();
    SetColor(7, 0);
    if (full) {
        PrintAt(2, 1, "uCode System monitoring vars");
        PrintAt(4, 1, "ID  NAME             VALUE      LIMITS(MIN/MAX)           TRIGGERS");
        PrintAt(5, 1, "000 FREEZE           0000000000 0000000000/0000000000     COND   ENA HITS");
        const char* const rows[5] = {"=null  yes 0x00000000", "!null  yes 0x00000000", "change yes 0x00000000",
                                     "<lmin  yes 0x00000000", ">lmax  yes 0x00000000"};
        // The 58 leading spaces blank the left part of rows 6 to 10, so these lines must be
        // printed before the variable rows below, which would otherwise be wiped.
        for (unsigned r = 0; r < 5; ++r)
            PrintAt(6 + r, 1, "%58s%s", "", rows[r]);
        for (unsigned v = first; v < first + PageSize && v < SysMonVars; ++v)
            PrintAt(5 + v - first, 1, "%3.3ld %16.16s ---------- ----------/----------", static_cast<long>(v), "");
        // Column 66 is where the yes/no field falls: 58 columns of padding and a 7-character
        // condition name come before it. Only the part after the condition names is replaced.
        for (unsigned r = 0; r < 5; ++r)
            PrintAt(6 + r, 66, "--- 0x--------");
        Footer("c/C: Category - PG UP/DOWN: Page - i/I: Item selection - r: reset");
    }
    // Index 7 is this category's own position, the one the 'i' and 'I' keys move while it is on
    // view.
    const unsigned selected = m_Position[7];
    for (unsigned r = 0; r < PageSize; ++r) {
        const unsigned v = first + r;
        if (v >= SysMonVars) {
            SetColor(7, 0);
            PrintAt(5 + r, 1, "%54s", "");
            continue;
        }
        const SysMonVar& s = m_Vars[v];
        SetColor(v == selected ? 0 : 7, v == selected ? 7 : 0);
        // The step through a signed 32-bit type keeps negative values right where long has 64
        // bits: 0xFFFFFFF6 is taken as -10 and not as 4294967286.
        PrintAt(5 + r, 1, "%3.3ld %16.16s %10.10ld %10.10ld/%10.10ld", static_cast<long>(s.Number),
                S_mpSysMonVarsDesc_c[s.Number < SysMonVars ? s.Number : 0], static_cast<long>(static_cast<std::int32_t>(s.Value)),
                static_cast<long>(static_cast<std::int32_t>(s.MinLimit)),
                static_cast<long>(static_cast<std::int32_t>(s.MaxLimit)));
    }
    SetColor(7, 0);
    const SysMonVar& sel = m_Vars[selected < SysMonVars ? selected : 0];
    // Bit t of the mask enables the condition on row 6 + t. A mask of 0x12 has bits 1 and 4 set,
    // so "!null" and ">lmax" read yes and the other three read no.
    for (unsigned t = 0; t < 5; ++t)
        PrintAt(6 + t, 66, "%s 0x%8.8x", (sel.TriggerMask >> t) & 1 ? "yes" : "no ", sel.TriggerHits[t]);
    (void)TriggerNames;
}

// Rows always start at sensor 0, without First(), so the list does not scroll and the position
// just picks the highlighted row.
void CUCodeDebugScreenUCode::LayoutTemperatures(bool full)
{
    SetColor(7, 0);
    if (full) {
        PrintAt(2, 1, "Temperatures monitoring");
        PrintAt(4, 1, "SENSOR           VALUE      LIMITS(MIN/MAX)");
        for (unsigned s = 0; s < Sensors; ++s)
            PrintAt(5 + s, 1, "---------------- ---------- ----------/----------");
        Footer("c/C: Category - PG UP/DOWN: Page - i/I: Item selection - r: reset");
    }
    for (unsigned r = 0; r < PageSize; ++r) {
        if (r >= Sensors) {
            SetColor(7, 0);
            PrintAt(5 + r, 1, "%54s", "");
            continue;
        }
        // The name is looked up by the number stored in the linked variable, not by the row, so it
        // follows the links made in LinkTemperaturesToSysMonVars.
        const SysMonVar& v = *m_Temperatures[r];
        const bool selected = r == m_Position[8];
        SetColor(selected ? 0 : 7, selected ? 7 : 0);
        PrintAt(5 + r, 1, "%16.16s %10.10ld %10.10ld/%10.10ld", S_mpSysMonVarsDesc_c[v.Number < SysMonVars ? v.Number : 0],
                static_cast<long>(static_cast<std::int32_t>(v.Value)),
                static_cast<long>(static_cast<std::int32_t>(v.MinLimit)),
                static_cast<long>(static_cast<std::int32_t>(v.MaxLimit)));
    }
    SetColor(7, 0);
}

// A full frame is drawn when the caller asks for one or when a key has changed something since the
// last refresh. The flag is cleared once the screen has been wiped, so one key press costs one
// redraw.
void CUCodeDebugScreenUCode::V_Refresh(int full)
{
    const bool frame = full || m_Redraw;
    if (frame) {
        ClearScreen();
        m_Redraw = false;
    }
    // Runs before the drawing so that records in the current block appear in this same refresh,
    // and runs whatever the category, so hidden tables stay up to date.
    FetchDatas();
    switch (m_Category) {
    case 0: LayoutProfiling(frame, 0); break;
    case 1: LayoutProfiling(frame, 1); break;
    case 2: LayoutVCNTMonitors(frame, false); break;
    case 3: LayoutVCNTMonitors(frame, true); break;
    case 4: LayoutPCCommandsCallTimeStats(frame); break;
    case 5: LayoutPCCommandsProcessTimeStats(frame, false); break;
    case 6: LayoutPCCommandsProcessTimeStats(frame, true); break;
    case 7: LayoutSysMonVars(frame); break;
    default: LayoutTemperatures(frame); break;
    }
}

// Keys that break out of the switch request a full frame, even if the position was already at its
// limit; those that return leave the frame as it is.
void CUCodeDebugScreenUCode::V_Key(unsigned key)
{
    unsigned& position = m_Position[m_Category];
    const bool selection = m_Category == 2 || m_Category == 3 || m_Category == 7 || m_Category == 8;
    switch (key) {
    case 'C': m_Category = (m_Category + 1) % Categories; break;
    // Adding Categories first keeps the unsigned value from going below zero. From category 0 this
    // gives (0 + 9 - 1) % 9 = 8, whereas a bare 0 - 1 would wrap round to 4294967295 and give 3.
    case 'c': m_Category = (m_Category + Categories - 1) % Categories; break;
    case 'I':
        if (selection && position < LastItem[m_Category])
            ++position;
        break;
    case 'i':
        if (selection && position > 0)
            --position;
        break;
    case KeyPgUp:
        // Without this test the unsigned position would wrap to a huge value on the first page. A
        // move keeps the row within the page.
        if (position >= PageSize)
            position -= PageSize;
        break;
    case KeyPgDn:
        // Moves only if the same row exists one page further on, so the position cannot pass the
        // highest item of the category.
        if (position + PageSize <= LastItem[m_Category])
            position += PageSize;
        break;
    // Sends the reset request but clears no local table, so the old figures stay on screen until
    // new records replace them.
    case 'r': PutOutWord(0, 1); break;
    case 't':
        // The request carries a monitor number, which the position supplies only in the two
        // monitor categories.
        if (m_Category != 2 && m_Category != 3)
            return;
        PutOutWord(0, 2);
        PutOutWord(1, position);
        break;
    // No full frame is needed, because the next refresh rewrites every monitor figure with the new
    // scale anyway.
    case 'u': m_Unit = !m_Unit; return;
    default: return;
    }
    // Labels are drawn on full frames only, so a new page or category needs one for its labels to
    // match the figures.
    m_Redraw = true;
}
