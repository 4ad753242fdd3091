// The live shared configuration: creation and attachment across processes,
// commits and their bookkeeping, the process lock, saves and the IP
// configuration bridge.
//
// Every test process uses inter-process names of its own (QRV_IPC_PREFIX)
// and a temporary file root; each test removes the shared memory it made.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <syslog.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/System/Os/IpcName.h"
#include "Dependencies/ConfigurationException.h"
#include "Dependencies/FeaturesFiles.h"
#include "Dependencies/SystemHardware.h"
#include "Dependencies/Tests/LockHolderChild.h"
#include "ParameterStore/SharedConfiguration.h"
#include "StoreTestSupport.h"
#include <QrvTest/IpcPrefix.h>
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SharedConfigurationTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using System::ProcessLockGuard;
using System::SharedConfiguration;
using Clock = std::chrono::steady_clock;

namespace {

// A bridge whose running-configuration request can be raised by the test;
// RunningConfigurationUpdated clears it, as the real bridge does.
struct FlaggedBridge : StoreTestSupport::RecordingBridge
{
    bool NeedToUpdateRunningConfiguration() override { return needed; }
    void RunningConfigurationUpdated() override
    {
        RecordingBridge::RunningConfigurationUpdated();
        needed = false;
    }
    bool needed = false;
};

void RemoveSharedObjects()
{
    shm_unlink(Jvx::Os::IpcName(SharedConfiguration::metaDataName).c_str());
    shm_unlink(Jvx::Os::IpcName(SharedConfiguration::dataName).c_str());
}

class SharedConfigurationTest : public TestRoot
{
protected:
    SharedConfigurationTest() : TestRoot("mnt/APPS/data/setup") {}

    static void SetUpTestSuite() { QrvTest::UseIpcPrefix("qrvtest"); }
    static void TearDownTestSuite() { QrvTest::RemoveIpcObjects(); }

    void SetUp() override
    {
        TestRoot::SetUp();
        RemoveSharedObjects();
        previous = InstallIPConfigurationBridge(&bridge);
    }
    void TearDown() override
    {
        InstallIPConfigurationBridge(previous);
        RemoveSharedObjects();
        TestRoot::TearDown();
    }

    // A private copy of the live configuration with one name changed.
    static CConfig Renamed(const SharedConfiguration& shared, const char* name)
    {
        CConfig candidate;
        candidate.ExactCopyFrom(shared.GetConfiguration());
        EXPECT_EQ(candidate.SetParamValue(CFG_PARAM_CONFIG_NAME, name), CFG_RC_OK);
        return candidate;
    }
    static Validation::Result Commit(SharedConfiguration& shared, CConfig& candidate,
                                     SECURITY_LEVEL level = SECURITY_LEVEL_USER)
    {
        return shared.CommitConfiguration(candidate, CFG_CATEGORY_FULL_MASK, level, false, nullptr);
    }
    // What the creator fills the blob with: a reset of a cleared blob.
    static CConfig Defaults()
    {
        Data::ConfigData cleared;
        CConfig reset(Data::MakeUndeletableDataPointer(&cleared), System::Hardware(),
                      System::FeaturesFiles::GetFeatures());
        reset.ResetConfig(CFG_CATEGORY_FULL_MASK, true);
        CConfig defaults;
        defaults.ExactCopyFrom(reset);
        return defaults;
    }
    // The first apply brings the derived parameters (audio matrices, bit
    // rates, monitoring formats) in line with the reset values; later
    // commits change only what their candidate changed.
    static void Settle(SharedConfiguration& shared)
    {
        CConfig same;
        same.ExactCopyFrom(shared.GetConfiguration());
        shared.CommitConfiguration(same, CFG_CATEGORY_FULL_MASK, SECURITY_LEVEL_PROTECTED, false, nullptr);
    }
    static std::string Name(const CConfig& c)
    {
        char text[CFG_STRING_SLOT_SIZE] = {};
        c.GetParamValue(CFG_PARAM_CONFIG_NAME, text, sizeof text);
        return text;
    }
    static int Wait(pid_t child)
    {
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    FlaggedBridge bridge;
    IIPConfigurationBridge* previous = nullptr;
    // Commits and saves of the default configuration: what the rules refuse
    // is tested with them.
    StoreTestSupport::WithoutConfigurationRules rulesAside;
};

} // namespace

TEST_F(SharedConfigurationTest, FirstProcessCreatesLaterProcessesAttachAndSeeCommits)
{
    SharedConfiguration shared;
    EXPECT_TRUE(shared.HasCurrentProcessCreatedConfiguration());
    EXPECT_TRUE(shared.IsDataVersionValid());
    EXPECT_EQ(shared.UID(), 0u);
    EXPECT_TRUE(shared.ChangedParametersFromLastCommit().Empty());
    EXPECT_TRUE(shared.GetConfiguration().HasExternalData());

    // Filled with the defaults of a reset, not left at zeros.
    CConfig defaults = Defaults();
    EXPECT_TRUE(shared.GetConfiguration().Equals(defaults));
    EXPECT_NE(shared.GetConfiguration().GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA), 0u);
    // Writes outside a commit are refused.
    EXPECT_EQ(shared.GetConfiguration().SetParamValue(CFG_PARAM_NB_PLAYER, 2u), CFG_RC_LIVE_CONFIGURATION);

    CConfig first = Renamed(shared, "first");
    ASSERT_LT(Commit(shared, first).GetReturnCode(), CFG_RC_FIRST_ERROR);

    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Through the process-wide instance, as every server process does.
        SharedConfiguration& attached = System::Configuration();
        int failures = 0;
        failures |= attached.HasCurrentProcessCreatedConfiguration() ? 1 : 0;
        failures |= attached.IsDataVersionValid() ? 0 : 2;
        failures |= Name(attached.GetConfiguration()) == "first" ? 0 : 4;
        failures |= attached.UID() == 1 ? 0 : 8;
        CConfig second = Renamed(attached, "second");
        failures |= Commit(attached, second).GetReturnCode() < CFG_RC_FIRST_ERROR ? 0 : 16;
        _exit(failures);
    }
    EXPECT_EQ(Wait(child), 0);
    EXPECT_EQ(Name(shared.GetConfiguration()), "second");
    EXPECT_EQ(shared.UID(), 2u);

    // A second object in the same process attaches as well.
    SharedConfiguration again;
    EXPECT_FALSE(again.HasCurrentProcessCreatedConfiguration());
    EXPECT_EQ(Name(again.GetConfiguration()), "second");
}

TEST_F(SharedConfigurationTest, CommitsRecordWhatChanged)
{
    SharedConfiguration shared;
    Settle(shared);
    unsigned const settled = shared.UID();
    CConfig renamed = Renamed(shared, "renamed");
    Validation::Result const result = Commit(shared, renamed);
    EXPECT_LT(result.GetReturnCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(shared.UID(), settled + 1);
    EXPECT_TRUE(shared.IsAnalyzeFlagUp());
    EXPECT_EQ(shared.ChangedParametersFromLastCommit(), ParameterIdentifiers(CFG_PARAM_CONFIG_NAME));
    EXPECT_TRUE(shared.HasValueChangedDuringLastCommit(CFG_PARAM_CONFIG_NAME));
    EXPECT_FALSE(shared.HasValueChangedDuringLastCommit(CFG_PARAM_NB_PLAYER));
    EXPECT_FALSE(shared.HasValueChangedDuringLastCommit(CFG_PARAM_NONE));
    EXPECT_FALSE(shared.HasValueChangedDuringLastCommit(static_cast<CONFIGPARAM>(85)));
    EXPECT_TRUE(shared.AreAllParametersThatChangedInLastSetConfigInFilter(CFG_CATEGORY_CONFIG_NAME));
    EXPECT_FALSE(shared.AreAllParametersThatChangedInLastSetConfigInFilter(1ull << 13));

    // A commit that changes nothing leaves the counter, the changed rows
    // and the flags as they were.
    shared.SetAnalyzeFlag(false);
    CConfig same = Renamed(shared, "renamed");
    Commit(shared, same);
    EXPECT_EQ(shared.UID(), settled + 1);
    EXPECT_FALSE(shared.IsAnalyzeFlagUp());
    EXPECT_EQ(shared.ChangedParametersFromLastCommit(), ParameterIdentifiers(CFG_PARAM_CONFIG_NAME));

    // Several values at once: one more commit, every changed row recorded.
    CConfig several = Renamed(shared, "several");
    unsigned const stop = shared.GetConfiguration().GetIntegerParameterValue(CFG_PARAM_STOP_ON_FIRST_IMAGE);
    ASSERT_EQ(several.SetParamValue(CFG_PARAM_STOP_ON_FIRST_IMAGE, stop == 0 ? 1u : 0u), CFG_RC_OK);
    EXPECT_LT(Commit(shared, several).GetReturnCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(shared.UID(), settled + 2);
    EXPECT_TRUE(shared.IsAnalyzeFlagUp());
    ParameterIdentifiers expected(CFG_PARAM_CONFIG_NAME);
    expected.Add(CFG_PARAM_STOP_ON_FIRST_IMAGE);
    EXPECT_EQ(shared.ChangedParametersFromLastCommit(), expected);
    EXPECT_FALSE(shared.AreAllParametersThatChangedInLastSetConfigInFilter(CFG_CATEGORY_CONFIG_NAME));
    EXPECT_TRUE(shared.AreAllParametersThatChangedInLastSetConfigInFilter(CFG_CATEGORY_CONFIG_NAME | 1ull << 40));

    // A refused commit changes nothing: the player count is protected.
    CConfig players = Renamed(shared, "players");
    unsigned const count = shared.GetConfiguration().GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    ASSERT_EQ(players.SetParamValue(CFG_PARAM_NB_PLAYER, count == 1 ? 2u : 1u), CFG_RC_OK);
    EXPECT_EQ(Commit(shared, players).GetReturnCode(), 12548);
    EXPECT_EQ(shared.UID(), settled + 2);
    EXPECT_EQ(Name(shared.GetConfiguration()), "several");

    // The list can be set by hand; unknown identifiers are passed over.
    ParameterIdentifiers list(CFG_PARAM_NB_PLAYER);
    list.Add(CFG_PARAM_NONE);
    shared.UpdateChangedParametersFromLastCommit(list);
    EXPECT_EQ(shared.ChangedParametersFromLastCommit(), ParameterIdentifiers(CFG_PARAM_NB_PLAYER));
    shared.UpdateChangedParametersFromLastCommit(ParameterIdentifiers());
    EXPECT_TRUE(shared.AreAllParametersThatChangedInLastSetConfigInFilter(0));
}

TEST_F(SharedConfigurationTest, InterProcessFlags)
{
    SharedConfiguration shared;
    struct Case
    {
        std::uint32_t before;
        std::uint32_t flags;
        bool clear;
        std::uint32_t after;
    };
    const Case cases[] = {
        {0x1, 0x3, true, 0x1},    // not all set: unchanged
        {0x3, 0x3, true, 0x0},    // all set: cleared
        {0x13, 0x3, true, 0x10},  // other bits stay
        {0x1, 0x3, false, 0x3},   // set
        {0x0, 0x0, true, 0x0},
    };
    for (const Case& c : cases) {
        // Clear the word: set every bit, then clear them all.
        shared.SetInterProcFlag(static_cast<INTER_PROC_FLAGS>(0xFFFFFFFFu));
        shared.SetInterProcFlag(static_cast<INTER_PROC_FLAGS>(0xFFFFFFFFu), true);
        shared.SetInterProcFlag(static_cast<INTER_PROC_FLAGS>(c.before));
        ASSERT_TRUE(shared.CheckInterProcFlag(static_cast<INTER_PROC_FLAGS>(c.before)));
        shared.SetInterProcFlag(static_cast<INTER_PROC_FLAGS>(c.flags), c.clear);
        EXPECT_TRUE(shared.CheckInterProcFlag(static_cast<INTER_PROC_FLAGS>(c.after))) << c.before << " " << c.flags;
        EXPECT_EQ(shared.IsAnalyzeFlagUp(), (c.after & 0x10) != 0);
        EXPECT_EQ(shared.CheckInterProcFlag(static_cast<INTER_PROC_FLAGS>(0x3)), (c.after & 0x3) == 0x3);
    }
    shared.SetAnalyzeFlag(true);
    EXPECT_TRUE(shared.CheckInterProcFlag(INTER_PROC_FLAG_ANALYZE));
    shared.SetAnalyzeFlag(false);
    EXPECT_FALSE(shared.IsAnalyzeFlagUp());
}

TEST_F(SharedConfigurationTest, AnotherProcessHoldingTheLockRefusesCommitAndSave)
{
    SharedConfiguration shared;
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            ProcessLockGuard guard;
            char const state = guard.Good() ? 'y' : 'n';
            if (write(ready[1], &state, 1) != 1)
                _exit(2);
            // Held until the test has seen both refusals (at most 10 s).
            pollfd wait{release[0], POLLIN, 0};
            poll(&wait, 1, 10000);
        }  // gives the lock back
        _exit(0);
    }
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');

    CConfig renamed = Renamed(shared, "refused");
    auto start = Clock::now();
    Validation::Result const result = Commit(shared, renamed);
    double const waited = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(result.GetCode(), CFG_RC_LOCK_NOT_OBTAINED);
    EXPECT_TRUE(result.GetParameters().Empty());
    EXPECT_GE(waited, 1.4);
    EXPECT_LT(waited, 5.0);
    EXPECT_EQ(Name(shared.GetConfiguration()), "");
    EXPECT_EQ(shared.UID(), 0u);
    EXPECT_FALSE(shared.IsAnalyzeFlagUp());

    EXPECT_EQ(shared.SaveToFile("/mnt/APPS/data/setup/cfg00001.lin", true), CFG_RC_LOCK_NOT_OBTAINED);
    EXPECT_FALSE(std::filesystem::exists(root / "mnt/APPS/data/setup/cfg00001.lin"));
    char const go = 'g';
    EXPECT_EQ(write(release[1], &go, 1), 1);
    EXPECT_EQ(Wait(child), 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);

    // Once the holder has gone, commits go through again.
    EXPECT_LT(Commit(shared, renamed).GetReturnCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(shared.UID(), 1u);
}

TEST_F(SharedConfigurationTest, ACommitTakesOverTheLockOfAKilledProcess)
{
    SharedConfiguration shared;
    pid_t const child = CfgTest::StartLockHolderUntilKilled();
    ASSERT_GT(child, 0);
    // Killed holding the lock, and not reaped yet: a process that has ended
    // all the same.
    ASSERT_EQ(kill(child, SIGKILL), 0);

    // The log goes to standard error as well, and standard error to a file.
    std::string path = QrvTest::TempPattern("qrvcommit");
    int const file = mkstemp(path.data());
    ASSERT_GE(file, 0);
    int const saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    openlog("SharedConfigurationTests", LOG_PERROR, LOG_USER);
    CConfig renamed = Renamed(shared, "after a killed holder");
    auto const start = Clock::now();
    Validation::Result const result = Commit(shared, renamed);
    double const waited = std::chrono::duration<double>(Clock::now() - start).count();
    closelog();
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::string const log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path.c_str());

    EXPECT_LT(result.GetReturnCode(), CFG_RC_FIRST_ERROR);
    EXPECT_EQ(Name(shared.GetConfiguration()), "after a killed holder");
    EXPECT_EQ(shared.UID(), 1u);
    EXPECT_LT(waited, 5.0);
    EXPECT_NE(log.find("holder process " + std::to_string(child) + " ended"), std::string::npos) << log;
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
}

namespace {

int fillingSignal = -1;

// The creator is slowed down in the middle of building the live
// configuration: it tells the test, then takes its time.
void SlowFilling()
{
    char const go = 'f';
    if (write(fillingSignal, &go, 1) != 1)
        _exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

} // namespace

TEST_F(SharedConfigurationTest, AttacherNeverSeesAHalfBuiltConfiguration)
{
    int filling[2];
    ASSERT_EQ(pipe(filling), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        fillingSignal = filling[1];
        SharedConfiguration creator(&SlowFilling);
        _exit(creator.HasCurrentProcessCreatedConfiguration() ? 0 : 1);
    }
    char go = 0;
    ASSERT_EQ(read(filling[0], &go, 1), 1);
    // The creator is now filling the blob.
    SharedConfiguration attached;
    EXPECT_FALSE(attached.HasCurrentProcessCreatedConfiguration());
    EXPECT_TRUE(attached.IsDataVersionValid());
    CConfig defaults = Defaults();
    EXPECT_TRUE(attached.GetConfiguration().Equals(defaults));
    EXPECT_EQ(Wait(child), 0);
    close(filling[0]);
    close(filling[1]);
}

TEST_F(SharedConfigurationTest, SaveBringsTheRunningIpConfigurationUpToDateOnlyAfterAGoodSave)
{
    SharedConfiguration shared;
    CConfig& live = shared.GetConfiguration();
    // Straight into the blob, as a test fixture: IP codecs on line 3.
    ASSERT_EQ(live.Set(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7u), CFG_RC_OK);
    ASSERT_EQ(live.Set(CFG_PARAM_QRV_LINE, 2u), CFG_RC_OK);
    CONFIGPARAM offending = CFG_PARAM_NONE;
    for (int i = 0; i < 32 && live.CheckConfig(offending) != CFG_RC_OK; ++i)
        live.Set(offending, [&] {
            PARAM_DATA data;
            data.descriptor.id = offending;
            live.GetParamData(data);
            return data.descriptor.defaultValue;
        }());
    const char* const path = "/mnt/APPS/data/setup/cfg00003.lin";
    using Calls = std::vector<std::pair<std::string, int>>;

    // Refused by the checks: neither the copy nor the acknowledgement, and
    // the request stays for the next good save.
    bridge.needed = true;
    unsigned const users = live.GetIntegerParameterValue(CFG_PARAM_NB_USER);
    ASSERT_EQ(live.Set(CFG_PARAM_NB_USER, 0u), CFG_RC_OK);
    EXPECT_EQ(shared.SaveToFile(path), CFG_RC_OUT_OF_BOUNDS);
    EXPECT_TRUE(bridge.calls.empty());
    EXPECT_TRUE(bridge.needed);

    // A good save copies the line to the running configuration.
    ASSERT_EQ(live.Set(CFG_PARAM_NB_USER, users), CFG_RC_OK);
    EXPECT_EQ(shared.SaveToFile(path), CFG_RC_OK);
    EXPECT_TRUE(std::filesystem::exists(root / "mnt/APPS/data/setup/cfg00003.lin"));
    EXPECT_EQ(bridge.calls, (Calls{{"update", 3}, {"copy", 3}, {"updated", 0}}));
    EXPECT_FALSE(bridge.needed);

    // Without a request only the acknowledgement.
    bridge.calls.clear();
    EXPECT_EQ(shared.SaveToFile(path, true), CFG_RC_OK);
    EXPECT_EQ(bridge.calls, (Calls{{"update", 3}, {"updated", 0}}));

    // Without IP codecs the bridge is not asked at all.
    bridge.calls.clear();
    bridge.needed = true;
    ASSERT_EQ(live.Set(CFG_PARAM_VIDEO_3G_DUAL_MODE, 0u), CFG_RC_OK);
    EXPECT_EQ(shared.SaveToFile(path, true), CFG_RC_OK);
    EXPECT_TRUE(bridge.calls.empty());
    EXPECT_TRUE(bridge.needed);
}

TEST_F(SharedConfigurationTest, SharedMemoryThatCannotBeMadeThrows)
{
    // A name that no shared-memory object can have.
    setenv(Jvx::Os::IpcPrefixVariable, "no/such/folder_", 1);
    try {
        SharedConfiguration shared;
        ADD_FAILURE() << "constructed";
    } catch (const ConfigurationException& e) {
        EXPECT_EQ(e.GetMessage(), "Failed to initialize shared object");
    }
    SetUpTestSuite();
}

TEST_F(SharedConfigurationTest, ConcurrentCommitsFromSeveralProcessesLoseNothing)
{
    // Each process owns one parameter and commits only it, alternating
    // between two values, so that every commit changes something.
    constexpr unsigned Processes = 4;
    constexpr unsigned Commits = 40;
    const CONFIGPARAM owned[Processes] = {CFG_PARAM_PROTOCOL_TEST, CFG_PARAM_SONY_FFRW, CFG_PARAM_USE_EVERTZ,
                                          CFG_PARAM_LOUTH98};
    SharedConfiguration shared;
    unsigned const before = shared.UID();
    pid_t children[Processes];
    for (unsigned i = 0; i < Processes; ++i) {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            SharedConfiguration attached;
            int failures = 0;
            ParameterIdentifiers const only(owned[i]);
            for (unsigned n = 0; n < Commits; ++n) {
                CConfig candidate;
                candidate.ExactCopyFrom(attached.GetConfiguration());
                candidate.Set(owned[i], 1 + (n & 1));
                Validation::Result const result = attached.CommitConfiguration(
                    candidate, 1ull << 40, SECURITY_LEVEL_USER, false, &only);
                failures += result.GetReturnCode() >= CFG_RC_FIRST_ERROR ? 1 : 0;
            }
            _exit(failures > 0 ? 1 : 0);
        }
    }
    for (pid_t child : children)
        EXPECT_EQ(Wait(child), 0);
    EXPECT_EQ(shared.UID() - before, Processes * Commits);
    for (CONFIGPARAM id : owned)
        EXPECT_EQ(shared.GetConfiguration().GetIntegerParameterValue(id), 1 + ((Commits - 1) & 1)) << id;
}

}  // namespace SharedConfigurationTestsCases
}  // namespace
