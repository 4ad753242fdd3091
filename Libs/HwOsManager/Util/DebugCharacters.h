#pragma once
// Where the runtime's threads are: the interrupt level and two levels of the
// background task each write one character naming the step reached. The
// characters are shown at the top-right corner of the console and kept in
// the 5-byte shared memory "TavrolixDebugMemory" for other processes.
#include <Core/System/Os/Processes/SharedMemory.h>

#include <atomic>
#include <thread>

class DebugCharacters {
public:
    static constexpr char MemoryName[] = "TavrolixDebugMemory";
    static constexpr unsigned MemorySize = 5;

    static DebugCharacters& GetInstance();

    static void DebugMemoryShutdown(char c);
    static void DebugMemoryIt(char c);
    static void DebugMemoryBgLevel1(char c);
    static void DebugMemoryBgLevel2(char c);
    static void DisplayDebugInfo();
    static void StartDisplayDebugCharacters();
    static void StopDisplayDebugCharacters();

    // Starts the display while it lives.
    class DebugCharactersTask {
    public:
        DebugCharactersTask() { StartDisplayDebugCharacters(); }
        ~DebugCharactersTask() { StopDisplayDebugCharacters(); }
        DebugCharactersTask(const DebugCharactersTask&) = delete;
        DebugCharactersTask& operator=(const DebugCharactersTask&) = delete;
    };

    static std::atomic<volatile char*> m_cDebugMemory;
    static std::atomic<bool> displayDebugCharactersRunning;
    static std::thread displayDebugCharactersThread;

    ~DebugCharacters();
    DebugCharacters(const DebugCharacters&) = delete;
    DebugCharacters& operator=(const DebugCharacters&) = delete;

private:
    DebugCharacters();
    Jvx::Osa::Processes::SharedMemory m_memory;
    void* m_mapped = nullptr;
};
