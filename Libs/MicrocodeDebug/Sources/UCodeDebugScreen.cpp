/*
 * Keeps the live screens in a table indexed by screen id and routes redraw, periodic and key calls
 * to them. A screen enters the table in its constructor, so S_Init, which empties the table, has
 * to run first. S_Refresh draws a screen and then marks it as the last one drawn, and S_Key hands
 * keys to that marked screen. Key passes them to V_Key or, while the command line is open, edits
 * the line. The drawing and output helpers work on the console and buffers that S_Init stored.
 */
#include "UCodeDebugScreen.h"

#include <Debug.h>
#include <NqzConsole.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

CNqzConsole* CUCodeDebugScreen::S_mpConsole_O = nullptr;
unsigned char* CUCodeDebugScreen::S_mpDebugInfosFromWZ_U8 = nullptr;
unsigned char* CUCodeDebugScreen::S_mpDebugInfosToWZ_U8 = nullptr;
std::atomic<CUCodeDebugScreen*> CUCodeDebugScreen::S_mpInstances_O[UCODE_DEBUG_SCREEN_COUNT];
std::atomic<CUCodeDebugScreen*> CUCodeDebugScreen::S_mpLastInstanceRefreshed_O{nullptr};

// If a second screen takes the same id, its pointer replaces the first one's. An id outside the
// table is accepted, but S_Instance can't find that screen.
CUCodeDebugScreen::CUCodeDebugScreen(UCODE_DEBUG_SCREEN_ID id) : m_Id(id), m_pCommandLock(CritSectCreate())
{
    if (id >= 0 && id < UCODE_DEBUG_SCREEN_COUNT)
        S_mpInstances_O[id].store(this);
}

CUCodeDebugScreen::~CUCodeDebugScreen()
{
    if (m_Id >= 0 && m_Id < UCODE_DEBUG_SCREEN_COUNT) {
        // A failed exchange writes the slot's real content into self, hence the fresh copy for the
        // second exchange below.
        CUCodeDebugScreen* self = this;
        S_mpInstances_O[m_Id].compare_exchange_strong(self, nullptr);
    }
    CUCodeDebugScreen* self = this;
    S_mpLastInstanceRefreshed_O.compare_exchange_strong(self, nullptr);
    CritSectDestroy(m_pCommandLock);
}

void CUCodeDebugScreen::V_Command(char*) {}
void CUCodeDebugScreen::V_PeriodicTask() {}

void CUCodeDebugScreen::S_Init(CNqzConsole* console, unsigned char* from, unsigned char* to)
{
    S_mpConsole_O = console;
    S_mpDebugInfosFromWZ_U8 = from;
    S_mpDebugInfosToWZ_U8 = to;
    // Old pointers are dropped here, not deleted; S_Release is the call that deletes.
    for (auto& slot : S_mpInstances_O)
        slot.store(nullptr);
    S_mpLastInstanceRefreshed_O.store(nullptr);
}

CUCodeDebugScreen* CUCodeDebugScreen::S_Instance(UCODE_DEBUG_SCREEN_ID id)
{
    return id >= 0 && id < UCODE_DEBUG_SCREEN_COUNT ? S_mpInstances_O[id].load() : nullptr;
}

void CUCodeDebugScreen::S_Refresh(UCODE_DEBUG_SCREEN_ID id, int full)
{
    if (full && S_mpConsole_O != nullptr)
        S_mpConsole_O->ClearScreen(15, 0);
    CUCodeDebugScreen* screen = S_Instance(id);
    if (screen != nullptr) {
        screen->V_Refresh(full);
        // Set only after the draw returns, so until then keys still go to the screen drawn before.
        S_mpLastInstanceRefreshed_O.store(screen);
        return;
    }
    if (S_mpConsole_O != nullptr) {
        S_mpConsole_O->GotoXY(0, 12);
        S_mpConsole_O->Print("NO SCREEN FOUND");
    }
}

void CUCodeDebugScreen::S_WaitingDatas(unsigned id)
{
    if (S_mpConsole_O == nullptr)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "WAITING DATAS (ID=0x%x)", id);
    // The title row above stays: the operator sees which screen waits.
    S_mpConsole_O->ClearScreen(15, 0, 1, 0, 24, 80);
    S_mpConsole_O->GotoXY(0, 12);
    S_mpConsole_O->Print(text);
}

void CUCodeDebugScreen::S_PeriodicTask(UCODE_DEBUG_SCREEN_ID id)
{
    CUCodeDebugScreen* screen = S_Instance(id);
    if (screen != nullptr)
        screen->V_PeriodicTask();
}

void CUCodeDebugScreen::S_Key(unsigned key)
{
    CUCodeDebugScreen* screen = S_mpLastInstanceRefreshed_O.load();
    if (screen != nullptr)
        screen->Key(key);
}

void CUCodeDebugScreen::S_Release()
{
    for (auto& slot : S_mpInstances_O) {
        // Emptying the slot first means the destructor finds null there and leaves it alone.
        CUCodeDebugScreen* screen = slot.exchange(nullptr);
        delete screen;
    }
    S_mpLastInstanceRefreshed_O.store(nullptr);
}

void CUCodeDebugScreen::Key(unsigned key)
{
    if (!m_CommandLineOpen) {
        if (key == KeyShiftEnter) {
            m_CommandLineOpen = true;
            CDebug::m_bLockedKey = true;
        } else {
            V_Key(key);
        }
        return;
    }
    if (key == KeyShiftEnter) {
        CDebug::m_bLockedKey = false;
        char text[CommandLineSize + 1];
        CritSectEnter(m_pCommandLock);
        unsigned n = 0;
        for (CListNode<char>* node = m_CommandLine.GetHead(); node != nullptr && n < CommandLineSize; node = node->pNext)
            text[n++] = node->Value;
        text[n] = '\0';
        m_CommandLine.Clear();
        CritSectLeave(m_pCommandLock);
        // The line was copied and emptied under the lock, but the command runs after its release,
        // so a handler may take the lock itself, as GetInputBuffer does. It then reads an empty
        // line.
        V_Command(text);
        m_CommandLineOpen = false;
    } else if (key == KeyBackspace) {
        CritSectEnter(m_pCommandLock);
        m_CommandLine.Remove(m_CommandLine.GetTail());
        CritSectLeave(m_pCommandLock);
    } else if (key >= 32 && key <= 126) {
        // Only printable ASCII gets here, so narrowing to char loses nothing. Other keys are
        // dropped while the line is open.
        const char c = static_cast<char>(key);
        CritSectEnter(m_pCommandLock);
        m_CommandLine.AddLast(&c);
        CritSectLeave(m_pCommandLock);
    }
}

void CUCodeDebugScreen::GetInputBuffer(char* buffer, unsigned size)
{
    if (buffer == nullptr || size == 0)
        return;
    unsigned n = 0;
    CritSectEnter(m_pCommandLock);
    // The test on n + 1 keeps room for the terminator: with size 4, at most three characters are
    // copied.
    for (CListNode<char>* node = m_CommandLine.GetHead(); node != nullptr && n + 1 < size; node = node->pNext)
        buffer[n++] = node->Value;
    CritSectLeave(m_pCommandLock);
    buffer[n] = '\0';
}

void CUCodeDebugScreen::PrintAt(unsigned row, unsigned column, const char* format, ...)
{
    if (S_mpConsole_O == nullptr || format == nullptr || row < 1 || row > 25 || column < 1 || column > 80)
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Rows and columns count from 1 here but from 0 on the console: PrintAt(25, 1) goes to
    // GotoXY(0, 24).
    S_mpConsole_O->GotoXY(column - 1, row - 1);
    S_mpConsole_O->Print(text);
}

void CUCodeDebugScreen::SetColor(unsigned foreground, unsigned background)
{
    if (S_mpConsole_O != nullptr)
        S_mpConsole_O->SetColor(foreground, background);
}

void CUCodeDebugScreen::ClearScreen()
{
    if (S_mpConsole_O != nullptr)
        S_mpConsole_O->ClearScreen(15, 0);
}

void CUCodeDebugScreen::VirtualScreenOn()
{
    if (S_mpConsole_O != nullptr)
        S_mpConsole_O->VirtualScreenOn();
}

void CUCodeDebugScreen::VirtualScreenOff()
{
    if (S_mpConsole_O != nullptr)
        S_mpConsole_O->VirtualScreenOff();
}

void CUCodeDebugScreen::PutOutWord(unsigned word, std::uint32_t value)
{
    // The index counts words, the buffer bytes: word 2 lands at bytes 8 to 11.
    DebugPutBe32(S_mpDebugInfosToWZ_U8, UCODE_DEBUG_BUFFER_OUT_SIZE, word * 4, value);
}

void CUCodeDebugScreen::PutOutByte(unsigned offset, std::uint8_t value)
{
    if (S_mpDebugInfosToWZ_U8 != nullptr && offset < UCODE_DEBUG_BUFFER_OUT_SIZE)
        S_mpDebugInfosToWZ_U8[offset] = value;
}

// Unlike in PutOutWord, the offset counts bytes.
void CUCodeDebugScreen::PutOutBe16(unsigned offset, std::uint16_t value)
{
    DebugPutBe16(S_mpDebugInfosToWZ_U8, UCODE_DEBUG_BUFFER_OUT_SIZE, offset, value);
}
