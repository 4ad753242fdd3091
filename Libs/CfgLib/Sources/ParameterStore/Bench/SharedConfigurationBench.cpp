// Commits to the live shared configuration: the latency of a one-parameter
// commit beside its floor (the named semaphore taken and given back around
// a copy of the value blob), and commits per second from several processes
// at once, with the check that no commit is lost.
//
// The shared memory and the lock use names of this process's own
// (QRV_IPC_PREFIX), removed at exit.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Core/System/Os/IpcName.h"
#include "ParameterStore/SharedConfiguration.h"

using namespace Qrv::Tavrolix::Configuration;
using System::SharedConfiguration;

namespace {

const char* const BaselineSemaphore = "CommitBaseline";

// Every shared memory and semaphore of the program's prefix (the store's,
// its lock's holder record, the baseline's semaphore), as a run of the
// product removes its own.
void RemoveObjects()
{
    char const* const prefix = std::getenv(Jvx::Os::IpcPrefixVariable);
    if (prefix != nullptr)
        Jvx::Os::RemoveIpcObjects(prefix);
}

SharedConfiguration& Shared()
{
    static SharedConfiguration* const shared = [] {
        std::string const prefix = "qrvbench" + std::to_string(getpid()) + "_";
        setenv(Jvx::Os::IpcPrefixVariable, prefix.c_str(), 1);
        RemoveObjects();
        std::atexit(&RemoveObjects);
        return new SharedConfiguration;
    }();
    return *shared;
}

// Parameters that the commits change, one per process.
constexpr CONFIGPARAM Owned[8] = {CFG_PARAM_PROTOCOL_TEST, CFG_PARAM_SONY_FFRW,    CFG_PARAM_USE_EVERTZ,
                                  CFG_PARAM_LOUTH98,       CFG_PARAM_VDCP_MIX,     CFG_PARAM_ODETICS_IDPYV,
                                  CFG_PARAM_VDCP_IDPYV,    CFG_PARAM_VDCP_NOSTOP_REC};
// Their category (bit 40): a commit of them is not validated as a whole.
constexpr unsigned long long OwnedCategory = 1ull << 40;

CConfig Candidate(const SharedConfiguration& shared, CONFIGPARAM id, unsigned value)
{
    CConfig candidate;
    candidate.ExactCopyFrom(shared.GetConfiguration());
    candidate.Set(id, value);
    return candidate;
}

// The floor of a commit: the named semaphore taken and given back around a
// copy of the whole value blob.
void CommitBaselineSemaphoreAndCopy(benchmark::State& state)
{
    Shared();
    sem_t* const semaphore = sem_open(Jvx::Os::IpcName(BaselineSemaphore).c_str(), O_CREAT, 0660, 1);
    if (semaphore == SEM_FAILED) {
        state.SkipWithError("sem_open failed");
        return;
    }
    std::vector<unsigned char> live(Data::BlobSize, 1), copy(Data::BlobSize, 0);
    for (auto _ : state) {
        sem_wait(semaphore);
        std::memcpy(copy.data(), live.data(), live.size());
        benchmark::DoNotOptimize(copy.data());
        sem_post(semaphore);
        benchmark::ClobberMemory();
    }
    sem_close(semaphore);
}
BENCHMARK(CommitBaselineSemaphoreAndCopy);

// One parameter committed alone (restricted to its identifier), alternating
// between two values so that every commit changes the live configuration.
void CommitOneParameter(benchmark::State& state)
{
    SharedConfiguration& shared = Shared();
    CConfig candidates[2] = {Candidate(shared, Owned[0], 1), Candidate(shared, Owned[0], 2)};
    ParameterIdentifiers const only(Owned[0]);
    unsigned const before = shared.UID();
    // Start with the value the live configuration does not hold.
    std::size_t const start = shared.GetConfiguration().GetIntegerParameterValue(Owned[0]) == 1 ? 1 : 0;
    std::size_t n = 0;
    for (auto _ : state) {
        auto const result = shared.CommitConfiguration(candidates[(start + n++) & 1], OwnedCategory,
                                                       SECURITY_LEVEL_USER, false, &only);
        benchmark::DoNotOptimize(result.GetCode());
    }
    if (shared.UID() - before != n)
        state.SkipWithError("a commit that changed a value did not count");
}
BENCHMARK(CommitOneParameter);

// The configuration name committed with its category: the candidate is
// validated as a whole first, as an operator's change of a validated
// parameter is.
void CommitOneValidatedParameter(benchmark::State& state)
{
    SharedConfiguration& shared = Shared();
    CConfig first = Candidate(shared, CFG_PARAM_CONFIG_NAME, 0);
    first.Set(CFG_PARAM_CONFIG_NAME, "bench-a");
    CConfig second = first;
    second.Set(CFG_PARAM_CONFIG_NAME, "bench-b");
    CConfig* candidates[2] = {&first, &second};
    std::size_t n = 0;
    for (auto _ : state) {
        auto const result = shared.CommitConfiguration(*candidates[n++ & 1], CFG_CATEGORY_CONFIG_NAME,
                                                       SECURITY_LEVEL_USER, false, nullptr);
        benchmark::DoNotOptimize(result.GetCode());
    }
}
BENCHMARK(CommitOneValidatedParameter);

// N processes at once, each committing 1,000 changes of its own parameter.
// The commit counter must rise by exactly the number of commits, and every
// process's last value must be in place.
void ConcurrentCommits(benchmark::State& state)
{
    SharedConfiguration& shared = Shared();
    auto const processes = static_cast<unsigned>(state.range(0));
    constexpr unsigned Commits = 1000;
    std::uint64_t total = 0;
    for (auto _ : state) {
        unsigned const before = shared.UID();
        // Each process starts with the value its parameter does not hold.
        unsigned starts[8] = {};
        for (unsigned i = 0; i < processes; ++i)
            starts[i] = shared.GetConfiguration().GetIntegerParameterValue(Owned[i]) == 1 ? 1 : 0;
        std::vector<pid_t> children;
        for (unsigned i = 0; i < processes; ++i) {
            pid_t const child = fork();
            if (child == 0) {
                SharedConfiguration attached;
                ParameterIdentifiers const only(Owned[i]);
                int failures = 0;
                for (unsigned n = 0; n < Commits; ++n) {
                    CConfig candidate = Candidate(attached, Owned[i], 1 + ((starts[i] + n) & 1));
                    auto const result =
                        attached.CommitConfiguration(candidate, OwnedCategory, SECURITY_LEVEL_USER, false, &only);
                    failures += result.GetReturnCode() >= CFG_RC_FIRST_ERROR ? 1 : 0;
                }
                _exit(failures == 0 ? 0 : 1);
            }
            children.push_back(child);
        }
        bool failed = false;
        for (pid_t child : children) {
            int status = 0;
            failed |= child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                      WEXITSTATUS(status) != 0;
        }
        bool lost = shared.UID() - before != processes * Commits;
        for (unsigned i = 0; i < processes; ++i)
            lost |= shared.GetConfiguration().GetIntegerParameterValue(Owned[i]) != 1 + ((starts[i] + Commits - 1) & 1);
        if (failed || lost) {
            state.SkipWithError(failed ? "a process failed to commit" : "a commit was lost");
            return;
        }
        total += processes * Commits;
    }
    state.counters["commits/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(ConcurrentCommits)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
