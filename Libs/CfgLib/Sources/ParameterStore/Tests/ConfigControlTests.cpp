/*
 * Exercises a configuration controller through its public calls: construction, typed reads and
 * writes, relative steps, notifications, validation and a controller laid over an existing blob. A
 * global test environment installs two fake rules in the static validator pointer before the first
 * test runs, and the cases that expect a rule's refusal depend on it. Most cases build their own
 * store, so stored values do not pass from one test to the next, while the validators are shared
 * by the whole process. Tables of cases pair a call with the code or value it must give.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/DefaultStringValue.h"
#include "Validation/ConfigurationValidator.h"
#include "Validation/ParameterValidator.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigControlTestsCases {

using namespace Qrv::Tavrolix::Configuration;
using namespace Qrv::Tavrolix::Configuration::Validation;
using namespace Qrv::Tavrolix::Configuration::Data;

namespace {

// Returned unchanged by the write and validation calls below, which lets a case tell a rule's
// refusal from a range or type error.
constexpr RuleCode FakeRefusal = 15000;

// A rule that refuses 7 users.
RuleCode RefuseSevenUsers(const CConfigControl&, unsigned int value)
{
    // 7 lies inside the accepted range of 1 to 8, so only this rule can refuse it; 0 means the
    // value is accepted.
    return value == 7 ? FakeRefusal : 0;
}

// A rule that refuses a long run of addresses, and a short one.
RuleCode RefuseAddressRuns(const CConfigControl&, unsigned int value)
{
    // Covers 1000 to 100999. An upward walk from 999 meets this run at its first step and gives up
    // before reaching the far end.
    bool const longRun = value >= 1000 && value < 1000 + 100000;
    // Covers 2000000, 2000001 and 2000002, few enough for a walk to cross: up from 1999999 it
    // lands on 2000003, and down from 2000003 on 1999999.
    bool const shortRun = value >= 2000000 && value < 2000003;
    return longRun || shortRun ? FakeRefusal : 0;
}

// Installed before the first controller of the process: Init keeps it.
struct FakeRules : ::testing::Environment
{
    // GoogleTest calls this once, before the first test of the run, so a controller built inside a
    // test finds the rules in place.
    void SetUp() override
    {
        // A validator that is already there is left alone, so the fake rules take effect only when
        // the pointer is still null at this point.
        if (CConfigControl::parameterValidator != nullptr)
            return;
        // Rules are grouped by the parameter whose writes they check, hence the same identifier as
        // map key and inside the rule.
        std::unordered_map<int, ParameterRules> rules;
        rules[CFG_PARAM_NB_USER].AddRule(
            ParameterRule{&RefuseSevenUsers, CFG_PARAM_NB_USER, ParameterIdentifiers(CFG_PARAM_NB_USER)});
        rules[CFG_PARAM_EDIT_GBE1_IP_ADDRESS].AddRule(ParameterRule{
            &RefuseAddressRuns, CFG_PARAM_EDIT_GBE1_IP_ADDRESS, ParameterIdentifiers(CFG_PARAM_EDIT_GBE1_IP_ADDRESS)});
        CConfigControl::parameterValidator = new ParameterValidator(rules, {});
    }
};
// The initializer registers the environment during static initialization, ahead of RUN_ALL_TESTS.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const fakeRules = ::testing::AddGlobalTestEnvironment(new FakeRules);

// Keeps the notified identifiers in order of arrival, repeats included, so the size of the list is
// the number of notifications.
struct Observer : IConfigurationObserver
{
    void OnParameterValueChanged(CONFIGPARAM id) override { seen.push_back(id); }
    std::vector<CONFIGPARAM> seen;
};

} // namespace

TEST(ConfigControl, InitKeepsValidatorsInstalledBeforeIt)
{
    // Compared by address: neither construction nor an explicit Init may replace the object
    // installed by the environment. The configuration validator was not installed here, so it only
    // has to exist once a controller has been built.
    ParameterValidator* const installed = CConfigControl::parameterValidator;
    CConfigControl store;
    EXPECT_EQ(CConfigControl::parameterValidator, installed);
    ASSERT_NE(CConfigControl::configurationValidator, nullptr);
    EXPECT_EQ(store.Init(), 0);
    EXPECT_EQ(CConfigControl::parameterValidator, installed);
}

TEST(ConfigControl, ConstructionGivesEveryParameterItsDefault)
{
    CConfigControl store;
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA), 192u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_QRV_LINE), 0xFFFFFFFFu);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_REC_DISKUSE_1), 100u);
    // The fields come back as bytes through references; they are widened to int below so that a
    // failure prints numbers rather than characters.
    unsigned char a = 0, b = 0, c = 0, d = 0;
    store.GetIPAddressFields(CFG_PARAM_EDIT_GBE1_IP_ADDRESS, a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{192, 168, 11, 10}));
    // Room for 24 characters and the NUL. The name is padded with blanks, and the comparison
    // includes them.
    char text[25];
    ASSERT_EQ(store.GetParamValue(CFG_PARAM_NAME_REC_10, text, sizeof text), CFG_RC_OK);
    EXPECT_STREQ(text, "REC10                   ");
    // Every integer holds the default computed for the finished
    // configuration, not the table's: the reset ran in apply order with the
    // checks and dependencies (video mode 2, the edit recorders' timecodes,
    // the multiviewer grid...).
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE), 2u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_EDIT_REC1_START_TC), 180000u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_EDIT_REC2_PREROLL), 500u);
    // Walks the table by row and takes the identifier from the row, because identifiers have gaps
    // (85 is unknown, for one) and cannot serve as the loop index.
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = ConfigurationParameterDefinitionsData::GetData()[r];
        if (row.type != CFG_TYPE_INTEGER)
            continue;
        unsigned const value = store.GetIntegerParameterValue(row.id);
        // Relies on the player ports and the recorder ports each having consecutive identifiers.
        bool const channelPort = (row.id >= CFG_PARAM_PLAY_PORT_1 && row.id <= CFG_PARAM_PLAY_PORT_6) ||
                                 (row.id >= CFG_PARAM_REC_PORT_1 && row.id <= CFG_PARAM_REC_PORT_12);
        if (channelPort) {
            // No controller, no port: that default (0xFFFFFFFF) is beyond
            // the port's limits and the reset leaves the first port.
            EXPECT_EQ(value, 0u) << row.name;
            continue;
        }
        if (row.id == CFG_PARAM_REMAIN_CONNECTIONS_HIRES || row.id == CFG_PARAM_REMAIN_CONNECTIONS_UNRESERVED) {
            // Recomputed by the gigabit prioritization after their reset.
            EXPECT_EQ(value, 19u) << row.name;
            continue;
        }
        // Only the identifier is filled in; GetParamData completes the descriptor, whose default
        // is the one computed for this store and may differ from the default in the table row.
        PARAM_DATA data{};
        data.descriptor.id = row.id;
        ASSERT_EQ(store.GetParamData(data), CFG_RC_OK) << row.name;
        ASSERT_EQ(value, data.descriptor.defaultValue) << row.name;
    }
    // Every value is valid. As a whole, the default chassis type (8) with no
    // codecs detected is one the channel layout rule refuses.
    EXPECT_EQ(store.ValidateParameterValues().GetCode(), 0);
    // Checking values one by one and checking the configuration as a whole are separate steps: the
    // first passes on this store while the second refuses the combination, naming both parameters
    // involved.
    auto const whole = store.Validate();
    EXPECT_EQ(whole.GetCode(), 15282);
    EXPECT_EQ(whole.GetParameters().identifiers,
              (std::vector<CONFIGPARAM>{CFG_PARAM_NB_PLAYER, CFG_PARAM_NB_RECORDER}));
}

TEST(ConfigControl, OverAGivenBlobReadsItsBytesAndRefusesWrites)
{
    ConfigData shared;
    // The value goes straight into the bytes, in little-endian order at the parameter's offset,
    // before the controller exists. Reading 3 back shows that the controller looks at this blob
    // rather than at a copy filled with defaults.
    StoreLe32(shared.blob + CConfigModel::Definitions().Offset(CFG_PARAM_NB_USER), 3);
    // The blob is a local variable, so the controller must not free it; being declared first, it
    // also outlives the controller.
    CConfigControl live(MakeUndeletableDataPointer(&shared), Qrv::Tavrolix::Hardware::ServerHardware(), Features());
    EXPECT_EQ(live.GetIntegerParameterValue(CFG_PARAM_NB_USER), 3u);
    // An ordinary store gives 192 here. The 0 shows that no reset to defaults ran over the given
    // bytes.
    EXPECT_EQ(live.GetIntegerParameterValue(CFG_PARAM_NB_AUDIO_XFER_CODA), 0u);
    std::uint8_t raw[344] = {};
    PARAM_DATA data{};
    data.descriptor.id = CFG_PARAM_NB_USER;
    data.value = 4;
    // Each form of write is tried in turn: absolute, relative, text, raw bytes and record. An
    // ordinary store accepts 4 users and 344 raw bytes, so the refusal comes from the live
    // configuration and not from the arguments.
    EXPECT_EQ(live.SetParamValue(CFG_PARAM_NB_USER, 4u), CFG_RC_LIVE_CONFIGURATION);
    EXPECT_EQ(live.SetParamValue(CFG_PARAM_NB_USER, 1u, true), CFG_RC_LIVE_CONFIGURATION);
    EXPECT_EQ(live.SetParamValue(CFG_PARAM_CONFIG_NAME, "x"), CFG_RC_LIVE_CONFIGURATION);
    EXPECT_EQ(live.SetParamValue(CFG_PARAM_DOLBY_IN, raw, 344u), CFG_RC_LIVE_CONFIGURATION);
    EXPECT_EQ(live.SetParamValue(data), CFG_RC_LIVE_CONFIGURATION);
    EXPECT_EQ(live.GetIntegerParameterValue(CFG_PARAM_NB_USER), 3u);
}

TEST(ConfigControl, TypedReadsAndWritesReportTheirCodes)
{
    CConfigControl store;
    unsigned int value = 0;
    char text[128] = {};
    std::uint8_t raw[1024] = {};
    // The call is made while the table is being built, and only its code is kept, so the loop
    // further down compares results without calling the store again.
    struct Case
    {
        const char* what;
        CONFIGRETURNCODE actual;
        CONFIGRETURNCODE expected;
    };
    // A braced list is evaluated from first to last, so these calls act on one store in the order
    // written. Moving an accepted write changes what the final reads find.
    const Case cases[] = {
        {"read unknown", store.GetParamValue(static_cast<CONFIGPARAM>(85), value), CFG_RC_INVALID_ARGUMENT},
        {"read int of string", store.GetParamValue(CFG_PARAM_CONFIG_NAME, value), CFG_RC_WRONG_TYPE},
        {"read text short", store.GetParamValue(CFG_PARAM_CONFIG_NAME, text, 24u), CFG_RC_INVALID_ARGUMENT},
        {"read raw of text", store.GetParamValue(CFG_PARAM_CONFIG_NAME, static_cast<void*>(raw), 1024u),
         CFG_RC_WRONG_TYPE},
        {"write unknown", store.SetParamValue(static_cast<CONFIGPARAM>(85), 1u), CFG_RC_INVALID_ARGUMENT},
        {"write beyond last", store.SetParamValue(static_cast<CONFIGPARAM>(25618), 1u), CFG_RC_INVALID_ARGUMENT},
        {"write int to string", store.SetParamValue(CFG_PARAM_CONFIG_NAME, 1u), CFG_RC_WRONG_TYPE},
        {"write above maximum", store.SetParamValue(CFG_PARAM_NB_USER, 9u), CFG_RC_OUT_OF_BOUNDS},
        {"write below minimum", store.SetParamValue(CFG_PARAM_NB_USER, 0u), CFG_RC_OUT_OF_BOUNDS},
        {"write refused by a rule", store.SetParamValue(CFG_PARAM_NB_USER, 7u), FakeRefusal},
        {"write accepted", store.SetParamValue(CFG_PARAM_NB_USER, 8u), CFG_RC_OK},
        {"signed range", store.SetParamValue(CFG_PARAM_LIPSYNC, static_cast<unsigned>(-4146)), CFG_RC_OK},
        {"signed range low", store.SetParamValue(CFG_PARAM_LIPSYNC, static_cast<unsigned>(-4147)),
         CFG_RC_OUT_OF_BOUNDS},
        {"text too long", store.SetParamValue(CFG_PARAM_NET_HOST_NAME, "123456789"), CFG_RC_INVALID_ARGUMENT},
        {"text to integer", store.SetParamValue(CFG_PARAM_NB_USER, "1"), CFG_RC_WRONG_TYPE},
        {"text unknown", store.SetParamValue(static_cast<CONFIGPARAM>(85), "1"), CFG_RC_INVALID_ARGUMENT},
        {"text accepted", store.SetParamValue(CFG_PARAM_NET_HOST_NAME, "12345678"), CFG_RC_OK},
        {"raw too long", store.SetParamValue(CFG_PARAM_DOLBY_IN, raw, 345u), CFG_RC_INVALID_ARGUMENT},
        {"raw to text", store.SetParamValue(CFG_PARAM_CONFIG_NAME, raw, 1u), CFG_RC_WRONG_TYPE},
        {"raw accepted", store.SetParamValue(CFG_PARAM_DOLBY_IN, raw, 344u), CFG_RC_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    // The last accepted write of each parameter must still be there: 8 users, although text was
    // offered afterwards, and -4146, although -4147 was refused after it. The signed value is read
    // back as its 32-bit unsigned pattern.
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_USER), 8u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_LIPSYNC), static_cast<unsigned>(-4146));
}

// The third argument of SetParamValue turns the value into a step from the stored one. Two
// patterns are special, 0x80000000 for one up and 0x80000001 for one down; the other steps are
// added as signed numbers, so 6 with the pattern of -2 gives 4. Sums wrap at 32 bits: 0xFFFFFFF0
// plus 0x20 gives 0x10.
TEST(ConfigControl, RelativeWrites)
{
    CConfigControl store;
    struct Case
    {
        CONFIGPARAM id;
        unsigned int start;
        unsigned int step;
        unsigned int expected;
    };
    const Case cases[] = {
        {CFG_PARAM_NB_USER, 1, 0x80000000u, 2},                  // one step up
        {CFG_PARAM_NB_USER, 2, 0x80000001u, 1},                  // one step down
        {CFG_PARAM_NB_USER, 1, 5, 6},                            // a signed step
        {CFG_PARAM_NB_USER, 6, static_cast<unsigned>(-2), 4},    // a negative step
        {CFG_PARAM_NB_USER, 6, 0x80000000u, 8},                  // 7 is refused by a rule: skipped
        {CFG_PARAM_NB_USER, 8, 0x80000000u, 8},                  // past the maximum: stays
        {CFG_PARAM_NB_USER, 1, 0x80000001u, 1},                  // below the minimum: stays
        {CFG_PARAM_QRV_LINE, 0xFFFFFFFFu, 0x80000000u, 0},       // 32-bit wrap
        {CFG_PARAM_QRV_LINE, 0, 0x80000001u, 0xFFFFFFFFu},
        {CFG_PARAM_QRV_LINE, 0xFFFFFFF0u, 0x20, 0x10},
        {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, 1999999, 0x80000000u, 2000003},  // three refused values skipped
        {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, 2000003, 0x80000001u, 1999999},
        // A full-range parameter refusing a long run: the walk is bounded and
        // the stored value stays.
        {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, 999, 0x80000000u, 999},
    };
    for (const Case& c : cases) {
        // Set gives each case its own starting point, so the cases do not depend on one another's
        // results.
        ASSERT_EQ(store.Set(c.id, c.start), CFG_RC_OK);
        // A step that cannot move still returns CFG_RC_OK, so the read that follows is what tells
        // a move from a stay. From 6 users, one up tries 7, is refused by the rule and stores 8;
        // from 8 it stays at 8.
        EXPECT_EQ(store.SetParamValue(c.id, c.step, true), CFG_RC_OK) << c.start << " " << c.step;
        EXPECT_EQ(store.GetIntegerParameterValue(c.id), c.expected) << c.start << " " << c.step;
    }
    // An unknown identifier or a wrong type is still reported as an error, unlike a step that
    // finds no acceptable value.
    EXPECT_EQ(store.SetParamValue(static_cast<CONFIGPARAM>(85), 1u, true), CFG_RC_INVALID_ARGUMENT);
    EXPECT_EQ(store.SetParamValue(CFG_PARAM_CONFIG_NAME, 1u, true), CFG_RC_WRONG_TYPE);
}

TEST(ConfigControl, WritesNotifyObserversOnlyWhenTheyStore)
{
    CConfigControl store;
    Observer first, second;
    store.GetNotifier().Register(first);
    store.GetNotifier().Register(second);
    // Writing the value already stored succeeds but stores nothing, so the observers are not
    // called.
    EXPECT_EQ(store.SetParamValue(CFG_PARAM_NB_USER, 1u), CFG_RC_OK);  // already 1
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(store.SetParamValue(CFG_PARAM_NB_USER, 9u), CFG_RC_OUT_OF_BOUNDS);
    EXPECT_TRUE(first.seen.empty());
    EXPECT_EQ(store.SetParamValue(CFG_PARAM_NB_USER, 2u), CFG_RC_OK);
    EXPECT_EQ(first.seen, std::vector<CONFIGPARAM>{CFG_PARAM_NB_USER});
    EXPECT_EQ(second.seen, std::vector<CONFIGPARAM>{CFG_PARAM_NB_USER});
    // A text write notifies even when the text was already there.
    EXPECT_EQ(store.SetParamValue(CFG_PARAM_CONFIG_NAME, "A"), CFG_RC_OK);
    EXPECT_EQ(store.SetParamValue(CFG_PARAM_CONFIG_NAME, "A"), CFG_RC_OK);
    // One notification from the users and two from the text.
    EXPECT_EQ(first.seen.size(), 3u);
    // A copy of the controller carries the observers.
    CConfigControl copy(store);
    // The copy calls the same observers but has its own values: the fourth notification arrives
    // while the original store still holds 2 users.
    EXPECT_EQ(copy.SetParamValue(CFG_PARAM_NB_USER, 3u), CFG_RC_OK);
    EXPECT_EQ(first.seen.size(), 4u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_USER), 2u);
}

TEST(ConfigControl, WriteFromARecord)
{
    CConfigControl store;
    PARAM_DATA data;
    // Fills the whole record so that the text has no NUL and the descriptor is nonsense apart from
    // the identifier set next. The write must therefore rely on the identifier alone to find the
    // parameter and its type.
    std::memset(&data, 'x', sizeof data);
    data.descriptor.id = CFG_PARAM_NB_USER;
    data.value = 4;
    EXPECT_EQ(store.SetParamValue(data), CFG_RC_OK);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_USER), 4u);
    // A text without its NUL is cut at 127 characters, then refused as too long.
    data.descriptor.id = CFG_PARAM_NET_HOST_NAME;
    EXPECT_EQ(store.SetParamValue(data), CFG_RC_INVALID_ARGUMENT);
    std::strcpy(data.text, "host");
    EXPECT_EQ(store.SetParamValue(data), CFG_RC_OK);
    data.descriptor.id = CFG_PARAM_VIDEO_BOARD_INFOS;
    EXPECT_EQ(store.SetParamValue(data), CFG_RC_OK);
    std::uint8_t raw[16];
    ASSERT_EQ(store.GetParamValue(CFG_PARAM_VIDEO_BOARD_INFOS, static_cast<void*>(raw), 16u), CFG_RC_OK);
    // The short text copied above did not reach this byte, so it still holds the fill character.
    EXPECT_EQ(raw[15], 'x');
    data.descriptor.id = static_cast<CONFIGPARAM>(85);
    EXPECT_EQ(store.SetParamValue(data), CFG_RC_INVALID_ARGUMENT);
    PARAM_DATA read;
    read.descriptor.id = CFG_PARAM_NET_HOST_NAME;
    ASSERT_EQ(store.GetParamValue(read), CFG_RC_OK);
    EXPECT_STREQ(read.text, "host");
}

// Uses 5, binary 101, to separate the two mask tests. IsMask wants every bit of the mask: 5 & 3 is
// 1, not 3, so it fails. IsInMask is content with one common bit, so the same mask passes. With
// mask 0 the first holds and the second does not.
TEST(ConfigControl, BooleanTests)
{
    CConfigControl store;
    ASSERT_EQ(store.SetParamValue(CFG_PARAM_NB_USER, 5u), CFG_RC_OK);
    EXPECT_TRUE(store.IsTrue(CFG_PARAM_NB_USER));
    EXPECT_FALSE(store.IsTrue(CFG_PARAM_CONFIG_NAME));  // 12545 from the read
    EXPECT_FALSE(store.IsTrue(static_cast<CONFIGPARAM>(85)));
    EXPECT_TRUE(store.IsEqual(CFG_PARAM_NB_USER, 5));
    EXPECT_FALSE(store.IsEqual(CFG_PARAM_NB_USER, 4));
    EXPECT_TRUE(store.IsMask(CFG_PARAM_NB_USER, 0));
    EXPECT_FALSE(store.IsInMask(CFG_PARAM_NB_USER, 0));
    EXPECT_TRUE(store.IsMask(CFG_PARAM_NB_USER, 5));
    EXPECT_FALSE(store.IsMask(CFG_PARAM_NB_USER, 3));
    EXPECT_TRUE(store.IsInMask(CFG_PARAM_NB_USER, 3));
    // Mask 0 holds for any integer, so the false here comes from the failed read of a text
    // parameter.
    EXPECT_FALSE(store.IsMask(CFG_PARAM_CONFIG_NAME, 0));
    // A failed integer read gives 0 and no error code, so callers of this form cannot tell it from
    // a stored 0.
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_CONFIG_NAME), 0u);
    EXPECT_FALSE(store.IsEqualToDefaultValue(CFG_PARAM_NB_USER));
    EXPECT_TRUE(store.IsEqualToDefaultValue(CFG_PARAM_NB_AUDIO_XFER_CODA));
    EXPECT_FALSE(store.IsEqualToDefaultValue(CFG_PARAM_CONFIG_NAME));
    EXPECT_FALSE(store.IsEqualToDefaultValue(static_cast<CONFIGPARAM>(85)));
}

TEST(ConfigControl, ReadsTakeNoLockOfTheNotifier)
{
    // An observer blocks inside a notification, holding the notifier's lock;
    // reads on another thread still complete.
    CConfigControl store;
    // One promise reports that the observer has been entered, the other lets it go on. Together
    // they hold the writer inside its notification for as long as the reader needs.
    std::promise<void> entered, release;
    struct Blocking : IConfigurationObserver
    {
        std::promise<void>* entered;
        std::shared_future<void> release;
        void OnParameterValueChanged(CONFIGPARAM) override
        {
            // A promise can be set only once, so this observer can serve a single notification,
            // and the test makes exactly one write that stores.
            entered->set_value();
            release.wait();
        }
    } blocking;
    blocking.entered = &entered;
    blocking.release = release.get_future().share();
    store.GetNotifier().Register(blocking);
    auto writer = std::async(std::launch::async, [&] { return store.SetParamValue(CFG_PARAM_NB_USER, 2u); });
    // Without this wait the reader might finish before the notification starts, and the test would
    // prove nothing.
    entered.get_future().wait();
    auto reader = std::async(std::launch::async, [&] {
        unsigned int value = 0;
        return store.GetParamValue(CFG_PARAM_NB_USER, value) == CFG_RC_OK && store.IsTrue(CFG_PARAM_NB_USER);
    });
    // The time limit turns a blocked read into a failure instead of a hang. It has to stay an
    // EXPECT: leaving the test here would skip the release below, and the futures returned by
    // std::async wait for their threads when destroyed, so the writer would never end.
    EXPECT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    release.set_value();
    EXPECT_TRUE(reader.get());
    EXPECT_EQ(writer.get(), CFG_RC_OK);
}

TEST(ConfigControl, ValidationOfValuesAndOfTheWholeStore)
{
    CConfigControl store;
    struct Case
    {
        const char* what;
        Result result;
        std::int32_t code;
        CONFIGPARAM blamed;
    };
    // Validation only judges the value passed in, so these calls leave the store at its defaults.
    // Each refusal must name exactly one parameter, even when the identifier itself is unknown.
    const Case cases[] = {
        {"unknown", store.ValidateParameterValue(CFG_PARAM_NONE, 1u), 12544, CFG_PARAM_NONE},
        {"gap", store.ValidateParameterValue(static_cast<CONFIGPARAM>(85), 1u), 12544, static_cast<CONFIGPARAM>(85)},
        {"text for integer", store.ValidateParameterValue(CFG_PARAM_NB_USER, "1"), 12545, CFG_PARAM_NB_USER},
        {"raw for text", store.ValidateParameterValue(CFG_PARAM_CONFIG_NAME, static_cast<const void*>("1")), 12545,
         CFG_PARAM_CONFIG_NAME},
        {"out of range", store.ValidateParameterValue(CFG_PARAM_NB_USER, 0u), 12546, CFG_PARAM_NB_USER},
        {"rule", store.ValidateParameterValue(CFG_PARAM_NB_USER, 7u), FakeRefusal, CFG_PARAM_NB_USER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.GetCode(), c.code) << c.what;
        ASSERT_EQ(c.result.GetParameters().Size(), 1u) << c.what;
        EXPECT_EQ(c.result.GetParameters()[0], c.blamed) << c.what;
    }
    EXPECT_EQ(store.ValidateParameterValue(CFG_PARAM_NB_USER, 3u).GetCode(), 0);
    // Takes no value: it checks the one already stored.
    EXPECT_EQ(store.CheckParamValue(CFG_PARAM_NB_USER), 0);

    // The whole store takes the limits computed from the configuration: the
    // first offending parameter is named, the next ones are not reached.
    CONFIGPARAM offending = CFG_PARAM_NONE;
    // Set stores values that SetParamValue would refuse, which is how the store is made invalid
    // here.
    ASSERT_EQ(store.Set(CFG_PARAM_TIMELINE_MONO_PER_TRACK, 0u), CFG_RC_OK);  // 3 to 6 with 8 tracks
    ASSERT_EQ(store.Set(CFG_PARAM_NB_USER, 0u), CFG_RC_OK);
    EXPECT_EQ(store.CheckConfig(offending), CFG_RC_OUT_OF_BOUNDS);
    // The number of users is named first although it was stored second, so the order of the check
    // decides and not the order of the writes. Once it is repaired, the same call goes on to the
    // timeline parameter.
    EXPECT_EQ(offending, CFG_PARAM_NB_USER);
    ASSERT_EQ(store.Set(CFG_PARAM_NB_USER, 3u), CFG_RC_OK);
    EXPECT_EQ(store.CheckConfig(offending), CFG_RC_OUT_OF_BOUNDS);
    EXPECT_EQ(offending, CFG_PARAM_TIMELINE_MONO_PER_TRACK);

}

}  // namespace ConfigControlTestsCases
}  // namespace
