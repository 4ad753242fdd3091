// A save of the live shared configuration on an IP server, with the bridge
// installed as appcore installs it: the line's document is rebuilt and the
// store's current line is copied to the running configuration.

#include <fstream>

#include "Dependencies/SystemHardware.h"
#include "IPConfigurationBridge/Tests/ServiceFixture.h"
#include "ParameterStore/IPConfigurationBridgeSlot.h"
#include "Validation/ConfigurationValidator.h"
#include "Validation/ParameterValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace SharedSaveTestsCases {

using namespace BridgeTest;
using Qrv::Tavrolix::Configuration::System::SharedConfiguration;
using Strings = std::vector<std::string>;

namespace {

class SharedSave : public ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // A chassis that carries IP configurations, read by the process's
        // hardware description on its first use.
        std::ofstream(root + "/tmp/hardware")
            << Qrv::Tavrolix::Hardware::ServerHardwareSerializer().Serialize(MakeHardware(SH::WZ_ZUB), true);
        ASSERT_EQ(Qrv::Tavrolix::Configuration::System::Hardware().GetChassis(), SH::WZ_ZUB);
        previous = Qrv::Tavrolix::Configuration::InstallIPConfigurationBridge(&Bridge::Seam());
        // What a save refuses is the rules' business, tested with them; here
        // values are judged by their limits only and no whole-configuration
        // rule runs, so that the configuration under test needs no channel
        // layout, codecs, controllers, ports and recording modes that
        // satisfy every rule of the default base configuration.
        CConfigControl().Init();
        rules = CConfigControl::parameterValidator;
        CConfigControl::parameterValidator = &noRules;
        configurationRules = CConfigControl::configurationValidator;
        CConfigControl::configurationValidator = &noConfigurationRules;
    }
    void TearDown() override
    {
        CConfigControl::parameterValidator = rules;
        CConfigControl::configurationValidator = configurationRules;
        Qrv::Tavrolix::Configuration::InstallIPConfigurationBridge(previous);
        ServiceTest::TearDown();
    }

    // The live configuration of an IP server whose current line is 5.
    static void MakeIpServer(CConfig& live)
    {
        ASSERT_EQ(live.Set(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7u), CFG_RC_OK);
        ASSERT_EQ(live.Set(CFG_PARAM_QRV_LINE, 4u), CFG_RC_OK);
        ASSERT_EQ(live.Set(CFG_PARAM_NB_PLAYER, 1u), CFG_RC_OK);
        CONFIGPARAM offending = CFG_PARAM_NONE;
        for (int i = 0; i < 32 && live.CheckConfig(offending) != CFG_RC_OK; ++i)
            live.Set(offending, [&] {
                PARAM_DATA data;
                data.descriptor.id = offending;
                live.GetParamData(data);
                return data.descriptor.defaultValue;
            }());
    }

    std::string Payload(const char* id) const { return service->GetDocument(id).payload; }

    Qrv::Tavrolix::Configuration::IIPConfigurationBridge* previous = nullptr;
    Qrv::Tavrolix::Configuration::Validation::ParameterValidator noRules{{}, {}};
    Qrv::Tavrolix::Configuration::Validation::ParameterValidator* rules = nullptr;
    Qrv::Tavrolix::Configuration::Validation::ConfigurationValidator noConfigurationRules{{}};
    Qrv::Tavrolix::Configuration::Validation::ConfigurationValidator* configurationRules = nullptr;
};

} // namespace

TEST_F(SharedSave, CopiesTheCurrentLineAfterARebuild)
{
    SharedConfiguration shared;
    CConfig& live = shared.GetConfiguration();
    MakeIpServer(live);
    // Line 5 as it was built with one player.
    Bridge::UpdateIPConfiguration(live, 5);
    Bridge::RunningConfigurationUpdated();
    ASSERT_TRUE(log->Take().empty());
    const std::string line5 = Payload("IPConfiguration5");

    // Saving line 3 with two players rebuilds line 3, then copies line 5.
    ASSERT_EQ(live.Set(CFG_PARAM_NB_PLAYER, 2u), CFG_RC_OK);
    EXPECT_EQ(shared.SaveToFile("/mnt/APPS/data/setup/cfg00003.lin"), CFG_RC_OK);
    EXPECT_TRUE(log->Take().empty());
    EXPECT_NE(Payload("IPConfiguration3"), line5);
    EXPECT_EQ(Payload("IPConfiguration_running"), line5);
    EXPECT_FALSE(Bridge::NeedToUpdateRunningConfiguration());

    // Nothing changed: nothing rebuilt, nothing copied.
    const int requests = service->Requests();
    EXPECT_EQ(shared.SaveToFile("/mnt/APPS/data/setup/cfg00003.lin"), CFG_RC_OK);
    EXPECT_EQ(service->Requests(), requests);
}

TEST_F(SharedSave, RefusedSaveCopiesNothingAndAFailedCopyIsLogged)
{
    SharedConfiguration shared;
    CConfig& live = shared.GetConfiguration();
    MakeIpServer(live);
    const char* const path = "/mnt/APPS/data/setup/cfg00003.lin";

    const unsigned users = live.GetIntegerParameterValue(CFG_PARAM_NB_USER);
    ASSERT_EQ(live.Set(CFG_PARAM_NB_USER, 0u), CFG_RC_OK);
    EXPECT_NE(shared.SaveToFile(path), CFG_RC_OK);
    EXPECT_EQ(service->GetDocument("IPConfiguration_running").revision, 0);

    ASSERT_EQ(live.Set(CFG_PARAM_NB_USER, users), CFG_RC_OK);
    ASSERT_EQ(live.Set(CFG_PARAM_NB_PLAYER, 3u), CFG_RC_OK);
    log->Take();
    service->Inject(Service::Fault::Garbage, 1, "copy");
    EXPECT_EQ(shared.SaveToFile(path), CFG_RC_OK);
    EXPECT_EQ(log->Take(), Strings{"Error while trying to copy IPConfiguration line 5 to running."});
    EXPECT_FALSE(Bridge::NeedToUpdateRunningConfiguration());
}

}  // namespace SharedSaveTestsCases
}  // namespace
