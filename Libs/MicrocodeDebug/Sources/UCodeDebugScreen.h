#pragma once
// Base of every microcode debug screen: the shared console and debug buffers
// of the browser, the table of screens by screen id, print helpers and the
// one-line command editor (Shift+Enter opens and closes it).
#include "UCodeDebugTypes.h"

#include <CList.h>
#include <CriticalSection.h>

#include <atomic>
#include <cstdint>

class CNqzConsole;

class CUCodeDebugScreen {
public:
    static constexpr unsigned CommandLineSize = 80;
    static constexpr unsigned KeyShiftEnter = 0x400D;
    static constexpr unsigned KeyBackspace = 8;

    explicit CUCodeDebugScreen(UCODE_DEBUG_SCREEN_ID id);
    // Frees its slot in the table (and the last-drawn mark) when it still
    // holds this screen, so a late key or periodic call finds nothing.
    virtual ~CUCodeDebugScreen();
    CUCodeDebugScreen(const CUCodeDebugScreen&) = delete;
    CUCodeDebugScreen& operator=(const CUCodeDebugScreen&) = delete;

    virtual void V_Refresh(int full) = 0;
    virtual void V_Key(unsigned key) = 0;
    virtual void V_Command(char* line);
    virtual void V_PeriodicTask();

    // ---- The browser's side -------------------------------------------
    static void S_Init(CNqzConsole* console, unsigned char* from, unsigned char* to);
    static void S_Refresh(UCODE_DEBUG_SCREEN_ID id, int full);
    static void S_WaitingDatas(unsigned id);
    static void S_PeriodicTask(UCODE_DEBUG_SCREEN_ID id);
    static void S_Key(unsigned key);
    static void S_Release();
    static CUCodeDebugScreen* S_Instance(UCODE_DEBUG_SCREEN_ID id);
    static CUCodeDebugScreen* S_LastInstanceRefreshed() { return S_mpLastInstanceRefreshed_O.load(); }

    // ---- For the screens ------------------------------------------------
    // Every key reaches the screen through the command-line editor.
    void Key(unsigned key);
    bool CommandLineOpen() const { return m_CommandLineOpen; }
    UCODE_DEBUG_SCREEN_ID Id() const { return m_Id; }
    void GetInputBuffer(char* buffer, unsigned size);

    // Prints at a 1-based place (rows 1-25, columns 1-80); a place off the
    // screen prints nothing. At most 4,095 characters.
    void PrintAt(unsigned row, unsigned column, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void SetColor(unsigned foreground, unsigned background);
    void ClearScreen();
    void VirtualScreenOn();
    void VirtualScreenOff();

    static CNqzConsole* S_mpConsole_O;
    static unsigned char* S_mpDebugInfosFromWZ_U8;
    static unsigned char* S_mpDebugInfosToWZ_U8;

protected:
    // The block answered for the current data id (read-only for the screens).
    static CDebugBlockReader DebugIn()
    {
        return CDebugBlockReader(S_mpDebugInfosFromWZ_U8, UCODE_DEBUG_BUFFER_IN_SIZE);
    }
    // Big-endian writes into the buffer out.
    static void PutOutWord(unsigned word, std::uint32_t value);
    static void PutOutByte(unsigned offset, std::uint8_t value);
    static void PutOutBe16(unsigned offset, std::uint16_t value);

private:
    static std::atomic<CUCodeDebugScreen*> S_mpInstances_O[UCODE_DEBUG_SCREEN_COUNT];
    static std::atomic<CUCodeDebugScreen*> S_mpLastInstanceRefreshed_O;

    UCODE_DEBUG_SCREEN_ID m_Id;
    CList<char> m_CommandLine{CommandLineSize, true};
    CCriticalSection* m_pCommandLock;
    bool m_CommandLineOpen = false;
};
