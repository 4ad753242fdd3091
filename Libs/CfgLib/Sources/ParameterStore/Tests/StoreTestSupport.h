#pragma once
// Helpers shared by the store's tests: raw writes of fixture values, the
// codec generation of the hardware, and a line-file root with a bridge
// that records the configuration lines it is asked to update.

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Dependencies/Tests/TestRoot.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/IPConfigurationBridgeSlot.h"
#include "Validation/ConfigurationValidator.h"

namespace StoreTestSupport {

// For tests about what an apply or a save does rather than what the rules
// refuse (tested with the rules): while it lives, values are still judged
// one by one but no whole-configuration rule runs, so a default or
// hand-built store needs no channel layout, codecs, controllers and
// recording modes that satisfy every rule.
class WithoutConfigurationRules
{
public:
    WithoutConfigurationRules()
    {
        CConfigControl().Init();
        saved = CConfigControl::configurationValidator;
        CConfigControl::configurationValidator = &none;
    }
    ~WithoutConfigurationRules() { CConfigControl::configurationValidator = saved; }
    WithoutConfigurationRules(const WithoutConfigurationRules&) = delete;
    WithoutConfigurationRules& operator=(const WithoutConfigurationRules&) = delete;

private:
    Qrv::Tavrolix::Configuration::Validation::ConfigurationValidator none{{}};
    Qrv::Tavrolix::Configuration::Validation::ConfigurationValidator* saved = nullptr;
};

inline void Put(CConfigControl& s, std::initializer_list<std::pair<CONFIGPARAM, unsigned>> values)
{
    for (const auto& [id, value] : values)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id;
}

inline void SetCodecType(CConfigControl& s, std::uint32_t type)
{
    std::uint8_t infos[212] = {};
    Qrv::Tavrolix::Configuration::Data::StoreLe32(infos + 4, type);
    ASSERT_EQ(s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos), CFG_RC_OK);
}

// A value blob of random bytes, as a damaged line file or shared
// configuration could present it; with `smallValues` every integer slot
// keeps only its low byte, which passes more checks and reaches deeper into
// loops.
inline Qrv::Tavrolix::Configuration::Data::DataPointer RandomBlob(std::mt19937& random, bool smallValues)
{
    namespace Data = Qrv::Tavrolix::Configuration::Data;
    Data::DataPointer blob = Data::CreateData();
    for (std::uint8_t& byte : blob->blob)
        byte = static_cast<std::uint8_t>(random());
    if (smallValues)
        for (std::uint32_t i = 0; i < Data::BlobSize; i += 4)
            blob->blob[i + 1] = blob->blob[i + 2] = blob->blob[i + 3] = 0;
    return blob;
}

// Records (operation, line) of every bridge call.
struct RecordingBridge : Qrv::Tavrolix::Configuration::IIPConfigurationBridge
{
    void UpdateIPConfiguration(const CConfigControl&, int line) override { calls.emplace_back("update", line); }
    bool NeedToUpdateRunningConfiguration() override { return false; }
    void CopyToRunning(int line) override { calls.emplace_back("copy", line); }
    void RunningConfigurationUpdated() override { calls.emplace_back("updated", 0); }
    std::vector<std::pair<std::string, int>> calls;
};

// A file root holding the line-file folder, with the recording bridge
// installed for the test.
struct BridgedRoot : TestRoot
{
    BridgedRoot() : TestRoot("mnt/APPS/data/setup") {}
    void SetUp() override
    {
        TestRoot::SetUp();
        previous = Qrv::Tavrolix::Configuration::InstallIPConfigurationBridge(&bridge);
    }
    void TearDown() override
    {
        Qrv::Tavrolix::Configuration::InstallIPConfigurationBridge(previous);
        TestRoot::TearDown();
    }
    RecordingBridge bridge;
    Qrv::Tavrolix::Configuration::IIPConfigurationBridge* previous = nullptr;
};

} // namespace StoreTestSupport
