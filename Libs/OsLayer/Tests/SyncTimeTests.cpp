// Critical sections, events, mutexes, semaphores, clocks, dates and processes.
#include "TestSupport.h"
#include "../../Platform/Tests/ThreadProbe.h"

#include <Wyx/WyxFile.h>
#include <Wyx/WyxSync.h>
#include <Wyx/WyxTime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sys/ipc.h>
#include <sys/wait.h>
#include <thread>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SyncTimeTestsCases {

// Checks the results, blocking and error codes of the Wyx primitives, calling them from the test
// itself and, where waiting matters, from a second thread or a forked child. Each case makes its
// own handles and shares no variables with the others. Where a thread must be seen blocked, it
// publishes its id through an atomic, the test polls until that thread is blocked, and only then
// releases what it waits for. Named objects take their names from a path in a TempDir, so they
// stay apart from those of other cases. Several outputs start from a value the call should not
// leave, so an untouched output shows up.
TEST(WyxCriticalSection, RecursiveAndNullHandles)
{
    WYX_CRITICAL_SECTION cs = nullptr;
    EXPECT_EQ(Wyx_CreateCriticalSection("x", nullptr), WYX_ERR_EINVAL);
    ASSERT_EQ(Wyx_CreateCriticalSection("x", &cs), WYX_ERR_NO_ERROR);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(Wyx_EnterCriticalSection(&cs), WYX_ERR_NO_ERROR);
    // The holder may enter again without blocking; the depth is now two, so it takes two leaves to
    // free the section.
    EXPECT_EQ(Wyx_EnterCriticalSection(&cs), WYX_ERR_NO_ERROR);
    std::atomic<bool> entered{false};
    std::atomic<pid_t> tid{0};
    std::thread other([&] {
        // Published before the enter, because this thread cannot report anything once it is
        // blocked.
        tid = ThreadProbe::CurrentTid();
        Wyx_EnterCriticalSection(&cs);
        entered = true;
        Wyx_LeaveCriticalSection(&cs);
    });
    // Without this wait, "entered" could be false merely because the other thread had not run yet.
    EXPECT_TRUE(ThreadProbe::WaitUntilBlocked(tid));
    EXPECT_FALSE(entered.load());
    // Both leaves must come before the join: after one, the depth would still be one and the join
    // would hang.
    Wyx_LeaveCriticalSection(&cs);
    Wyx_LeaveCriticalSection(&cs);
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(Wyx_DestroyCriticalSection(&cs), WYX_ERR_NO_ERROR);
    EXPECT_EQ(Wyx_EnterCriticalSection(nullptr), WYX_ERR_EINVAL);
    EXPECT_EQ(Wyx_LeaveCriticalSection(nullptr), WYX_ERR_EINVAL);
    EXPECT_EQ(Wyx_DestroyCriticalSection(nullptr), WYX_ERR_EINVAL);
}

TEST(WyxEvent, AutoResetAndTimeouts)
{
    // The first argument is the initial state, and a null name makes an unnamed event.
    WYX_EVENT* event = Wyx_CreateEvent(true, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(Wyx_WaitForEvent(event, 0), WYX_WAIT_OK);       // initially set
    EXPECT_EQ(Wyx_WaitForEvent(event, 0), WYX_WAIT_TIMEOUT);  // auto-reset
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Wyx_WaitForEvent(event, 30), WYX_WAIT_TIMEOUT);
    // One millisecond less than the 30 asked, to allow for rounding between the two clocks.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
    Wyx_SetEvent(event);
    // A reset takes back a set that no wait has used, so the next wait finds nothing.
    Wyx_ResetEvent(event);
    EXPECT_EQ(Wyx_WaitForEvent(event, 0), WYX_WAIT_TIMEOUT);
    std::thread setter([&] {
        // The delay lets the wait below begin first, so the event is normally set under a thread
        // that is already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Wyx_SetEvent(event);
    });
    EXPECT_EQ(Wyx_WaitForEvent(event, 5000), WYX_WAIT_OK);
    setter.join();
    std::thread setter2([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Wyx_SetEvent(event);
    });
    EXPECT_EQ(Wyx_WaitForEvent(event, WYX_INFINITE), WYX_WAIT_OK);
    setter2.join();
    EXPECT_EQ(Wyx_CloseEvent(event), WYX_WAIT_OK);
}

TEST(WyxEvent, BadHandles)
{
    EXPECT_EQ(Wyx_SetEvent(nullptr), WYX_WAIT_BAD_HANDLE);
    EXPECT_EQ(Wyx_ResetEvent(nullptr), WYX_WAIT_BAD_HANDLE);
    EXPECT_EQ(Wyx_WaitForEvent(nullptr, 0), WYX_WAIT_BAD_HANDLE);
    EXPECT_EQ(Wyx_CloseEvent(nullptr), WYX_WAIT_BAD_HANDLE);
    // A non-null pointer to memory that Wyx_CreateEvent did not make must be refused as well, so a
    // null check alone would not pass.
    alignas(8) unsigned char foreign[256] = {};
    auto* fake = reinterpret_cast<WYX_EVENT*>(foreign);
    EXPECT_EQ(Wyx_WaitForEvent(fake, 0), WYX_WAIT_BAD_HANDLE);
}

// A wake-up without the flag set (another waiter took it) must not count as signalled.
TEST(WyxEvent, OneSetReleasesOneWaiter)
{
    WYX_EVENT* event = Wyx_CreateEvent(false, nullptr);
    ASSERT_NE(event, nullptr);
    std::atomic<int> released{0};
    std::atomic<int> timedOut{0};
    auto waiter = [&] {
        // Both threads wait on the same event, and each adds to exactly one of the two counters.
        if (Wyx_WaitForEvent(event, 300) == WYX_WAIT_OK)
            ++released;
        else
            ++timedOut;
    };
    std::thread a(waiter);
    std::thread b(waiter);
    // Gives both threads time to be waiting before the single set at about 30 ms; the loser then
    // runs out its 300 ms, so the counts end at 1 and 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Wyx_SetEvent(event);
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(timedOut.load(), 1);
    Wyx_CloseEvent(event);
}

TEST(WyxEvent, NamedEventSharedAcrossProcesses)
{
    TempDir dir;
    const std::string name = dir.File("evkey/7");
    // The directory must exist before the event is created: the name ends in a number, so the key
    // comes from the path before it, and ftok needs an existing path.
    ASSERT_EQ(Wyx_CreateDirectory(dir.File("evkey").c_str(), 0700), 0);
    WYX_EVENT* event = Wyx_CreateEvent(false, name.c_str());
    ASSERT_NE(event, nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // The child opens the event by name rather than using the handle it inherited, which is
        // what shows that the name leads to the same event.
        WYX_EVENT* other = Wyx_CreateEvent(false, name.c_str());
        if (other == nullptr)
            _exit(2);
        Wyx_SetEvent(other);
        // Leave the segment attached in the parent only.
        _exit(0);
    }
    int status = 0;
    // Reaping the child first means its set has already happened, so the wait below can use a
    // timeout of 0.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child created its handle with the initial state false, then set it.
    EXPECT_EQ(Wyx_WaitForEvent(event, 0), WYX_WAIT_OK);
    EXPECT_EQ(Wyx_CloseEvent(event), WYX_WAIT_OK);
}

TEST(WyxMutex, UnnamedAndNamed)
{
    WYX_MUTEX* mutex = Wyx_CreateMutex(false, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(Wyx_WaitForMutex(mutex), WYX_WAIT_OK);
    EXPECT_EQ(Wyx_ReleaseMutex(mutex), WYX_WAIT_OK);
    EXPECT_EQ(Wyx_CloseMutex(mutex), WYX_WAIT_OK);
    EXPECT_EQ(Wyx_WaitForMutex(nullptr), WYX_WAIT_BAD_HANDLE);
    EXPECT_EQ(Wyx_ReleaseMutex(nullptr), WYX_WAIT_BAD_HANDLE);
    EXPECT_EQ(Wyx_CloseMutex(nullptr), WYX_WAIT_BAD_HANDLE);

    TempDir dir;
    const std::string name = dir.File("mutexkey");
    // Created as owned: this thread holds the mutex from the start, without a wait.
    WYX_MUTEX* named = Wyx_CreateMutex(true, name.c_str());
    ASSERT_NE(named, nullptr);
    std::atomic<bool> got{false};
    std::atomic<pid_t> tid{0};
    WYX_MUTEX* again = nullptr;
    std::thread other([&] {
        again = Wyx_CreateMutex(false, name.c_str());
        // Published after the creation, so that the block seen by the probe is the wait for the
        // mutex and not some pause inside Wyx_CreateMutex.
        tid = ThreadProbe::CurrentTid();
        Wyx_WaitForMutex(again);
        got = true;
        Wyx_ReleaseMutex(again);
    });
    EXPECT_TRUE(ThreadProbe::WaitUntilBlocked(tid));
    EXPECT_FALSE(got.load());
    // Must come before the join, since the other thread cannot end until it gets the mutex. The
    // join then makes its write to "again" visible here.
    EXPECT_EQ(Wyx_ReleaseMutex(named), WYX_WAIT_OK);
    other.join();
    EXPECT_TRUE(got.load());
    // The first close removes the shared set; the second handle is freed all the same.
    EXPECT_EQ(Wyx_CloseMutex(again), WYX_WAIT_OK);
    EXPECT_EQ(Wyx_CloseMutex(named), WYX_WAIT_FAILED);
}

TEST(WyxSemaphore, SectionsTimeoutsAndForce)
{
    TempDir dir;
    const std::string name = dir.File("semkey");
    bool existed = true;
    // A first count above the second, 3 against 2, is refused with -1.
    EXPECT_EQ(Wyx_CreateSemaphore(name.c_str(), 3, 2, nullptr, &existed), -1);
    const int id = Wyx_CreateSemaphore(name.c_str(), 1, 1, nullptr, &existed);
    ASSERT_NE(id, -1);
    // "existed" went in as true, so false here proves that the call wrote it.
    EXPECT_FALSE(existed);
    const int again = Wyx_CreateSemaphore(name.c_str(), 1, 1, nullptr, &existed);
    // The same name leads to the same semaphore, and the flag now says it was already there.
    EXPECT_EQ(again, id);
    EXPECT_TRUE(existed);
    EXPECT_EQ(Wyx_EnterSemaphoreSection(id, 10, false), WYX_ERR_NO_ERROR);
    // The enter above took the count from 1 to 0, so this one waits its 10 ms and gives up.
    EXPECT_EQ(Wyx_EnterSemaphoreSection(id, 10, false), WYX_ERR_TIMEOUT);
    // Forced: after the timeout it releases once and takes it again.
    EXPECT_EQ(Wyx_EnterSemaphoreSection(id, 10, true), WYX_ERR_NO_ERROR);
    int before = 7;
    EXPECT_EQ(Wyx_LeaveSemaphoreSection(id, &before), WYX_ERR_NO_ERROR);
    // The count before the release: the forced enter went 0, 1, 0, so it is 0 here and 1 after the
    // leave. The starting 7 shows that the value was written.
    EXPECT_EQ(before, 0);
    EXPECT_EQ(Wyx_EnterSemaphoreSection(-1, 0, false), WYX_ERR_EINVAL);
    EXPECT_EQ(Wyx_LeaveSemaphoreSection(-1, &before), WYX_ERR_EINVAL);
    // A refused leave still writes its output, as -1.
    EXPECT_EQ(before, -1);
    EXPECT_EQ(Wyx_DestroySemaphore(-1, true), WYX_ERR_EINVAL);
    EXPECT_EQ(Wyx_DestroySemaphore(id, true), WYX_ERR_NO_ERROR);
}

TEST(WyxSync, CompareExchangeAndKeys)
{
    int value = 5;
    // The arguments are target, new value, expected value, and the old value is returned. 5 is not
    // 4, so nothing is stored; the second call expects 5 and stores 9.
    EXPECT_EQ(Wyx_InterlockedCompareExchange(&value, 9, 4), 5);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(Wyx_InterlockedCompareExchange(&value, 9, 5), 5);
    EXPECT_EQ(value, 9);

    // Without a name the key falls back to /dev/null with 'n' as the project id.
    EXPECT_EQ(Wyx_GenerateSystemVKey(false, nullptr, 0), ftok("/dev/null", 'n'));
    TempDir dir;
    // A number after the last slash is the project id; the path is cut before it.
    EXPECT_EQ(Wyx_GenerateSystemVKey(false, (dir.Path() + "/12").c_str(), 0), ftok(dir.Path().c_str(), 12));
    // Otherwise the first character after the slash; the file is created when asked.
    const std::string file = dir.File("keyfile");
    // Creation must come first: ftok fails on a path that does not exist, and the comparison below
    // uses this file.
    EXPECT_NE(Wyx_GenerateSystemVKey(true, file.c_str(), 0), -1);
    EXPECT_TRUE(Wyx_IsFileExist(file.c_str()));
    // "keyfile" starts with 'k', and the path is used whole, unlike the numeric form above.
    EXPECT_EQ(Wyx_GenerateSystemVKey(false, file.c_str(), 0), ftok(file.c_str(), 'k'));
}

TEST(WyxTime, TickCountAndSleep)
{
    const std::uint32_t start = Wyx_GetTickCount();
    const std::uint64_t startNs = Wyx_QueryPerformanceCounter();
    // A sleep of zero must simply return.
    Wyx_Sleep(0);
    Wyx_Sleep(20);
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const std::uint32_t elapsed = Wyx_GetTickCount() - start;
    EXPECT_GE(elapsed, 19u);
    // A wide upper limit, so that a busy machine does not fail the case.
    EXPECT_LT(elapsed, 2000u);
    // The counter is in nanoseconds: 19000000 is the same 19 ms.
    EXPECT_GE(Wyx_QueryPerformanceCounter() - startNs, 19000000ull);
    EXPECT_NE(Wyx_RdTsc(), 0ull);
}

TEST(WyxTime, ValidateDates)
{
    // Years run from 1970 to 2070: 1969 and 2071 fail and the last day of 2070 passes. 1900 and
    // 2100 are therefore out of range too, while 2023-02-29 is refused by the leap year rule
    // alone.
    struct Case {
        std::uint16_t year;
        std::uint8_t month;
        std::uint8_t day;
        bool valid;
    } cases[] = {
        {1900, 2, 29, false}, {2100, 2, 29, false}, {2000, 2, 29, true}, {2024, 2, 29, true},
        {2023, 2, 29, false}, {1969, 1, 1, false},  {2071, 1, 1, false}, {2070, 12, 31, true},
        {2020, 0, 1, false},  {2020, 13, 1, false}, {2020, 4, 31, true}, {2020, 1, 0, false},
    };
    for (const auto& c : cases) {
        WYXDATETIME d{c.year, c.month, 0, c.day, 0, 0, 0, 0};
        EXPECT_EQ(Wyx_ValidateDateTime(&d) == 0, c.valid) << c.year << "-" << int(c.month) << "-" << int(c.day);
    }
    // From here one field at a time goes just past its range: 7 in the field between month and
    // day, then hour 24, then 1000 in the last field.
    WYXDATETIME bad{2020, 1, 7, 1, 0, 0, 0, 0};
    EXPECT_EQ(Wyx_ValidateDateTime(&bad), -1);
    bad = {2020, 1, 0, 1, 24, 0, 0, 0};
    EXPECT_EQ(Wyx_ValidateDateTime(&bad), -1);
    bad = {2020, 1, 0, 1, 0, 0, 0, 1000};
    EXPECT_EQ(Wyx_ValidateDateTime(&bad), -1);
    EXPECT_EQ(Wyx_ValidateDateTime(nullptr), -1);
    // "bad" must still be invalid here, as the refusal is what keeps this call from setting the
    // machine's clock.
    EXPECT_EQ(Wyx_SetDateTime(&bad), -1);
}

TEST(WyxTime, DayNumbersMonthNamesAndDifferences)
{
    WYXDATETIME a{2000, 2, 0, 28, 0, 0, 0, 0};
    WYXDATETIME b{2000, 3, 0, 1, 0, 0, 0, 0};
    unsigned int na = 0;
    unsigned int nb = 0;
    ASSERT_EQ(Wyx_DateTimeToNumber(&a, &na), 0);
    ASSERT_EQ(Wyx_DateTimeToNumber(&b, &nb), 0);
    // 2000 is a leap year, so from 28 February the count passes the 29th and reaches 1 March after
    // two days.
    EXPECT_EQ(nb - na, 2u);
    EXPECT_EQ(Wyx_DateTimeToNumber(&a, nullptr), -1);

    // Three letters and the terminator.
    char name[4] = {};
    EXPECT_EQ(Wyx_GetMonthName(0, name), -1);
    EXPECT_EQ(Wyx_GetMonthName(13, name), -1);
    EXPECT_EQ(Wyx_GetMonthName(2, nullptr), -1);
    EXPECT_EQ(Wyx_GetMonthName(2, name), 0);
    EXPECT_STREQ(name, "Feb");

    WYXDATETIME from{2020, 5, 0, 1, 10, 0, 0, 0};
    WYXDATETIME to{2020, 5, 0, 3, 12, 30, 15, 0};
    WYXDATETIME diff{};
    unsigned int days = 99;
    // From 1 May 10:00:00 to 3 May 12:30:15 is two days plus 2:30:15; the days come back apart
    // from the time.
    ASSERT_EQ(Wyx_DiffDateTime(&from, &to, &diff, &days), 0);
    EXPECT_EQ(days, 2u);
    EXPECT_EQ(diff.Hour_U8, 2);
    EXPECT_EQ(diff.Minute_U8, 30);
    EXPECT_EQ(diff.Second_U8, 15);
    // "to" earlier in the day: one day borrowed.
    WYXDATETIME earlier{2020, 5, 0, 3, 9, 0, 0, 0};
    // From 1 May 10:00 to 3 May 09:00 is 47 hours, that is one day and 23 hours.
    ASSERT_EQ(Wyx_DiffDateTime(&from, &earlier, &diff, &days), 0);
    EXPECT_EQ(days, 1u);
    EXPECT_EQ(diff.Hour_U8, 23);
    EXPECT_EQ(Wyx_DiffDateTime(nullptr, &to, &diff, &days), -1);

    WYXDATETIME now{};
    EXPECT_EQ(Wyx_GetDateTime(&now), 0);
    EXPECT_EQ(Wyx_ValidateDateTime(&now), 0);
    EXPECT_EQ(Wyx_GetDateTime(nullptr), -1);
    EXPECT_TRUE(Wyx_IsLeapYear(2000));
    EXPECT_FALSE(Wyx_IsLeapYear(1900));
}

TEST(WyxProcess, LaunchSpawnPidAndEnvironment)
{
    int status = -7;
    EXPECT_TRUE(Wyx_LaunchProcess("exit 3", &status));
    // The status is in the form waitpid gives, so the exit code has to be taken out of it.
    EXPECT_EQ(WEXITSTATUS(status), 3);

    // A first line longer than the room left is skipped; a later short one is kept.
    char buffer[10];
    unsigned int size = sizeof(buffer);
    // The size goes in as the room, 10, and comes out as the length kept, 3 for "ab" and its
    // newline, without the terminator. Here the exit code is returned directly.
    EXPECT_EQ(Wyx_SpawnAndGetOutputStream("echo 12345678901234567890; echo ab; exit 4", &size, buffer), 4);
    EXPECT_STREQ(buffer, "ab\n");
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(Wyx_SpawnAndGetOutputStream(nullptr, &size, buffer), -1);

    EXPECT_EQ(Wyx_GetCurrentPid(), getpid());
    EXPECT_TRUE(Wyx_IsPidRunning(getpid()));

    EXPECT_EQ(Wyx_SetEnvVar("WYX_TEST_VAR", "one", true), 0);
    // With overwriting off, a variable that exists keeps its value and the call answers -2.
    EXPECT_EQ(Wyx_SetEnvVar("WYX_TEST_VAR", "two", false), -2);
    EXPECT_STREQ(Wyx_GetEnvVar("WYX_TEST_VAR"), "one");
    EXPECT_EQ(Wyx_SetEnvVar(nullptr, "x", true), -1);
    EXPECT_EQ(Wyx_GetEnvVar(nullptr), nullptr);
    EXPECT_EQ(Wyx_GetEnvVar("WYX_TEST_VAR_UNSET_42"), nullptr);
    // The environment belongs to the whole process, so the variable is removed for the cases that
    // follow.
    unsetenv("WYX_TEST_VAR");

    char out[8] = {};
    // A length of -1 means up to the terminator, which is converted and counted too: 3 + 1 = 4
    // here, 2 + 1 = 3 below.
    EXPECT_EQ(Wyx_WideCharToMultiByte(0, 0, L"abc", -1, out, sizeof(out), nullptr, nullptr), 4);
    EXPECT_STREQ(out, "abc");
    wchar_t wide[8] = {};
    EXPECT_EQ(Wyx_MultiByteToWideChar(0, 0, "xy", -1, wide, 8), 3);
    EXPECT_EQ(wide[0], L'x');
    EXPECT_STREQ(Wyx_LineSeparator(), "\n");
    EXPECT_EQ(Wyx_FilenameSeparator(), '/');
}

}  // namespace SyncTimeTestsCases
}  // namespace
