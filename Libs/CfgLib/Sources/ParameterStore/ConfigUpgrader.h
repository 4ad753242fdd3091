#pragma once
// Brings a configuration line written by an older version up to date, right
// after it has been loaded: parameters newer than the file are initialised,
// the private parameters reset, and the steps of the versions the file
// predates run. Every write is a validating write of the live store; a
// refused write leaves its parameter as loaded.

#include <memory>

#include "Dependencies/Version.h"
#include "ParameterStore/ConfigModel.h"

class CConfigControl;

namespace Qrv::Tavrolix::Configuration {

class ConfigUpgrader
{
public:
    ConfigUpgrader(CConfigControl& store, CONFIGPARAM lastLoaded);
    ~ConfigUpgrader();

    void Upgrade(unsigned long long mask);
    // The stored version; an empty or unreadable text has every part absent.
    Version GetVersion() const;
    static bool IsVersionGreaterThanCurrent(const Version& version);

    void UpgradeNewParameters(unsigned long long mask);
    void UpgradePrivateParameters();
    void UpgradeFromSpecificVersions(const Version& version);
    void UpgradeToSpecificVersions(const Version& version);

    void UpgradeTo_14_00_16();
    void UpgradeTo_14_00_29();
    void UpgradeTo_14_01_03();
    void UpgradeTo_14_01_04();
    void ConvertPrivateSPYVRecValueToNewParameters();
    void ResetIrrelevantRecorderStorageAllocationParameters();
    void UpgradeAudioChassisParameter();
    void UpgradeUnreservedGBEConnections();
    void ResetTimeCodeLinesIfInvalid();
    void UpgradeTevoType();
    void ResetLongGOP_DEPRECATED();
    // The steps of the versions 14.01.12, 15.00.33, 15.03.20, 16.02.03 and
    // 20.03.10 under their versions' names (the table of
    // UpgradeToSpecificVersions calls these).
    void UpgradeTo_14_01_12();
    void UpgradeTo_15_00_33();
    void UpgradeTo_15_03_20();
    void UpgradeTo_16_02_03();
    void UpgradeTo_20_03_10();
    void Init3DEnabledParameter();
    void InitMultiviewer2LayoutParameter();
    void ResetDB15OutputIfInvalid();
    void InitDoramModeParameter();

private:
    CConfigControl& store_;
    // The values as the file left them, untouched by the steps.
    std::unique_ptr<CConfigControl> snapshot_;
    CONFIGPARAM lastLoaded_;
};

} // namespace Qrv::Tavrolix::Configuration
