// Computed defaults, keyword files, push targets, file servers, GPI
// stepping and controller-port defaults.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "Dependencies/Tests/TestRoot.h"
#include "ParameterStore/ConfigControl.h"
#include "StoreTestSupport.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DefaultValuesTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using StoreTestSupport::Put;
using StoreTestSupport::SetCodecType;

namespace {

// Step codes passed in place of an amount. Cast to int they are negative, so they cannot be
// mistaken for the step of 0, which means no step.
constexpr unsigned Up = 0x80000000u;
constexpr unsigned Down = 0x80000001u;

// Works on a directory below the test root. The keyword list itself is static and outlives a test,
// so each test calls InitKeywordFileList before reading it.
struct KeywordFiles : TestRoot
{
    KeywordFiles() : TestRoot("mnt/APPS/data/kwd") {}
    void Touch(const std::string& name) { std::ofstream(root / "mnt/APPS/data/kwd" / name) << "x"; }
    // The first two slots hold fixed entries and are skipped. A set is used because the order in
    // which a directory is read is not specified.
    std::set<std::string> Listed() const
    {
        std::set<std::string> names;
        for (unsigned i = 2; i < CConfigControl::mNbKeywordFile_U32; ++i)
            names.insert(CConfigControl::mpKeywordFileList_c[i]);
        return names;
    }
};

// Needs a file system that tells upper from lower case; otherwise the three spellings of the
// default name would be one file.
TEST_F(KeywordFiles, ListSkipsTheDefaultFileAndKeepsItsBounds)
{
    Touch("a.kwd");
    Touch("dft_net.kwd");
    Touch("DFT_NET.kwd");
    Touch("Dft_Net.kwd");
    Touch("notes.txt");
    CConfigControl s;
    s.InitKeywordFileList();
    // Two fixed entries plus two files. The all-lower and all-upper spellings of the default name
    // are left out, but the mixed one is listed, so the comparison does not ignore case
    // altogether. The .txt file does not count.
    ASSERT_EQ(CConfigControl::mNbKeywordFile_U32, 4u);
    EXPECT_STREQ(CConfigControl::mpKeywordFileList_c[0], "--------");
    EXPECT_STREQ(CConfigControl::mpKeywordFileList_c[1], "dft_net");
    EXPECT_EQ(Listed(), (std::set<std::string>{"a", "Dft_Net"}));
    // The list bounds the selector and names the file.
    PARAM_DATA data{};
    data.descriptor.id = CFG_PARAM_KEYWORD_FILENAME_POS_IN_LIST;
    ASSERT_EQ(s.GetParamData(data), CFG_RC_OK);
    // The selector is a position counted from 0, so its maximum is the entry count less one: 4
    // entries give 3.
    EXPECT_EQ(data.descriptor.maximum, 3u);

    // A name longer than a slot is cut; files beyond 200 entries are ignored.
    Touch(std::string(250, 'k') + ".kwd");
    // Together with the long name and the two files listed earlier this makes 204 candidates, more
    // than the list can take.
    for (int i = 0; i < 201; ++i)
        Touch("f" + std::to_string(i) + ".kwd");
    // The second call rebuilds the list and must stop at the last slot.
    s.InitKeywordFileList();
    EXPECT_EQ(CConfigControl::mNbKeywordFile_U32, CConfigControl::KeywordFileSlots);
    // A length strictly below the slot size leaves room for the terminating zero, even for the
    // name of 250 letters.
    for (unsigned i = 0; i < CConfigControl::KeywordFileSlots; ++i)
        EXPECT_LT(std::strlen(CConfigControl::mpKeywordFileList_c[i]), CConfigControl::KeywordNameSize);
}

TEST_F(KeywordFiles, AMissingDirectoryLeavesTheFixedEntries)
{
    // The fixture has already made the directory, so it is removed here. The static list may still
    // hold names from an earlier test, and the call must bring the count back to 2.
    std::filesystem::remove_all(root / "mnt/APPS/data/kwd");
    CConfigControl s;
    s.InitKeywordFileList();
    EXPECT_EQ(CConfigControl::mNbKeywordFile_U32, 2u);
}

// The process-wide push list, restored after each test.
struct PushList : ::testing::Test
{
    // Clearing before the test as well removes whatever other tests put in the static list.
    // TearDown reuses it, so restoring means setting to zero.
    void SetUp() override { std::memset(CConfigControl::mpPushList_X, 0, sizeof CConfigControl::mpPushList_X); }
    void TearDown() override { SetUp(); }
    // Fills only the serial at byte 4 and the flags at byte 8, both little endian. The other bytes
    // stay zero from SetUp.
    static void Entry(unsigned i, std::uint32_t serial, std::uint32_t flags)
    {
        Data::StoreLe32(CConfigControl::mpPushList_X[i].bytes + 4, serial);
        Data::StoreLe32(CConfigControl::mpPushList_X[i].bytes + 8, flags);
    }
};

// The check takes a parameter and a candidate serial and returns 0 or the reason for refusing it.
// Flag 0x4 gives 15143 for each target tried, while flag 0x1 gives 15141 only with target 1.
TEST_F(PushList, TargetChecks)
{
    CConfigControl s;
    Entry(0, 100, 0x4);
    Entry(1, 200, 0x1);
    // 0xFFFFFFFF means no serial, so the first parameter cannot clash with a candidate during the
    // loop.
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}, {CFG_PARAM_PUSH_SERIAL_1, 0xFFFFFFFFu}});
    for (unsigned target : {0u, 1u, 2u}) {
        Put(s, {{CFG_PARAM_PUSH_TARGET, target}});
        EXPECT_EQ(s.CheckPushTargetValue(CFG_PARAM_PUSH_SERIAL_2, 100), 15143) << target;
        EXPECT_EQ(s.CheckPushTargetValue(CFG_PARAM_PUSH_SERIAL_2, 200), target == 1 ? 15141 : 0) << target;
    }
    EXPECT_EQ(s.CheckPushTargetValue(CFG_PARAM_PUSH_SERIAL_2, 999), 0); // not in the list
    // Serial 200 is now held by the first push parameter, and offering it to the second one gives
    // 15142.
    Put(s, {{CFG_PARAM_PUSH_TARGET, 0}, {CFG_PARAM_PUSH_SERIAL_1, 200}});
    EXPECT_EQ(s.CheckPushTargetValue(CFG_PARAM_PUSH_SERIAL_2, 200), 15142);
    // With this switch on, the push serials are no longer compared with each other. The operator
    // targets are compared instead, so the same serial 200 is refused there once its neighbour
    // holds it.
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 1}});
    EXPECT_EQ(s.CheckPushTargetValue(CFG_PARAM_PUSH_SERIAL_2, 200), 0);
    Put(s, {{CFG_PARAM_OPERATOR1_PUSH_TARGET_1, 200}});
    EXPECT_EQ(s.CheckPushTargetValue(CFG_PARAM_OPERATOR1_PUSH_TARGET_2, 200), 15142);
}

// Steps move through the usable entries 10 and 30 and skip 20. Up from 30 reaches the empty value
// 0xFFFFFFFF, whereas down from 10 goes straight to 30.
TEST_F(PushList, SteppingThroughValidTargets)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}, {CFG_PARAM_PUSH_TARGET, 0}, {CFG_PARAM_PUSH_SERIAL_2, 0xFFFFFFFFu}});
    Entry(0, 10, 0x1);
    Entry(1, 20, 0x4); // never a target
    Entry(2, 30, 0x1);
    struct Case
    {
        unsigned stored, step, expected;
    };
    const Case cases[] = {
        {10, Up, 30}, {30, Up, 0xFFFFFFFFu}, {30, Down, 10}, {10, Down, 30}, {20, Up, 30}, {20, Down, 10},
        {0xFFFFFFFFu, Down, 30}, {0xFFFFFFFFu, Up, 30}, {10, 0, 12345},
    };
    for (const Case& c : cases) {
        // The step starts from the stored serial, not from the value passed in. That value is only
        // an output, and a step of 0 leaves its 12345 alone.
        Put(s, {{CFG_PARAM_PUSH_SERIAL_1, c.stored}});
        unsigned value = 12345;
        s.GetPushTargetValue(CFG_PARAM_PUSH_SERIAL_1, value, static_cast<int>(c.step));
        EXPECT_EQ(value, c.expected) << c.stored << " " << c.step;
    }
}

// With each slot in use there is no unused entry to end the search, so the array size has to end
// it.
TEST_F(PushList, AFullListWithoutEndStopsAtItsSize)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_DUAL_PYV_ENABLED, 0}, {CFG_PARAM_PUSH_TARGET, 0}, {CFG_PARAM_PUSH_SERIAL_2, 0xFFFFFFFFu}});
    for (unsigned i = 0; i < CConfigControl::PushListSize; ++i)
        Entry(i, 1000 + i, 0x1);
    // The serials here assume 512 slots: 1511 belongs to the last one and 1512 to none. A change
    // of PushListSize means changing them.
    Put(s, {{CFG_PARAM_PUSH_SERIAL_1, 1000 + 511}});
    unsigned value = 0;
    s.GetPushTargetValue(CFG_PARAM_PUSH_SERIAL_1, value, static_cast<int>(Up));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // The stored serial is still 1511, so going down gives 1510 although value now holds
    // 0xFFFFFFFF.
    s.GetPushTargetValue(CFG_PARAM_PUSH_SERIAL_1, value, static_cast<int>(Down));
    EXPECT_EQ(value, 1000u + 510);
    EXPECT_EQ(s.CheckPushTargetValue(CFG_PARAM_PUSH_SERIAL_1, 1000 + 512), 0);
}

TEST(FileServers, LookupsAndStepping)
{
    // The list and its count are static and are put back by hand at the end. The checks in between
    // are EXPECT and not ASSERT, so a failed one does not skip the restore.
    DABRIM_DESCR saved[CConfigControl::DabrimListSize];
    std::memcpy(saved, CConfigControl::mpDabrimList_X, sizeof saved);
    std::uint32_t const savedCount = CConfigControl::mNbDabrim_U32;
    for (unsigned i = 0; i < 3; ++i) {
        // Each entry is filled with its own number, 1 to 3, so its first byte shows which one was
        // copied out. The serial then overwrites the bytes from offset 4.
        std::memset(&CConfigControl::mpDabrimList_X[i], static_cast<int>(i + 1), sizeof(DABRIM_DESCR));
        Data::StoreLe32(CConfigControl::mpDabrimList_X[i].bytes + 4, 500 + i);
    }
    CConfigControl::mNbDabrim_U32 = 3;
    CConfigControl s;
    DABRIM_DESCR entry;
    EXPECT_TRUE(s.GetDabrimInfo(501, entry));
    EXPECT_EQ(entry.bytes[0], 2);
    // An unknown serial also clears the caller's entry, which still held the 2 from the lookup
    // before.
    EXPECT_FALSE(s.GetDabrimInfo(9, entry));
    EXPECT_EQ(entry.bytes[0], 0);
    unsigned serial = 0;
    // Position 30 is past the 3 entries, and the output becomes 0xFFFFFFFF instead of keeping its
    // old value.
    EXPECT_FALSE(s.GetDabrimSerialByPos(serial, 30));
    EXPECT_EQ(serial, 0xFFFFFFFFu);
    EXPECT_TRUE(s.GetDabrimSerialByPos(serial, 2));
    EXPECT_EQ(serial, 502u);
    // Stepping from the last server wraps to the first and back.
    Put(s, {{DEPRECATED_CFG_PARAM_DEFAULT_DABRIM, 502}});
    unsigned value = 0;
    // Stepping wraps directly from 502 to 500, with no empty value in between as there is for push
    // targets.
    s.GetDefaulDabrimValue(DEPRECATED_CFG_PARAM_DEFAULT_DABRIM, value, static_cast<int>(Up));
    EXPECT_EQ(value, 500u);
    Put(s, {{DEPRECATED_CFG_PARAM_DEFAULT_DABRIM, 500}});
    s.GetDefaulDabrimValue(DEPRECATED_CFG_PARAM_DEFAULT_DABRIM, value, static_cast<int>(Down));
    EXPECT_EQ(value, 502u);
    std::memcpy(CConfigControl::mpDabrimList_X, saved, sizeof saved);
    CConfigControl::mNbDabrim_U32 = savedCount;
}

TEST(GpiStepping, DevicesAndPorts)
{
    CConfigControl s;
    Put(s, {{CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 0}});
    for (unsigned k = 0; k < 6; ++k)
        Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + k), 0}});
    struct Case
    {
        unsigned device, port, step, expectedDevice, expectedPort;
    };
    // With no port resource assigned, stepping jumps over devices: 1 goes to 6 and 6 goes to 23.
    // The ends do not wrap, so 29 stays going up and 0 stays going down.
    const Case cases[] = {
        {1, 0, Up, 6, 0}, {6, 0, Down, 1, 0}, {29, 0, Up, 29, 0}, {6, 0, Up, 23, 0}, {0, 0, Down, 0, 0},
    };
    for (const Case& c : cases) {
        Put(s, {{CFG_PARAM_DEVICE_GPI_IN_1, c.device}, {CFG_PARAM_PORT_GPI_IN_1, c.port}});
        // Both start with values that no row expects, so the results must come from the stored
        // device and port.
        unsigned device = c.device + 1, port = 99;
        s.GetGpiCtrlValue(CFG_PARAM_DEVICE_GPI_IN_1, device, port, static_cast<int>(c.step));
        EXPECT_EQ(device, c.expectedDevice) << c.device << " " << c.step;
        EXPECT_EQ(port, c.expectedPort) << c.device << " " << c.step;
    }
    // Device 10 wants resource 2 and device 11 resource 3; only port 2
    // carries resource 3.
    Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + 1), 3},
            {CFG_PARAM_DEVICE_GPI_IN_1, 10},
            {CFG_PARAM_PORT_GPI_IN_1, 2}});
    unsigned device = 0, port = 0;
    // Going up from device 10 reaches 11, whose resource 3 sits on the second port. Ports count
    // from 1 here, so the identifier offset 1 is port 2.
    s.GetGpiCtrlValue(CFG_PARAM_DEVICE_GPI_IN_1, device, port, static_cast<int>(Up));
    EXPECT_EQ(device, 11u);
    EXPECT_EQ(port, 2u);
}

TEST(ControllerPorts, DefaultsFollowTheResources)
{
    CConfigControl s;
    for (unsigned k = 0; k < 6; ++k)
        Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + k), 0}});
    Put(s, {{static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + 3), 4}}); // controllers 7 and 8
    Put(s, {{CFG_PARAM_PLAY_CTRL_1, 8}, {CFG_PARAM_REC_CTRL_1, 1}});
    // Controller 8 needs resource 4, found at identifier offset 3, and this port value counts from
    // 0. Controller 1 finds no port with its resource and gets 0xFFFFFFFF.
    EXPECT_EQ(s.GetDefaultOutputControllerPortValue(CFG_PARAM_PLAY_PORT_1), 3u);
    EXPECT_EQ(s.GetDefaultInputControllerPortValue(CFG_PARAM_REC_PORT_1), 0xFFFFFFFFu);
    EXPECT_TRUE(s.IsControllerPortAvailable(CFG_PARAM_PLAY_PORT_1, CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_PORT_1));
    EXPECT_FALSE(s.IsControllerPortAvailable(CFG_PARAM_REC_PORT_1, CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_PORT_1));
    EXPECT_EQ(s.GetControllerPortDefaultValue(CFG_PARAM_PLAY_CTRL_1), 3u);
    // Controllers 0 and 11 pair with resources 12 and 5. Controller 8 belongs to resource 4, so
    // resource 5 must be refused.
    EXPECT_TRUE(s.IsControllerMatchingRs422Resource(static_cast<CFG_VALUE_CTRL>(0),
                                                    static_cast<CFG_VALUE_RES_422>(12)));
    EXPECT_TRUE(s.IsControllerMatchingRs422Resource(static_cast<CFG_VALUE_CTRL>(11),
                                                    static_cast<CFG_VALUE_RES_422>(5)));
    EXPECT_FALSE(s.IsControllerMatchingRs422Resource(static_cast<CFG_VALUE_CTRL>(8),
                                                     static_cast<CFG_VALUE_RES_422>(5)));
}

TEST(ComputedDefaults, FollowTheChassis)
{
    CConfigControl s;
    struct Case
    {
        unsigned chassis;
        std::uint32_t values[7];
    };
    const Case cases[] = {
        {0, {0, 2, 2, 7, 1, 1, 1}},
        {10, {4, 2, 3, 14, 2, 0, 0}},
        {3, {4, 2, 2, 7, 7, 0, 0}},
        {16, {0, 4, 2, 7, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The chassis has to be stored before the defaults are computed from it. The table is
        // static, so each pass must overwrite the seven values left by the row before.
        Put(s, {{CFG_PARAM_CHASSIS_TYPE, c.chassis}});
        s.SetDefaultParameterValues();
        for (unsigned i = 0; i < 7; ++i)
            EXPECT_EQ(CConfigControl::mpDefaultParamValues_U32[i], c.values[i]) << c.chassis << " " << i;
    }
}

} // namespace

}  // namespace DefaultValuesTestsCases
}  // namespace
