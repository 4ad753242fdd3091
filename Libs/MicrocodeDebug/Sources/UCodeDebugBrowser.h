#pragma once
// The microcode debug browser: registers every microcode screen in the debug
// menu, owns one screen object per row, polls the debug mailbox for the
// block the shown screen needs and passes display and key events to it.
#include "UCodeDebugScreen.h"
#include "UCodeDebugTypes.h"

#include <Debug.h>

#include <memory>
#include <vector>

class CNqzConsole;
class CCriticalSection;

class CUCodeDebugBrowser : public CDebug {
public:
    explicit CUCodeDebugBrowser(UCODE_DEBUG_BROWSER_INIT_PARAMS* params);
    // A browser over rows of the caller's instead of the process's table
    // (a test's row whose screen has no class).
    CUCodeDebugBrowser(UCODE_DEBUG_BROWSER_INIT_PARAMS* params, std::vector<UCODE_DEBUG_BROWSER_ITEM> items);
    ~CUCodeDebugBrowser() override;
    CUCodeDebugBrowser(const CUCodeDebugBrowser&) = delete;
    CUCodeDebugBrowser& operator=(const CUCodeDebugBrowser&) = delete;

    void v_debugScreen(bool full) override;
    void v_key(unsigned short key) override;
    void KeyboardEvent(unsigned short key);

    // One poll of the mailbox (the hub's background task, every 5 fields).
    void FetchDebugDatas(UCODE_DEBUG_INFOS* mailbox);
    void Display(int full);
    CUCodeDebugScreen* CreateInterpreter(UCODE_DEBUG_SCREEN_ID id);

    void RequestDebugDatas(UCODE_DEBUG_DATA_ID data, UCODE_DEBUG_SCREEN_ID screen);
    UCODE_DEBUG_DATA_ID RequestedDebugDatas();
    UCODE_DEBUG_DATA_ID CurrentDebugDatas();
    void DebugDatasRefreshed(UCODE_DEBUG_DATA_ID id);
    bool DebugDatasRefreshed();
    bool DebugCacheAquire();
    bool DebugCacheRelease();
    static bool ReadStable_32(const volatile void* address, unsigned* out);
    unsigned char* GetDebugBuffer() { return m_DebugIn; }
    unsigned char* GetDebugBufferOut() { return m_DebugOut; }
    const UCODE_DEBUG_BROWSER_INIT_PARAMS& InitParams() const { return m_Params; }
    UCODE_DEBUG_SCREEN_ID LastShownScreen() const { return m_LastShown; }
    // The screen object of a table row (null where the factory made none).
    CUCodeDebugScreen* ScreenOfRow(std::size_t row) const { return row < m_Screens.size() ? m_Screens[row].get() : nullptr; }

    static void SetUCodePriorityMode(unsigned mode) { mUcodePriorityMode_U32 = mode; }
    static unsigned mUcodePriorityMode_U32;

    // The rows of the table for either network mode (a pure function), and
    // the process's table, built once from the parameter store on first use.
    static std::vector<UCODE_DEBUG_BROWSER_ITEM> BuildDebugableItems(bool tevo);
    static std::vector<UCODE_DEBUG_BROWSER_ITEM> GetDebugableItems();
    // The storage kind of the server hardware (2: the external storage unit).
    static int StorageModel();
    // True on a server of the Tevo network (legacy parameter 70 holds 4).
    static bool IsTevo();

private:
    static const std::vector<UCODE_DEBUG_BROWSER_ITEM>& DebugableItems();

    UCODE_DEBUG_BROWSER_INIT_PARAMS m_Params{};
    CCriticalSection* m_pLock = nullptr;
    CNqzConsole* m_pConsole = nullptr;
    unsigned char m_DebugIn[UCODE_DEBUG_BUFFER_IN_SIZE] = {};
    unsigned char m_DebugOut[UCODE_DEBUG_BUFFER_OUT_SIZE] = {};
    UCODE_DEBUG_DATA_ID m_RequestedData = 0;
    UCODE_DEBUG_SCREEN_ID m_RequestedScreen = UCODE_DEBUG_SCREEN_NONE;
    UCODE_DEBUG_DATA_ID m_CurrentData = UCODE_DEBUG_DATA_UNANSWERED;
    bool m_Refreshed = false;
    UCODE_DEBUG_SCREEN_ID m_LastShown = UCODE_DEBUG_SCREEN_NONE;
    bool m_CacheBusy = false;
    std::vector<UCODE_DEBUG_BROWSER_ITEM> m_Items;
    std::vector<std::unique_ptr<CUCodeDebugScreen>> m_Screens;
};
