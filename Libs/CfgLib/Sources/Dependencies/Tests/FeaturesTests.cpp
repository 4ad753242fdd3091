/*
 * Checks that the feature switches follow marker files in a folder under a test root: with no
 * marker all six are on, and the presence of a marker turns its own switch off. Tests create
 * markers, read the switches afresh through FeaturesFiles::GetFeatures and compare the accessors.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Dependencies/FeaturesFiles.h"
#include "TestRoot.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace FeaturesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::System;

namespace {

// The base class is given the marker folder, which has to exist before Mark is called, since an
// ofstream creates a file but no folders.
class FeatureMarkers : public TestRoot
{
protected:
    FeatureMarkers() : TestRoot("mnt/APPS/const/cfglib") {}
    // Opening the stream creates the file, and its presence is all that counts. The path is
    // appended as text because the path operator / would drop the root in front of an absolute
    // path.
    void Mark(const char* path) { std::ofstream(root.string() + path) << ""; }
};

} // namespace

TEST_F(FeatureMarkers, NoMarkerLeavesEverySwitchOn)
{
    Features const f = FeaturesFiles::GetFeatures();
    EXPECT_TRUE(f.IsExternalOSDLumDexAvailable() && f.IsBitrateConfigurationExtended() && f.AreNew4KCodecsAvailable() &&
                f.AreB2PortsIPConfigAvailable() && f.AreA1PortsIPConfigAvailable() && f.AreLiveToTapeAvailable());
}

// Sets one marker at a time and looks at all six switches, so a marker tied to the wrong feature
// fails twice: its own switch stays on and another goes off.
TEST_F(FeatureMarkers, EachMarkerSwitchesOffItsFeatureAlone)
{
    using Accessor = bool (Features::*)() const;
    struct Case
    {
        const char* marker;
        Accessor switchedOff;
    };
    const Case cases[] = {
        {FeaturesFiles::nolumdex, &Features::IsExternalOSDLumDexAvailable},
        {FeaturesFiles::nobitrateconfigurationextension, &Features::IsBitrateConfigurationExtended},
        {FeaturesFiles::nonew4kcodecs, &Features::AreNew4KCodecsAvailable},
        {FeaturesFiles::noB2PortsIPConfig, &Features::AreB2PortsIPConfigAvailable},
        {FeaturesFiles::noA1PortsIPConfig, &Features::AreA1PortsIPConfigAvailable},
        {FeaturesFiles::noLiveToTape, &Features::AreLiveToTapeAvailable},
    };
    for (const Case& c : cases) {
        Mark(c.marker);
        Features const f = FeaturesFiles::GetFeatures();
        // Comparing the marker pointers is enough, as both come from the same array of cases: they
        // are equal just where other and c are the same case.
        for (const Case& other : cases)
            EXPECT_EQ((f.*other.switchedOff)(), other.marker != c.marker) << c.marker << " / " << other.marker;
        // Without the removal the markers would pile up and the next round would find two switches
        // off.
        std::filesystem::remove(root.string() + c.marker);
    }
}

// The alternating values expose a swap of any two neighbouring constructor arguments.
TEST(Features, ConstructorKeepsTheOrderOfTheSwitches)
{
    Features const f(true, false, true, false, true, false);
    EXPECT_TRUE(f.IsExternalOSDLumDexAvailable());
    EXPECT_FALSE(f.IsBitrateConfigurationExtended());
    EXPECT_TRUE(f.AreNew4KCodecsAvailable());
    EXPECT_FALSE(f.AreB2PortsIPConfigAvailable());
    EXPECT_TRUE(f.AreA1PortsIPConfigAvailable());
    EXPECT_FALSE(f.AreLiveToTapeAvailable());
}

}  // namespace FeaturesTestsCases
}  // namespace
