#pragma once
// The IP configuration bridge: after the store has saved or loaded a
// configuration line, rebuilds that line's document "IPConfiguration<line>"
// in the configuration service from the legacy values, and copies a line to
// "IPConfiguration_running" when the shared save asks for it. Nothing is
// instantiated; the process-wide state (the last snapshot of each line and
// the running-configuration flag) is guarded by a mutex of its own. No call
// lets an exception out: failures go to the critical sink of Log().

#include <memory>
#include <string>

#include "IPConfigurationBridge/CommonData.h"

class CConfigControl;

namespace Qrv::Configuration {
class Configuration;
class ConfigurationMerger;
} // namespace Qrv::Configuration

namespace Qrv::Tavrolix::Configuration {

class IIPConfigurationBridge;

class IPConfigurationBridge
{
public:
    using Tree = ::Qrv::Configuration::Configuration;
    using Merger = ::Qrv::Configuration::ConfigurationMerger;

    static constexpr int FirstLine = 1;
    static constexpr int LastLine = 16;
    // The store's largest player and recorder counts; larger counts are
    // converted as these.
    static constexpr unsigned MaxPlayers = 6;
    static constexpr unsigned MaxRecorders = 12;
    // Commits of one update: the first and, after out-of-date answers,
    // the retries.
    static constexpr int MaxCommits = 3;
    static constexpr const char* MergerName = "configuration_updater";

    static void UpdateIPConfiguration(const CConfigControl& control, int line);
    static bool NeedToUpdateRunningConfiguration();
    static void RunningConfigurationUpdated();
    static void CopyToRunning(int line);

    // The store's seam to this bridge; Install puts it in the store's slot.
    static IIPConfigurationBridge& Seam();
    static void Install();

    // Where the merger of a line comes from (the configuration service
    // access by default). Tests put a source of their own.
    using MergerSource = std::unique_ptr<Merger> (*)(const std::string& name, int line);
    static MergerSource SetMergerSource(MergerSource source);

    // Forgets every line's snapshot and clears the flag (as at start-up).
    static void ResetForTests();
    // The snapshot the line was last built from; the zero snapshot for a
    // line never built or outside 1 to 16.
    static CommonData LastBuilt(int line);

    // The conversion of a line into its IP configuration tree.
    static void Convert(const CommonData& data, Tree& configuration, const CConfigControl& control);
    static void ConvertStringVersion(std::string version, int& major, int& minor, int& patch);
    static int ConvertSPYVSpeedLegacyToInt(unsigned int legacySpeed);

    // Back to defaults: names, redundancy settings and stream flags of
    // every channel, live-to-tape output and multiviewer port.
    static void ResetDependencyMetadata(const CommonData& data, Tree& configuration);

    // Layout upgrades of the document, oldest first.
    static void Upgrade_0_0_0(const CommonData& data, Tree& configuration);
    static void Upgrade_0_0_1(const CommonData& data, Tree& configuration);
    static void Upgrade_0_0_2(const CommonData& data, Tree& configuration);
};

} // namespace Qrv::Tavrolix::Configuration
