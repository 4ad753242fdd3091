/*
 * Publishes single progress characters in shared memory and shows three of them on the console.
 * The singleton's constructor maps the memory and publishes its address, after which the static
 * setters write their byte. Until then, or if mapping fails, those writes are skipped. A
 * background thread redraws the characters between the start and stop calls, and the destructor
 * ends it before unmapping.
 */
#include "DebugCharacters.h"

#include "RTMonitoring.h"
#include "Screen.h"
#include "SysLogServer.h"


#include <chrono>
#include <mutex>

std::atomic<volatile char*> DebugCharacters::m_cDebugMemory{nullptr};
std::atomic<bool> DebugCharacters::displayDebugCharactersRunning{false};
std::thread DebugCharacters::displayDebugCharactersThread;

namespace {

using Qrv::Tavrolix::Monitoring::RTMonitoring;

constexpr unsigned LogChannel = 65;
// Serialises starting and stopping, which both touch the thread object. The display loop does not
// take it, so stopping can join while holding it.
std::mutex g_displayMutex;

void Log(short code, const char* text)
{
    CSysLogServer::GetInstance().mTavrolixSource.LogMessage(LogChannel, 1, code, 0, 0, "%s", text);
}

// The shared bytes are read by the display thread and by another process:
// each is one atomic byte access.
void SetByte(int index, char c)
{
    // The pointer is loaded once, so the test and the write use the same value.
    if (volatile char* memory = DebugCharacters::m_cDebugMemory.load()) {
        __atomic_store_n(memory + index, c, __ATOMIC_RELAXED);
    }
}

char GetByte(volatile char* memory, int index)
{
    return __atomic_load_n(memory + index, __ATOMIC_RELAXED);
}

} // namespace

DebugCharacters& DebugCharacters::GetInstance()
{
    static DebugCharacters instance;
    return instance;
}

DebugCharacters::DebugCharacters()
{
    if (!m_memory.Open(MemoryName, MemorySize)) {
        Log(1, "Debug shared memory not opened");
        return;
    }
    m_mapped = m_memory.Map();
    if (m_mapped == nullptr) {
        Log(1, "Debug shared memory opened but not mapped");
        return;
    }
    Log(0, "Debug shared memory opened and mapped");
    volatile char* memory = static_cast<volatile char*>(m_mapped);
    for (int i = 0; i < 4; ++i) {
        memory[i] = ' ';
    }
    memory[4] = '\0';
    // Published only after the four blanks and the terminator are written, so a setter's character
    // cannot be overwritten by this initialisation.
    m_cDebugMemory = memory;
    // Blanks four columns from 77; DisplayDebugInfo later fills only the three from 78.
    const char corner[4] = {' ', ' ', ' ', ' '};
    CScreen::getInstance().directOutput(1, 77, corner, 4);
}

DebugCharacters::~DebugCharacters()
{
    // The display thread reads the mapping, so it must be joined before the memory is unmapped.
    StopDisplayDebugCharacters();
    if (m_memory.IsOpened()) {
        // Cleared before unmapping, so that later setter calls find null and skip the write.
        m_cDebugMemory = nullptr;
        if (m_mapped != nullptr) {
            m_memory.Unmap(m_mapped);
        }
        m_memory.Close();
        Log(1, "Debug shared memory closed");
    }
}

// Byte 0 is kept in shared memory only: DisplayDebugInfo reads bytes 1 to 3.
void DebugCharacters::DebugMemoryShutdown(char c)
{
    SetByte(0, c);
}

void DebugCharacters::DebugMemoryIt(char c)
{
    // RTMonitoring receives the character even when the shared memory is not mapped.
    RTMonitoring::SetDebugMemoryIt(c);
    SetByte(1, c);
}

void DebugCharacters::DebugMemoryBgLevel1(char c)
{
    RTMonitoring::SetDebugMemoryBgLevel1(c);
    SetByte(2, c);
}

void DebugCharacters::DebugMemoryBgLevel2(char c)
{
    RTMonitoring::SetDebugMemoryBgLevel2(c);
    SetByte(3, c);
}

void DebugCharacters::DisplayDebugInfo()
{
    if (volatile char* memory = m_cDebugMemory.load()) {
        const char text[3] = {GetByte(memory, 1), GetByte(memory, 2), GetByte(memory, 3)};
        CScreen::getInstance().directOutput(1, 78, text, 3);
    }
}

void DebugCharacters::StartDisplayDebugCharacters()
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    if (displayDebugCharactersRunning) {
        return;
    }
    Log(1, "Starting debug characters display");
    // Set before the thread is created; otherwise its loop could find false and end at once.
    displayDebugCharactersRunning = true;
    displayDebugCharactersThread = std::thread([] {
        while (displayDebugCharactersRunning) {
            DisplayDebugInfo();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

void DebugCharacters::StopDisplayDebugCharacters()
{
    std::lock_guard<std::mutex> lock(g_displayMutex);
    if (!displayDebugCharactersThread.joinable()) {
        // Nothing was started: there is no thread to wait for.
        return;
    }
    Log(1, "Stopping debug characters display");
    // The flag is cleared before the join, which then waits for at most about one 10 ms sleep and
    // one redraw.
    displayDebugCharactersRunning = false;
    displayDebugCharactersThread.join();
}
