/*
 * Exercises the shared memory, semaphore and mutex wrappers against real named system objects. The
 * fixture hands out names carrying the process id and unlinks them in TearDown, so a test that
 * stops at a failed ASSERT leaves no registered name behind. Where a second process matters, a
 * forked child opens the object by the parent's name and reports through its exit status: 0 for
 * success, another number for the step that went wrong. Expectations therefore stay in the parent,
 * since a failure recorded in the child would be lost at its _exit.
 */
#include "Core/System/Os/IpcName.h"
#include "Core/System/Os/Processes/Mutex.h"
#include "Core/System/Os/Processes/Semaphore.h"
#include "Core/System/Os/Processes/SharedMemory.h"

#include "OsTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <string>
#include <csignal>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <thread>
#include <vector>
#include <unistd.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace OsProcessesTestCases {

using Jvx::Osa::Processes::Mutex;
using Jvx::Osa::Processes::Semaphore;
using Jvx::Osa::Processes::SharedMemory;
using namespace std::chrono;

namespace {

// Every named object a test makes is removed at the end, whatever happened.
class NamedObjects : public ::testing::Test
{
protected:
    // Registers the name before anything is created under it. Call it in the parent only: in a
    // child the process id, and so the name, would differ.
    std::string Shm(char const* stem)
    {
        shms_.push_back(OsTest::UniqueName(stem));
        // Returned as a copy, so a later push_back that moves the vector's strings cannot
        // invalidate it.
        return shms_.back();
    }
    // Counterpart of Shm for names unlinked with sem_unlink; the mutex tests register theirs here
    // too.
    std::string Sem(char const* stem)
    {
        sems_.push_back(OsTest::UniqueName(stem));
        return sems_.back();
    }
    void TearDown() override
    {
        // A name the test has already removed makes the unlink fail, which is harmless, so the
        // results are ignored.
        for (auto const& n : shms_)
            shm_unlink(n.c_str());
        for (auto const& n : sems_)
            sem_unlink(n.c_str());
    }

private:
    std::vector<std::string> shms_;
    std::vector<std::string> sems_;
};

// Size in bytes as the system reports it, independent of the wrapper under test; -1 when the
// object cannot be opened or queried.
long long ShmSize(std::string const& name)
{
    // Without O_CREAT, looking for an object never makes one.
    int fd = shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return -1;
    struct stat st;
    long long size = fstat(fd, &st) == 0 ? st.st_size : -1;
    close(fd);
    return size;
}

bool ShmExists(std::string const& name)
{
    // Zero counts as existing: a block created but never resized has size 0.
    return ShmSize(name) >= 0;
}

} // namespace

using SharedMemoryTest = NamedObjects;

TEST_F(SharedMemoryTest, SecondProcessJoinsAndSeesTheBytes)
{
    std::string name = Shm("QrvShmJoin");
    SharedMemory first;
    ASSERT_TRUE(first.Open(name.c_str(), 4096));
    EXPECT_FALSE(first.Existed());
    EXPECT_TRUE(first.IsOpened());
    char* mine = static_cast<char*>(first.Map());
    ASSERT_NE(mine, nullptr);
    std::strcpy(mine, "written by the first");

    // Status 1 means the child did not join the existing block, 2 that it could not read the
    // bytes, 3 that unmapping or closing failed.
    int rc = OsTest::RunInChild([&] {
        SharedMemory other;
        if (!other.Open(name.c_str(), 4096) || !other.Existed())
            return 1;
        char* theirs = static_cast<char*>(other.Map());
        if (theirs == nullptr || std::strcmp(theirs, "written by the first") != 0)
            return 2;
        std::strcpy(theirs, "answer of the second");
        return other.Unmap(theirs) && other.Close() ? 0 : 3;
    });
    EXPECT_EQ(rc, 0);
    // Read through the mapping made before the fork, which proves that both processes write to the
    // same memory and not to private copies.
    EXPECT_STREQ(mine, "answer of the second");
    EXPECT_TRUE(first.Unmap(mine));
    EXPECT_TRUE(first.Remove());
    EXPECT_FALSE(ShmExists(name));
}

TEST_F(SharedMemoryTest, OpenOfAnOpenObjectFailsAndKeepsIt)
{
    std::string name = Shm("QrvShmTwice");
    SharedMemory shm(name.c_str(), 128);
    ASSERT_TRUE(shm.IsOpened());
    // The differing size makes a wrongly accepted call visible: the block would then be 256 bytes
    // instead of 128.
    EXPECT_FALSE(shm.Open(name.c_str(), 256));
    EXPECT_TRUE(shm.IsOpened());
    EXPECT_EQ(ShmSize(name), 128);
    EXPECT_TRUE(shm.Remove());
}

TEST_F(SharedMemoryTest, ClosedObjectNeitherMapsNorUnmaps)
{
    SharedMemory shm;
    EXPECT_EQ(shm.Map(), nullptr);
    // Unmap gets a valid non-null address, so the refusal comes from the closed state and not from
    // a null pointer.
    int dummy = 0;
    EXPECT_FALSE(shm.Unmap(&dummy));
    EXPECT_FALSE(shm.Close());
    EXPECT_FALSE(shm.Remove()); // never opened: no name
}

TEST_F(SharedMemoryTest, ExistingObjectGrowsButNeverShrinks)
{
    std::string name = Shm("QrvShmGrow");
    SharedMemory owner(name.c_str(), 8192);
    ASSERT_TRUE(owner.IsOpened());
    unsigned char* bytes = static_cast<unsigned char*>(owner.Map());
    ASSERT_NE(bytes, nullptr);
    // The last byte of the block. With 4096-byte pages it lies in the second page, which a shrink
    // to 100 bytes would drop.
    bytes[8191] = 0x5A;

    // A smaller open in another process must not cut the first one's mapping.
    int rc = OsTest::RunInChild([&] {
        SharedMemory small(name.c_str(), 100);
        return small.IsOpened() && small.Existed() ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ShmSize(name), 8192);
    EXPECT_EQ(bytes[8191], 0x5A); // would fault if the object had shrunk

    // Growing goes through a second object while the first still has its 8192 bytes mapped; that
    // older mapping must still unmap afterwards.
    SharedMemory larger(name.c_str(), 16384);
    EXPECT_TRUE(larger.Existed());
    EXPECT_EQ(ShmSize(name), 16384);
    EXPECT_TRUE(owner.Unmap(bytes));
    EXPECT_TRUE(larger.Close());
    EXPECT_TRUE(owner.Remove());
}

TEST_F(SharedMemoryTest, FailedResizeRemovesOnlyAnObjectThisCallMade)
{
    // A file-size limit in the child makes the resize fail.
    std::string shared = Shm("QrvShmShared");
    std::string fresh = Shm("QrvShmFresh");
    SharedMemory owner(shared.c_str(), 64);
    ASSERT_TRUE(owner.IsOpened());
    int rc = OsTest::RunInChild([&] {
        // Exceeding the file-size limit raises SIGXFSZ, which by default ends the process;
        // ignored, it lets the resize fail with an error instead.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit of 1024 bytes, far below the 1 << 20 (1,048,576) requested. It binds
        // only the child, so the parent's later tests are unaffected.
        rlimit limit{1024, 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 50;
        SharedMemory joiner;
        if (joiner.Open(shared.c_str(), 1 << 20))
            return 1; // the grow must fail ...
        SharedMemory maker;
        if (maker.Open(fresh.c_str(), 1 << 20))
            return 2;
        // A failed Open must also leave its object closed, whether it joined a block or made one.
        return joiner.IsOpened() || maker.IsOpened() ? 3 : 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ShmExists(shared)); // ... and another process's object stays
    EXPECT_EQ(ShmSize(shared), 64);
    EXPECT_FALSE(ShmExists(fresh)); // the one the failing call made is gone
    EXPECT_TRUE(owner.Remove());
}

TEST_F(SharedMemoryTest, RemoveAfterCloseRemovesAndNextOpenCreates)
{
    std::string name = Shm("QrvShmRemove");
    SharedMemory shm(name.c_str(), 64);
    // Close gives up the handle but leaves the name in the system; the object remembers it, so
    // Remove still works afterwards.
    ASSERT_TRUE(shm.Close());
    EXPECT_TRUE(ShmExists(name));
    EXPECT_TRUE(shm.Remove());
    EXPECT_FALSE(ShmExists(name));
    EXPECT_FALSE(shm.Remove()); // the name is gone
    ASSERT_TRUE(shm.Open(name.c_str(), 64));
    EXPECT_FALSE(shm.Existed());
    EXPECT_TRUE(shm.Remove());
}

// Two server groups on one machine (each with its inter-process prefix) open
// the same block name and get blocks of their own; the prefix is applied once.
TEST_F(SharedMemoryTest, InterProcessPrefixSeparatesBlocksOfOneName)
{
    // Not taken from Shm, which would register only the bare name; the local guard below also
    // covers both prefixed forms, even when an ASSERT returns early.
    std::string const name = OsTest::UniqueName("QrvShmPrefix");
    std::string const first = "groupA_" + name;
    std::string const second = "groupB_" + name;
    struct Unlink {
        std::vector<std::string> names;
        ~Unlink()
        {
            for (auto const& n : names)
                shm_unlink(n.c_str());
        }
    } const unlink{{name, first, second}};
    {
        // The variable must be set before Open, which applies the prefix. Each block restores the
        // previous value at its end.
        OsTest::ScopedEnv env(Jvx::Os::IpcPrefixVariable, "groupA_");
        SharedMemory a;
        ASSERT_TRUE(a.Open(name.c_str(), 64));
        EXPECT_FALSE(a.Existed());
        EXPECT_TRUE(ShmExists(first));
        EXPECT_FALSE(ShmExists("groupA_" + first)); // never prefixed twice
        EXPECT_FALSE(ShmExists(name));
    }
    {
        OsTest::ScopedEnv env(Jvx::Os::IpcPrefixVariable, "groupB_");
        SharedMemory b;
        ASSERT_TRUE(b.Open(name.c_str(), 64));
        EXPECT_FALSE(b.Existed()); // not group A's block
        EXPECT_TRUE(ShmExists(second));
        EXPECT_TRUE(b.Remove()); // removes its own block only
        EXPECT_FALSE(ShmExists(second));
        // Group A's object was destroyed without Remove, so its block outlives it and can show
        // that B's Remove did not touch it.
        EXPECT_TRUE(ShmExists(first));
    }
}

// What runs under a prefix made, removed once none runs: every shared
// memory and semaphore whose name begins with it, nothing of another prefix
// (one that only contains it among them), nothing at all for no prefix.
TEST(OsIpcName, RemoveIpcObjectsTakesEveryObjectUnderThePrefixOnly)
{
    // The closing underscore keeps runs apart: "QrvRm.123_" does not begin "QrvRm.1234_", whereas
    // "QrvRm.123" would.
    std::string const prefix = OsTest::UniqueName("QrvRm") + "_";
    // Contains the prefix from its second character on, so a search anywhere in the name would
    // wrongly take it.
    std::string const other = "x" + prefix;
    std::vector<std::string> const shms = {prefix + "ConfigData", prefix + "snmp", other + "ConfigData"};
    struct Unlink {
        std::vector<std::string> shms;
        std::string semaphore;
        ~Unlink()
        {
            for (auto const& n : shms)
                shm_unlink(n.c_str());
            sem_unlink(semaphore.c_str());
        }
    } const unlink{shms, prefix + "Lock"};
    for (auto const& name : shms) {
        int const fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
        ASSERT_GE(fd, 0) << name;
        // Closing the descriptor keeps the object, which lives under its name until it is
        // unlinked.
        close(fd);
    }
    sem_t* const lock = sem_open((prefix + "Lock").c_str(), O_CREAT, 0600, 1);
    ASSERT_NE(lock, SEM_FAILED);
    sem_close(lock);

    // Every name begins with the empty string, so an empty prefix must be refused or it would
    // match all objects on the machine.
    EXPECT_EQ(Jvx::Os::RemoveIpcObjects(""), 0);
    // Two shared memory blocks and one semaphore; the block under the other prefix is not counted.
    EXPECT_EQ(Jvx::Os::RemoveIpcObjects(prefix), 3);
    EXPECT_FALSE(ShmExists(shms[0]));
    EXPECT_FALSE(ShmExists(shms[1]));
    // On Linux, glibc keeps a named semaphore as a file "sem." plus its name in /dev/shm, so its
    // absence can be checked without opening it.
    EXPECT_EQ(access(("/dev/shm/sem." + prefix + "Lock").c_str(), F_OK), -1);
    EXPECT_TRUE(ShmExists(other + "ConfigData"));
    EXPECT_EQ(Jvx::Os::RemoveIpcObjects(prefix), 0);
}

TEST_F(SharedMemoryTest, CopyIsClosedAndAssignmentChangesNothing)
{
    std::string name = Shm("QrvShmCopy");
    SharedMemory shm(name.c_str(), 64);
    // Neither copying nor assigning carries the open state over, so one handle never has two
    // owners; the original stays usable and removes the block.
    SharedMemory copy(shm);
    EXPECT_FALSE(copy.IsOpened());
    SharedMemory other;
    other = shm;
    EXPECT_FALSE(other.IsOpened());
    EXPECT_TRUE(shm.Remove());
}

using SemaphoreTest = NamedObjects;

TEST_F(SemaphoreTest, NameLengthLimit)
{
    // Names are passed to the system as they stand; 250 characters is the
    // longest accepted, 251 is refused before the system is asked.
    std::string stem = OsTest::UniqueName("QrvSemLong");
    // Pads to exactly 250: a stem of 15 characters gets 235 more. The stem must not be longer than
    // 250, or the unsigned subtraction wraps.
    std::string ok = stem + std::string(250 - stem.size(), 'x');
    std::string tooLong = ok + "y";
    Sem(ok.c_str());
    Sem(tooLong.c_str());
    Semaphore a;
    EXPECT_TRUE(a.Open(ok.c_str(), 1));
    EXPECT_TRUE(a.Remove());
    Semaphore b;
    EXPECT_FALSE(b.Open(tooLong.c_str(), 1));
    EXPECT_FALSE(b.IsOpened());
    Mutex m;
    EXPECT_TRUE(m.Open(ok.c_str(), false));
    EXPECT_TRUE(m.Remove());
    EXPECT_FALSE(m.Open(tooLong.c_str(), false));
}

TEST_F(SemaphoreTest, TimedWaits)
{
    std::string name = Sem("QrvSemWait");
    Semaphore sem(name.c_str(), 0);
    ASSERT_TRUE(sem.IsOpened());
    EXPECT_FALSE(sem.Existed());

    auto start = steady_clock::now();
    EXPECT_FALSE(sem.Wait(0));
    // A wait of 0 only tries; the generous bound tolerates a busy machine.
    EXPECT_LT(steady_clock::now() - start, milliseconds(500));

    start = steady_clock::now();
    // 1500 ms has a whole-second and a sub-second part. A wait that lost either would last about
    // 500 or 1000 ms and miss the lower bound of 1450.
    EXPECT_FALSE(sem.Wait(1500));
    auto waited = steady_clock::now() - start;
    EXPECT_GE(waited, milliseconds(1450));
    EXPECT_LT(waited, milliseconds(3000));

    // Each Release comes before its wait, so the count is 1 when Wait without a timeout runs;
    // otherwise that call would block for good.
    EXPECT_TRUE(sem.Release());
    EXPECT_TRUE(sem.Wait(1500));
    EXPECT_TRUE(sem.Release());
    EXPECT_TRUE(sem.Wait());
    EXPECT_TRUE(sem.Remove());
}

TEST_F(SemaphoreTest, ExistingSemaphoreKeepsItsCount)
{
    std::string name = Sem("QrvSemJoin");
    Semaphore first(name.c_str(), 2);
    Semaphore second(name.c_str(), 7);
    ASSERT_TRUE(second.IsOpened());
    EXPECT_TRUE(second.Existed());
    // Two waits that do not block use up the first opener's count: 2, 1, 0.
    EXPECT_TRUE(second.Wait(0));
    EXPECT_TRUE(second.Wait(0));
    EXPECT_FALSE(second.Wait(0)); // the count was 2, not 7
    EXPECT_FALSE(first.Open(name.c_str(), 1)); // already open
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(first.Remove());
}

TEST_F(SemaphoreTest, ClosedSemaphoreRefusesEverything)
{
    Semaphore sem;
    // Must return false at once; blocking here would hang the test run.
    EXPECT_FALSE(sem.Wait());
    EXPECT_FALSE(sem.Wait(10));
    EXPECT_FALSE(sem.Release());
    EXPECT_FALSE(sem.Close());
    EXPECT_FALSE(sem.Remove());
}

TEST_F(SemaphoreTest, RemoveAfterCloseRemovesTheName)
{
    std::string name = Sem("QrvSemRemove");
    Semaphore sem(name.c_str(), 1);
    ASSERT_TRUE(sem.Close());
    EXPECT_TRUE(sem.Remove());
    // Opened without O_CREAT, so it succeeds only if the name still exists.
    sem_t* probe = sem_open(name.c_str(), 0);
    EXPECT_EQ(probe, SEM_FAILED);
    if (probe != SEM_FAILED)
        sem_close(probe);
}

using ProcessMutexTest = NamedObjects;

TEST_F(ProcessMutexTest, ReentryIsNotCountedAndReleaseFreesForAnotherProcess)
{
    std::string name = Sem("QrvMtxReenter");
    Mutex mutex(name.c_str(), false);
    ASSERT_TRUE(mutex.IsOpened());
    EXPECT_FALSE(mutex.Existed());
    EXPECT_TRUE(mutex.Wait());
    // The holder passes again at once. This second wait adds no level, so the single Release below
    // frees the lock.
    EXPECT_TRUE(mutex.Wait(10));

    int rc = OsTest::RunInChild([&] {
        Mutex other(name.c_str(), false);
        // The child uses an object of its own, opened by name; its wait must run out while the
        // parent holds the lock.
        return other.Existed() && !other.Wait(100) ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);

    EXPECT_TRUE(mutex.Release());
    rc = OsTest::RunInChild([&] {
        Mutex other(name.c_str(), false);
        // Had re-entry been counted, one Release after two waits would leave the lock taken and
        // this would time out with status 1. The 2000 ms stay well below RunInChild's limit of
        // 10000.
        if (!other.Wait(2000))
            return 1;
        return other.Release() ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(mutex.Remove());
}

TEST_F(ProcessMutexTest, OpenTwiceFailsAndKeepsItOpen)
{
    std::string name = Sem("QrvMtxTwice");
    Mutex mutex(name.c_str(), true);
    EXPECT_FALSE(mutex.Open(name.c_str(), false));
    EXPECT_TRUE(mutex.IsOpened());
    EXPECT_TRUE(mutex.Wait(0)); // still the owner
    EXPECT_TRUE(mutex.Remove());
}

TEST_F(ProcessMutexTest, ReleaseByAnotherThreadFailsAndLeavesItHeld)
{
    std::string name = Sem("QrvMtxForeign");
    Mutex mutex(name.c_str(), true);
    // Already the owner through the constructor's true, so this passes by re-entry and confirms
    // the ownership.
    ASSERT_TRUE(mutex.Wait(0));
    bool released = true;
    // Starts as true so that only a refused Release can turn it false; the join comes before the
    // read, so the two threads never race on it.
    std::thread([&] { released = mutex.Release(); }).join();
    EXPECT_FALSE(released);
    bool gotIt = true;
    std::thread([&] { gotIt = mutex.Wait(50); }).join();
    EXPECT_FALSE(gotIt);
    // The owner can still release, so the foreign attempt changed nothing.
    EXPECT_TRUE(mutex.Release());
    EXPECT_TRUE(mutex.Remove());
}

TEST_F(ProcessMutexTest, InitiallyOwnedWhileAnotherProcessHoldsIt)
{
    std::string name = Sem("QrvMtxBusy");
    Mutex holder(name.c_str(), true);
    ASSERT_TRUE(holder.Wait(0));
    int rc = OsTest::RunInChild([&] {
        Mutex late;
        // Asking for initial ownership of a busy lock neither blocks nor fails, so a caller learns
        // whether it holds the lock only by waiting.
        if (!late.Open(name.c_str(), true))
            return 1;               // Open itself succeeds ...
        return late.Wait(50) ? 2 : 0; // ... but the lock is not held
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(holder.Remove());
}

TEST_F(ProcessMutexTest, DestroyingGivesTheLockBackOnlyForTheHolder)
{
    std::string name = Sem("QrvMtxDestroy");
    // A second object on the same name, opened first, that checks from outside whether the lock is
    // free.
    Mutex probe(name.c_str(), false);
    {
        Mutex held(name.c_str(), true);
        ASSERT_TRUE(held.Wait(0));
    }
    EXPECT_TRUE(probe.Wait(0));
    EXPECT_TRUE(probe.Release());

    auto* other = new Mutex(name.c_str(), true);
    ASSERT_TRUE(other->Wait(0));
    // Deleted on a thread that does not hold the lock, so the destructor must not give it back.
    std::thread([&] { delete other; }).join(); // not the holder: stays taken
    // Runs on the very thread that took the lock through the deleted object, yet fails: re-entry
    // belongs to the object, not to the name.
    EXPECT_FALSE(probe.Wait(50));
    EXPECT_TRUE(probe.Remove());
}

TEST_F(ProcessMutexTest, ThreadsOfOneProcessShareOneObject)
{
    // Two threads take turns through one object; a lost ownership would make
    // a Release fail and leave the lock taken for good.
    std::string name = Sem("QrvMtxShared");
    Mutex mutex(name.c_str(), false);
    std::atomic<int> failures{0};
    // A plain int on purpose: only the mutex protects it, so broken exclusion can show up as lost
    // increments.
    int counter = 0;
    auto worker = [&] {
        // Stops at the first failure of either thread, so a stuck lock ends the test after one
        // timeout instead of thousands.
        for (int i = 0; i < 20000 && failures == 0; ++i) {
            if (!mutex.Wait(2000)) {
                ++failures;
                return;
            }
            ++counter;
            if (!mutex.Release())
                ++failures;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
    // Two threads of 20000 rounds each.
    EXPECT_EQ(counter, 40000);
    EXPECT_TRUE(mutex.Remove());
}

// Without an Open there is neither a handle nor a name, so each call reports false instead of
// blocking or crashing.
TEST_F(ProcessMutexTest, ClosedMutexRefusesAndRemoveOfNeverOpenedFails)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.Wait());
    EXPECT_FALSE(mutex.Wait(0));
    EXPECT_FALSE(mutex.Release());
    EXPECT_FALSE(mutex.Close());
    EXPECT_FALSE(mutex.Remove());
}

}  // namespace OsProcessesTestCases
}  // namespace
