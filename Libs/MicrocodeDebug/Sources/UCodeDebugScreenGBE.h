#pragma once
// The gigabit side of the main board: the gigabit pages (screen ids 40 to
// 50, 52 and 53; page = 200 + screen id), drawn by the page renderer
// BrzPgGbe from the debug block and the gigabit area; and the profiling of
// the gigabit board's microcode tasks (screen id 39, data id 33).
#include "UCodeDebugScreen.h"

#include <cstdint>

class BrzPgGbe;

class CUCodeDebugScreenGBE : public CUCodeDebugScreen {
public:
    // `renderer` may be null (no gigabit pages on this run): the screen then
    // draws nothing, leaves the buffer out alone and drops its keys.
    CUCodeDebugScreenGBE(BrzPgGbe* renderer, void* area, UCODE_DEBUG_SCREEN_ID id);
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Page() const { return 200u + static_cast<unsigned>(Id()); }
    unsigned PendingKey() const { return m_PendingKey; }
    static void ResetLastSubPage() { S_LastSubPage_U8 = 0; }

private:
    std::uint8_t SubPage() const;

    BrzPgGbe* m_pRenderer;
    void* m_pArea;
    unsigned m_PendingKey = 0;
    static std::uint8_t S_LastSubPage_U8;
};

class CUCodeBzrxGbeDbg : public CUCodeDebugScreen {
public:
    static constexpr unsigned ServerItems = 15, SessionItems = 35, PerPage = 20;
    static const char* const S_pServerItems_c[ServerItems];
    static const char* const S_pSessionItems_c[SessionItems];

    struct Stat {
        std::uint64_t Min = 0, Max = 0, Mean = 0, Hits = 0;
    };

    CUCodeBzrxGbeDbg();
    void V_Refresh(int full) override;
    void V_Key(unsigned key) override;

    unsigned Part() const { return m_Part; }
    unsigned PageNumber() const { return m_Page; }
    unsigned Mode() const { return m_Mode; }
    const Stat& ServerAt(unsigned i) const { return m_Server[i]; }
    const Stat& SessionAt(unsigned i) const { return m_Session[i]; }

private:
    void Store();

    Stat m_Server[ServerItems] = {};
    Stat m_Session[SessionItems] = {};
    unsigned m_Part = 0;
    unsigned m_Page = 0;
    unsigned m_Mode = 0;
    bool m_Redraw = true;
};
