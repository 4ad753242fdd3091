// The update of a line's IP configuration document and the copy to the
// running configuration.

#include "IPConfigurationBridge/IPConfigurationBridge.h"

#include <array>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

#include "IPConfiguration/Logger.h"
#include "IPConfigurationBridge/CfgServerConfigurations.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/IPConfigurationBridgeSlot.h"
#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/ConfigurationMerger.hpp"
#include "Qrv/Configuration/Merge.hpp"

namespace Qrv::Tavrolix::Configuration {

namespace {

// Default merger source, a plain function so that its address fits the MergerSource pointer kept
// in State.
std::unique_ptr<IPConfigurationBridge::Merger> ServiceMerger(const std::string& name, int line)
{
    return CfgServerConfigurations::CreateConfigurationMerger(name, line);
}

// Process-wide state behind the static methods. The mutex guards the snapshots, the flag and the
// source pointer, and each method that touches them takes it itself.
struct State
{
    std::mutex mutex;
    // Entry n - 1 holds the values line n was last built from.
    std::array<CommonData, IPConfigurationBridge::LastLine> commonDataLines{};
    // One flag for all lines: a committed update of any line sets it, and it stays set until
    // RunningConfigurationUpdated or ResetForTests clears it.
    bool needToUpdateRunningConfiguration = false;
    // Callers use this pointer without a null check, which holds because SetMergerSource turns
    // null back into ServiceMerger.
    IPConfigurationBridge::MergerSource source = &ServiceMerger;
};

// The state is built on first use, and the language makes that initialisation thread-safe, so the
// order of static initialisation across source files does not matter.
State& Shared()
{
    static State state;
    return state;
}

void Critical(const std::string& text)
{
    Log().Critical(text.c_str());
}

// The service's revision merged into the local copy, conflicts settled
// with the local values. False when the update failed.
bool UpdateLocalCopy(IPConfigurationBridge::Merger& merger)
{
    // Status 0 is a clean update and 1 an update with conflicts. Every other value counts as a
    // failure and stops the retries in CommitLine.
    const auto update = merger.Update();
    if (update.status == 1) {
        // Conflicts have to be resolved before returning true, because CommitLine commits again
        // straight away.
        merger.Resolve(::Qrv::Configuration::Merge::KeepLocal);
        Critical("Conflicts detected: resolved with local copy");
        Critical("Update done");
        return true;
    }
    if (update.status == 0) {
        Critical("Update done");
        return true;
    }
    Critical("Failed to update local copy!!!");
    return false;
}

// Commits the converted line; a commit refused as out of date is followed
// by an update and another commit. True once a commit succeeded.
bool CommitLine(IPConfigurationBridge::Merger& merger, int line)
{
    // The loop has no condition of its own; it ends on a successful commit, a final refusal or a
    // failed update. With commit results 1, 1, 0 there are three commits with two updates between
    // them, and the answer is true.
    for (int attempt = 1;; ++attempt) {
        const int result = merger.Commit();
        if (result == 0)
            return true;
        Critical("Error Result commit :" + std::to_string(result));
        // Result 1 is the one refusal worth another try. With results 1, 1, 1 the third attempt
        // equals MaxCommits, so the method gives up here without a third update that no commit
        // would follow.
        if (result != 1 || attempt == IPConfigurationBridge::MaxCommits) {
            Critical("Failed to apply IP configuration for line " + std::to_string(line)
                     + "! Error: communication error");
            return false;
        }
        Critical("Cannot commit configuration for line " + std::to_string(line) + ": local copy out-of-date");
        if (!UpdateLocalCopy(merger))
            return false;
    }
}

// The bridge as the store sees it.
class Seam final : public IIPConfigurationBridge
{
public:
    void UpdateIPConfiguration(const CConfigControl& store, int line) override
    {
        IPConfigurationBridge::UpdateIPConfiguration(store, line);
    }
    bool NeedToUpdateRunningConfiguration() override { return IPConfigurationBridge::NeedToUpdateRunningConfiguration(); }
    void CopyToRunning(int line) override { IPConfigurationBridge::CopyToRunning(line); }
    void RunningConfigurationUpdated() override { IPConfigurationBridge::RunningConfigurationUpdated(); }
};

std::string UpdateFailure(int line, const char* what)
{
    return "Error while trying to update IP configuration for line " + std::to_string(line) + " (" + what + ")";
}

} // namespace

// Rebuilds one line's document: checks that the line qualifies, compares it with the cached
// snapshot, converts the fresh values into the merger's tree and commits. Failures are logged
// rather than returned, so a caller cannot tell a failed update from a skipped one.
void IPConfigurationBridge::UpdateIPConfiguration(const CConfigControl& control, int line)
{
    State& state = Shared();
    // The merger goes before the lock is released and before any message
    // of a failure is logged.
    std::unique_ptr<Merger> merger;
    try {
        // Any other value of this parameter, like the chassis tested next, ends the call silently
        // and leaves the document and the snapshot as they are.
        if (!control.IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7))
            return;
        if (control.Hardware().GetChassis() == Hardware::ServerHardware::WZ3_6U)
            return;
        if (line < FirstLine || line > LastLine) {
            Critical("Invalid configuration line number : " + std::to_string(line) + " while updating IPConfiguration");
            return;
        }
        // Held from the snapshot test through the commit, so two updates cannot interleave. The
        // mutex is not recursive, so a merger source must not call back into a bridge method that
        // locks it.
        std::lock_guard<std::mutex> lock(state.mutex);
        CommonData& cached = state.commonDataLines[static_cast<std::size_t>(line - 1)];
        if (!cached.NeedToBeUpdated(control))
            return;
        // Taken once, so the values converted are the same ones that are remembered after the
        // commit.
        const CommonData fresh(control);

        // An inner try of its own, so that a failure to obtain the merger gets its own message
        // instead of the general one from UpdateFailure.
        try {
            merger = state.source(MergerName, line);
        } catch (const std::runtime_error& e) {
            Critical("Error while trying to retrieve IP configuration for line " + std::to_string(line) + " ("
                     + e.what() + ")");
            return;
        } catch (const std::exception& e) {
            Critical("Error while trying to retrieve IP configuration for line " + std::to_string(line) + " ("
                     + e.what() + ")");
            return;
        } catch (...) {
            Critical("Error while trying to retrieve IP configuration for line " + std::to_string(line));
            return;
        }
        // A source may also return null without throwing; the conversion below dereferences the
        // merger.
        if (!merger) {
            Critical("Error while trying to get Merger to IPConfiguration " + std::to_string(line));
            return;
        }

        // The conversion writes straight into the merger's own tree, which is what CommitLine then
        // commits.
        Convert(fresh, merger->GetConfiguration(), control);
        const bool committed = CommitLine(*merger, line);
        merger.reset();
        // Only a committed line counts as built; after a failure the old
        // snapshot stays and the next save or load tries again.
        if (committed) {
            cached = fresh;
            state.needToUpdateRunningConfiguration = true;
        }
    } catch (const std::exception& e) {
        merger.reset();
        Critical(UpdateFailure(line, e.what()));
    } catch (...) {
        merger.reset();
        Critical(UpdateFailure(line, "unknown exception"));
    }
}

bool IPConfigurationBridge::NeedToUpdateRunningConfiguration()
{
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.needToUpdateRunningConfiguration;
}

void IPConfigurationBridge::RunningConfigurationUpdated()
{
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.needToUpdateRunningConfiguration = false;
}

// Unlike an update, this neither checks the line range nor clears the flag; clearing it is left to
// RunningConfigurationUpdated.
void IPConfigurationBridge::CopyToRunning(int line)
{
    State& state = Shared();
    std::unique_ptr<Merger> merger;
    bool copied = false;
    std::string reason;
    try {
        MergerSource source = nullptr;
        {
            // The lock covers just the read of the pointer, so the copy itself does not hold up
            // updates or readers of the flag.
            std::lock_guard<std::mutex> lock(state.mutex);
            source = state.source;
        }
        merger = source(MergerName, line);
        // A null merger makes this false without a call. The reason then stays empty and the
        // message below carries no text in brackets.
        copied = merger && merger->CopyTo("IPConfiguration_running");
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown exception";
    }
    merger.reset();
    if (!copied)
        Critical("Error while trying to copy IPConfiguration line " + std::to_string(line) + " to running."
                 + (reason.empty() ? std::string() : " (" + reason + ")"));
}

IIPConfigurationBridge& IPConfigurationBridge::Seam()
{
    // The word class is needed here: inside this method the plain name Seam finds the member
    // function, which hides the class.
    static class Seam seam;
    return seam;
}

void IPConfigurationBridge::Install()
{
    InstallIPConfigurationBridge(&Seam());
}

// Returns the source it replaces so that a test can put it back; passing null selects the default.
IPConfigurationBridge::MergerSource IPConfigurationBridge::SetMergerSource(MergerSource source)
{
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    MergerSource previous = state.source;
    state.source = source != nullptr ? source : &ServiceMerger;
    return previous;
}

// The merger source is left as it is, so a test that replaced it still has to restore it.
void IPConfigurationBridge::ResetForTests()
{
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.commonDataLines.fill(CommonData());
    state.needToUpdateRunningConfiguration = false;
}

CommonData IPConfigurationBridge::LastBuilt(int line)
{
    State& state = Shared();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (line < FirstLine || line > LastLine)
        return CommonData();
    return state.commonDataLines[static_cast<std::size_t>(line - 1)];
}

} // namespace Qrv::Tavrolix::Configuration
