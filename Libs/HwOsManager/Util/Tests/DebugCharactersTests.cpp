/*
 * Characters stored through the DebugMemory functions are read back in two ways: from the top
 * right corner of the screen, which a scoped display task fills, and as raw bytes in a forked
 * process that opens the same shared memory by name. The IPC prefix is set before GetInstance, so
 * the memory's file in /dev/shm carries it, which the last check relies on.
 */
#include "DebugCharacters.h"

#include "../../SysLog/Tests/TestRoot.h"
#include "RTMonitoring.h"
#include "Screen.h"
#include <QrvTest/IpcPrefix.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DebugCharactersTestsCases {

namespace {

using Qrv::Tavrolix::Monitoring::RTMonitoring;

// Polls because the display task draws on its own time: 500 tries with 10 ms sleeps give it about
// five seconds before the wait fails.
bool WaitForCorner(const char* expected)
{
    for (int i = 0; i < 500; ++i) {
        auto& screen = CScreen::getInstance();
        if (screen.cell(1, 78).character == static_cast<unsigned char>(expected[0]) &&
            screen.cell(1, 79).character == static_cast<unsigned char>(expected[1]) &&
            screen.cell(1, 80).character == static_cast<unsigned char>(expected[2])) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(DebugCharacters, CornerAndSharedMemoryReadByAnotherProcess)
{
    TestRoot root;
    const std::string prefix = QrvTest::UseIpcPrefix("qrvdbgch");
    // Removed however the test ends, an assertion that stops it early included.
    struct RemovedAtEnd {
        ~RemovedAtEnd() { QrvTest::RemoveIpcObjects(); }
    } removedAtEnd;

    // Before the memory exists, the task statistics still keep the characters.
    DebugCharacters::DebugMemoryBgLevel2('q');
    EXPECT_EQ(RTMonitoring::S_DebugMemoryBgTask2_c, 'q');

    DebugCharacters::GetInstance();
    ASSERT_NE(DebugCharacters::m_cDebugMemory.load(), nullptr);
    DebugCharacters::DebugMemoryIt('i');
    DebugCharacters::DebugMemoryBgLevel1('b');
    DebugCharacters::DebugMemoryBgLevel2('r');
    DebugCharacters::DebugMemoryShutdown('s');
    {
        DebugCharacters::DebugCharactersTask task;
        EXPECT_TRUE(WaitForCorner("ibr"));
        DebugCharacters::DebugMemoryBgLevel2('z');
        EXPECT_TRUE(WaitForCorner("ibz"));
    }
    // Stopping twice, or without a start, waits for nothing.
    DebugCharacters::StopDisplayDebugCharacters();

    // The child leaves through _exit, so neither the test framework nor removedAtEnd runs its
    // ending there and takes the objects from the parent. Status 2 means the memory did not open,
    // 1 that the bytes differ. The expected order is shutdown, It, level 1, level 2, then a zero
    // byte.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Jvx::Osa::Processes::SharedMemory memory;
        if (!memory.Open(DebugCharacters::MemoryName, DebugCharacters::MemorySize)) {
            ::_exit(2);
        }
        const char* bytes = static_cast<const char*>(memory.Map());
        ::_exit(bytes != nullptr && std::string(bytes, 5) == std::string("sibz\0", 5) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Removed here as well as by the guard, so that the file's absence can be checked.
    QrvTest::RemoveIpcObjects();
    EXPECT_NE(::access(("/dev/shm/" + prefix + DebugCharacters::MemoryName).c_str(), F_OK), 0);
}

} // namespace

}  // namespace DebugCharactersTestsCases
}  // namespace
