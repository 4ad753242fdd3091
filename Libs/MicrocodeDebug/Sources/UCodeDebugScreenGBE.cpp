/*
 * Draws the gigabit pages and the task profiling page, and turns operator keys into words of the
 * buffer out. The first screen leaves the drawing to a renderer: each refresh passes it a copy of
 * the debug block, then applies the waiting key, then writes the page state out, so a key acts
 * after the drawing of its own pass. The profiling screen decodes the block itself, gathering
 * records into two tables from which it prints one page at a time.
 */
#include "UCodeDebugScreenGBE.h"

#include "BrzPgGbe.h"
#include "UCodeDebugStatRows.h"

#include <cstring>

// Shared by all screens of this class, so the sub page last drawn by one is what the next is
// compared with.
std::uint8_t CUCodeDebugScreenGBE::S_LastSubPage_U8 = 0;

CUCodeDebugScreenGBE::CUCodeDebugScreenGBE(BrzPgGbe* renderer, void* area, UCODE_DEBUG_SCREEN_ID id)
    : CUCodeDebugScreen(id), m_pRenderer(renderer), m_pArea(area)
{
}

// The unsigned subtraction makes one test cover both ends: id 52 gives index 12, while id 39 wraps
// to a huge number and yields 0. The renderer is used without a null test, so callers must check
// it first.
std::uint8_t CUCodeDebugScreenGBE::SubPage() const
{
    const unsigned index = static_cast<unsigned>(Id()) - 40u;
    return index <= 15 ? m_pRenderer->mpSubPage_U8[index] : 0;
}

void CUCodeDebugScreenGBE::V_Refresh(int full)
{
    // Must stay ahead of SubPage(), which dereferences the renderer.
    if (m_pRenderer == nullptr)
        return;
    const unsigned page = Page();
    std::uint8_t sub = SubPage();
    // The renderer gets a copy of the block: whatever it does with it, the
    // next drawing of the same answer starts from the same bytes.
    std::uint8_t block[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    // With no block received, the renderer gets zeros rather than stale bytes.
    if (S_mpDebugInfosFromWZ_U8 != nullptr)
        std::memcpy(block, S_mpDebugInfosFromWZ_U8, sizeof block);
    // A changed sub page forces a full drawing even when the caller did not ask for one.
    m_pRenderer->ShowDbgPg(page, block, static_cast<BRZXGBECOMRAM*>(m_pArea),
                           (full || sub != S_LastSubPage_U8) ? 1 : 0);
    // Saved before the key is applied. If the key moves from sub page 0 to 1, this still holds 0,
    // so the next refresh sees the difference and draws in full.
    S_LastSubPage_U8 = sub;
    if (m_PendingKey != 0) {
        m_pRenderer->Key(page, m_PendingKey);
        // Read again because the key may have changed it; the buffer out then names the new sub
        // page, not the one just drawn.
        sub = SubPage();
        m_PendingKey = 0;
    }
    PutOutWord(0, page);
    PutOutWord(1, sub);
    PutOutWord(2, 0);
    PutOutWord(3, m_pRenderer->mId_U32);
    // A one-shot request waits in the buffer out until the next answered
    // poll posts it; a second drawing before that must not wipe it.
    if (m_pRenderer->mRequest_U8 != 0) {
        PutOutByte(16, m_pRenderer->mRequest_U8);
        // Cleared once copied, so a request is written to the buffer out a single time.
        m_pRenderer->mRequest_U8 = 0;
    }
    PutOutByte(17, m_pRenderer->mIndex_U8);
}

// Only the latest key is kept: a second one before the next refresh replaces the first.
void CUCodeDebugScreenGBE::V_Key(unsigned key)
{
    if (m_pRenderer != nullptr)
        m_PendingKey = key;
}

// ---------------------------------------------------------------------------

namespace {
constexpr unsigned KeyPgUp = 274, KeyPgDn = 276;
const char* const ModeNames[3] = {"NONE", "OS AWARE", "CLASSICAL"};
} // namespace

// The position in this table is the item number of a record, so the two blank names must stay to
// keep "Pre Restart" at 5.
const char* const CUCodeBzrxGbeDbg::S_pServerItems_c[ServerItems] = {
    "Scheduler Global         ", "PC command               ", "Set Tavrolix Param       ",
    "",                          "",                          "Pre Restart              ",
    "Post Restart             ", "PCI Read Write           ", "FTP Client               ",
    "Resync DB                ", "Db Service (PC->PPC)     ", "Db Service (PPC->UC)     ",
    "Session Scheduler        ", "Rpc                      ", "Watchdog                 "};

// Item numbers carry on from the server table: item 15 is entry 0 here and item 49 is entry 34.
const char* const CUCodeBzrxGbeDbg::S_pSessionItems_c[SessionItems] = {
    "Reset variable           ", "Clip Query               ", "Cleanup Resources        ",
    "Get Read    : Global     ", "Get Read    : Init       ", "Get Read    : First Init ",
    "Get Read    : Open Reader", "Get Read    : Seek State ", "Get Read    : Seek       ",
    "Get Read    : Set Prio   ", "Get Read    : Read State ", "Get Read    : Read       ",
    "Get Read    : PWE State  ", "Get Read    : Send PWE   ", "Put Reserve : Global     ",
    "Put Reserve : Init       ", "Put Reserve : First Init ", "Put Reserve : Open Writer",
    "Put Reserve : Clip Link  ", "Put Reserve : Set Prio   ", "Put Reserve : Alloc State",
    "Put Reserve : Allocate   ", "Put Reserve : PWE State  ", "Put Reserve : Send PWE   ",
    "Put Write   : Global     ", "Put Write   : Write State", "Put Write   : Write      ",
    "Put Write   : Wait       ", "Put Write   : PWE State  ", "Put Write   : Send PWE   ",
    "Put Write   : End Of Trf ", "Scheduler   : Global     ", "Scheduler   : Get Config ",
    "Scheduler   : RPC        ", "Scheduler   : Cmd Process"};

CUCodeBzrxGbeDbg::CUCodeBzrxGbeDbg() : CUCodeDebugScreen(39) {}

// Reads seven records of 36 bytes: the item number, then 64-bit minimum, maximum, mean and hits at
// offsets 4, 12, 20 and 28. Item 17, for example, lands in m_Session[2]. Items absent from this
// block keep their earlier values, so the tables fill up over several answers.
void CUCodeBzrxGbeDbg::Store()
{
    const CDebugBlockReader in = DebugIn();
    for (unsigned r = 0; r < 7; ++r) {
        const unsigned o = 36 * r;
        const std::uint32_t item = in.U32(o);
        Stat* s = item < ServerItems ? &m_Server[item]
                  : item < ServerItems + SessionItems ? &m_Session[item - ServerItems]
                                                      : nullptr;
        // Numbers from 50 up belong to neither table and are skipped.
        if (s == nullptr)
            continue;
        s->Hits = in.U64(o + 28);
        // Without hits the timings have no meaning, so they are stored as 0.
        const bool measured = s->Hits != 0;
        s->Min = measured ? in.U64(o + 4) : 0;
        s->Max = measured ? in.U64(o + 12) : 0;
        s->Mean = measured ? in.U64(o + 20) : 0;
    }
}

void CUCodeBzrxGbeDbg::V_Refresh(int full)
{
    // Done before the label pass can return, so that the block is taken in even on a refresh that
    // prints no values.
    Store();
    const unsigned count = m_Part == 0 ? ServerItems : SessionItems;
    const char* const* names = m_Part == 0 ? S_pServerItems_c : S_pSessionItems_c;
    const unsigned first = m_Page * PerPage;
    if (full || m_Redraw) {
        m_Redraw = false;
        ClearScreen();
        SetColor(3, 0);
        PrintAt(2, 1, "                 GBE Profiling of BRZX %-7.7s (Profiler : %s)", m_Part == 0 ? "SERVER" : "SESSION",
                m_Mode <= 2 ? ModeNames[m_Mode] : "UNKNOWN");
        PrintAt(4, 1, "                            Min (us)    Mean (us)    Max (us)        Hits");
        for (unsigned i = first; i < first + PerPage && i < count; ++i)
            PrintAt(5 + i - first, 1, "%25.25s  0000000000  0000000000  000000000000  000000000000", names[i]);
        // The label pass shows zeros only; the values follow at the next refresh.
        return;
    }
    SetColor(15, 0);
    const Stat* table = m_Part == 0 ? m_Server : m_Session;
    for (unsigned r = 0; r < PerPage; ++r) {
        const unsigned i = first + r;
        if (i >= count) {
            // Rows past the end of the table are blanked: session page 1 starts at item 20 and
            // uses 15 rows, leaving the last five empty.
            PrintAt(5 + r, 28, "%44s", "");
            continue;
        }
        PrintStatRow64(*this, 5 + r, 28, table[i].Min, table[i].Mean, table[i].Max, table[i].Hits);
    }
}

// Paging keys are handled here and return, so they never reach the buffer out. The others, 'o'
// included, fall through to the final write.
void CUCodeBzrxGbeDbg::V_Key(unsigned key)
{
    switch (key) {
    case KeyPgDn:
        if (m_Part == 0) {
            m_Part = 1;
            m_Page = 0;
            m_Redraw = true;
        }
        return;
    case KeyPgUp:
        if (m_Part == 1) {
            m_Part = 0;
            m_Page = 0;
            m_Redraw = true;
        }
        return;
    case '+':
        // Only the session part has a second page: 35 items at 20 a page make two, while the 15
        // server items fit on one.
        if (m_Part == 1 && m_Page == 0) {
            m_Page = 1;
            m_Redraw = true;
        }
        return;
    case '-':
        if (m_Page > 0) {
            --m_Page;
            m_Redraw = true;
        }
        return;
    case 'o':
        // Cycles 0, 1, 2 and back to 0, which keeps the mode within ModeNames.
        m_Mode = (m_Mode + 1) % 3;
        PutOutByte(4, static_cast<std::uint8_t>(m_Mode));
        m_Redraw = true;
        break;
    default: break;
    }
    PutOutWord(0, key);
}
