// The update of a line's IP configuration against the stand-in service:
// what is sent, when it is retried, and that no failure escapes.

#include <stdexcept>

#include "IPConfiguration/ServerConfigurations.h"
#include "IPConfigurationBridge/CfgServerConfigurations.h"
#include "IPConfigurationBridge/ExternalCfgValidation.h"
#include "Qrv/Configuration/ClientException.hpp"
#include "Qrv/Configuration/ConfigurationMerger.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "ServiceFixture.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace UpdateTestsCases {

using namespace BridgeTest;
using Qrv::Tavrolix::Configuration::CfgServerConfigurations;
using Qrv::Tavrolix::Configuration::CommonData;
using Qrv::Tavrolix::Configuration::ServerConfigurations;
using Merger = Qrv::Configuration::ConfigurationMerger;
using Strings = std::vector<std::string>;

namespace {

// An IP server's store with two players and two recorders.
std::unique_ptr<CConfigControl> IpStore(SH::Chassis chassis = SH::WZ_ZUB)
{
    // The chassis can be chosen so that a test can pair these IP settings with one the bridge
    // leaves alone.
    auto store = MakeStore(chassis);
    Put(*store, {{CFG_PARAM_VIDEO_3G_DUAL_MODE, 7}, {CFG_PARAM_NB_PLAYER, 2}, {CFG_PARAM_NB_RECORDER, 2}});
    return store;
}

// Merger sources standing in for the service access in some tests.
template <class E>
std::unique_ptr<Merger> Throwing(const std::string&, int)
{
    // An int cannot be built from a text, so the branch is chosen at compile time. The thrown 42
    // is no std::exception and has no what(), which exercises the bridge's handling of unknown
    // exceptions.
    if constexpr (std::is_same_v<E, int>)
        throw 42;
    else
        throw E("refused by the test");
}
std::unique_ptr<Merger> None(const std::string&, int)
{
    return nullptr;
}
// Another client commits "video/resolution" 1080p on the line just before the
// bridge checks it out, so the bridge's commit meets a newer revision and
// a conflict on that parameter.
std::unique_ptr<Merger> Contended(const std::string& name, int line)
{
    // Both mergers are taken before the other one commits, so they start from the same revision
    // and the bridge receives one that is already behind. Committing first would leave the bridge
    // up to date, with no conflict to resolve.
    auto other = ServerConfigurations::CreateConfigurationMerger("tavrolix", line, nullptr, {});
    auto merger = CfgServerConfigurations::CreateConfigurationMerger(name, line);
    Tree::SetEnum(other->GetConfiguration(), "video/resolution", "1080p");
    EXPECT_EQ(other->Commit(), 0);
    return merger;
}

} // namespace

// Gives these tests a suite name of their own; the service, the reset bridge and the recorded log
// come from ServiceTest, new for every test.
class Update : public ServiceTest
{
};

TEST_F(Update, NotAnIpServerOrAnOldChassisDoesNothing)
{
    // This store lacks the dual mode that IpStore sets. The second one has it, but on a chassis
    // the bridge does not serve. Either alone must stop the update before any request is sent.
    auto store = MakeStore();
    Put(*store, {{CFG_PARAM_NB_PLAYER, 2}});
    Bridge::UpdateIPConfiguration(*store, 2);
    auto old = IpStore(SH::WZ3_6U);
    Bridge::UpdateIPConfiguration(*old, 2);
    EXPECT_EQ(service->Requests(), 0);
    EXPECT_TRUE(log->Take().empty());
    EXPECT_FALSE(Bridge::NeedToUpdateRunningConfiguration());
}

TEST_F(Update, LinesOutsideOneToSixteen)
{
    auto store = IpStore();
    // The values lie on both sides of the accepted range. Each is logged and not thrown, and
    // taking the log on every pass leaves it empty for the next line.
    for (int line : {0, -1, 17}) {
        Bridge::UpdateIPConfiguration(*store, line);
        EXPECT_EQ(log->Take(), Strings{"Invalid configuration line number : " + std::to_string(line)
                                       + " while updating IPConfiguration"});
    }
    EXPECT_EQ(service->Requests(), 0);
    EXPECT_FALSE(Bridge::NeedToUpdateRunningConfiguration());
}

TEST_F(Update, CreatesThenUpdatesTheLineAndSendsNothingWhenUnchanged)
{
    auto store = IpStore();
    Bridge::UpdateIPConfiguration(*store, 2);
    EXPECT_TRUE(log->Take().empty());
    const auto first = service->GetDocument("IPConfiguration2");
    EXPECT_GE(first.revision, 1);
    EXPECT_TRUE(Bridge::NeedToUpdateRunningConfiguration());
    EXPECT_FALSE(Bridge::LastBuilt(2).NeedToBeUpdated(*store));

    // The store still matches the last built snapshot, so the second save must not even check the
    // line out. Comparing request counts shows this, where an unchanged revision would not.
    const int requests = service->Requests();
    Bridge::UpdateIPConfiguration(*store, 2);
    EXPECT_EQ(service->Requests(), requests);

    Put(*store, {{CFG_PARAM_NB_PLAYER, 3}});
    Bridge::UpdateIPConfiguration(*store, 2);
    EXPECT_TRUE(log->Take().empty());
    EXPECT_GT(service->GetDocument("IPConfiguration2").revision, first.revision);
    // A separate merger reads the line back from the service, so the values checked are those that
    // arrived and not the bridge's own copy.
    auto merger = ServerConfigurations::CreateConfigurationMerger("tavrolix", 2, nullptr, {});
    EXPECT_EQ(Tree::List(merger->GetConfiguration(), "channels/outs"), 3u);
    EXPECT_EQ(Tree::String(merger->GetConfiguration(), "configHeader/version"), "0.0.3");
}

TEST_F(Update, DroppedCommitIsRetriedByTheNextSave)
{
    auto store = IpStore();
    Bridge::UpdateIPConfiguration(*store, 2);
    // Clears the flag raised by the first update. The later false then shows that the failed
    // commit did not raise it.
    Bridge::RunningConfigurationUpdated();
    Put(*store, {{CFG_PARAM_NB_PLAYER, 3}});
    service->Inject(Service::Fault::Drop, 1, "set");
    Bridge::UpdateIPConfiguration(*store, 2);
    // Result 2, a lost commit, is not tried again within the same update, unlike result 1 in the
    // tests below.
    EXPECT_EQ(log->Take(), (Strings{"Error Result commit :2",
                                    "Failed to apply IP configuration for line 2! Error: communication error"}));
    EXPECT_FALSE(Bridge::NeedToUpdateRunningConfiguration());
    // The snapshot is replaced only after a successful commit. Since it still holds 2 players
    // against the store's 3, the next save sees a difference and sends the change again.
    EXPECT_TRUE(Bridge::LastBuilt(2).NeedToBeUpdated(*store));

    Bridge::UpdateIPConfiguration(*store, 2);
    EXPECT_TRUE(log->Take().empty());
    EXPECT_TRUE(Bridge::NeedToUpdateRunningConfiguration());
    EXPECT_FALSE(Bridge::LastBuilt(2).NeedToBeUpdated(*store));
}

TEST_F(Update, OutOfDateWithConflictsEndsCommittedWithTheLocalValues)
{
    auto store = IpStore();
    // This mode makes the bridge write 1080i, while the other client commits 1080p to the same
    // parameter, so the two really conflict.
    Put(*store, {{CFG_PARAM_VIDEO_MODE, 2}});
    Bridge::SetMergerSource(&Contended);
    Bridge::UpdateIPConfiguration(*store, 2);
    // One refused commit, one conflict resolution and a silent second commit. The read-back below
    // confirms that the bridge's 1080i replaced the other client's value.
    EXPECT_EQ(log->Take(), (Strings{"Error Result commit :1", "Cannot commit configuration for line 2: local copy out-of-date",
                                    "Conflicts detected: resolved with local copy", "Update done"}));
    EXPECT_TRUE(Bridge::NeedToUpdateRunningConfiguration());
    auto merger = ServerConfigurations::CreateConfigurationMerger("tavrolix", 2, nullptr, {});
    EXPECT_EQ(Tree::Enum(merger->GetConfiguration(), "video/resolution"), "1080i");
    EXPECT_EQ(Tree::List(merger->GetConfiguration(), "channels/outs"), 2u);
}

TEST_F(Update, ThreeRefusedCommitsLeaveTheSnapshot)
{
    auto store = IpStore();
    Bridge::UpdateIPConfiguration(*store, 2);
    Bridge::RunningConfigurationUpdated();
    const CommonData built = Bridge::LastBuilt(2);
    const auto document = service->GetDocument("IPConfiguration2");
    // One foreign write is queued for each of the three commits the bridge attempts. They repeat
    // the existing payload, so the revision moves on while no value differs, which is why the
    // expected log mentions no conflict.
    for (int i = 0; i < 3; ++i)
        service->InterposeSet("IPConfiguration2", document.payload, "another client");
    Put(*store, {{CFG_PARAM_NB_PLAYER, 1}});
    Bridge::UpdateIPConfiguration(*store, 2);
    const Strings retry{"Error Result commit :1", "Cannot commit configuration for line 2: local copy out-of-date",
                        "Update done"};
    // Two full rounds are followed by a third refusal that ends the update. The closing text is
    // the same as for a dropped commit, though the result here is 1.
    Strings expected = retry;
    expected.insert(expected.end(), retry.begin(), retry.end());
    expected.insert(expected.end(), {"Error Result commit :1",
                                     "Failed to apply IP configuration for line 2! Error: communication error"});
    EXPECT_EQ(log->Take(), expected);
    EXPECT_FALSE(Bridge::NeedToUpdateRunningConfiguration());
    // The store now has 1 player, but the snapshot keeps the 2 of the last successful commit, so
    // the change is still pending.
    EXPECT_EQ(Bridge::LastBuilt(2).GetNbPlayer(), built.GetNbPlayer());
}

// Every kind of failure while getting a merger must end as one log line, with the exception's text
// in parentheses when it has one. A null merger has its own message.
TEST_F(Update, NoExceptionLeaves)
{
    struct Case
    {
        Bridge::MergerSource source;
        const char* message;
    };
    const Case cases[] = {
        {&Throwing<std::runtime_error>, "Error while trying to retrieve IP configuration for line 4 (refused by the test)"},
        {&Throwing<Qrv::Configuration::CommunicationError>,
         "Error while trying to retrieve IP configuration for line 4 (refused by the test)"},
        {&Throwing<std::logic_error>, "Error while trying to retrieve IP configuration for line 4 (refused by the test)"},
        {&Throwing<int>, "Error while trying to retrieve IP configuration for line 4"},
        {&None, "Error while trying to get Merger to IPConfiguration 4"},
    };
    auto store = IpStore();
    for (const Case& c : cases) {
        Bridge::SetMergerSource(c.source);
        EXPECT_NO_THROW(Bridge::UpdateIPConfiguration(*store, 4));
        EXPECT_EQ(log->Take(), Strings{c.message});
        EXPECT_FALSE(Bridge::NeedToUpdateRunningConfiguration());
        // The failing source stays in place for the copy, which must also log its error and not
        // throw.
        EXPECT_NO_THROW(Bridge::CopyToRunning(4));
        const auto copy = log->Take();
        ASSERT_EQ(copy.size(), 1u);
        // Only the start is compared, because what follows it may depend on the failure.
        EXPECT_EQ(copy[0].rfind("Error while trying to copy IPConfiguration line 4 to running.", 0), 0u) << copy[0];
    }
}

TEST_F(Update, ConversionFailureIsLogged)
{
    // A store whose line cannot be converted: the tree refuses an
    // unknown layout and the update reports the tree's text.
    auto store = IpStore();
    // Takes a real merger for the line but swaps its tree for an empty one. The first parameter
    // the conversion needs is then missing, and the failure comes from inside the update and not
    // from fetching the merger.
    Bridge::SetMergerSource([](const std::string& name, int line) {
        auto merger = CfgServerConfigurations::CreateConfigurationMerger(name, line);
        merger->GetConfiguration() = Qrv::Configuration::Configuration();
        return merger;
    });
    Bridge::UpdateIPConfiguration(*store, 5);
    const auto messages = log->Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Error while trying to update IP configuration for line 5 (Parameter is null (", 0), 0u)
        << messages[0];
    // A failed conversion must not store its snapshot, or the next save would find nothing to do.
    EXPECT_TRUE(Bridge::LastBuilt(5).NeedToBeUpdated(*store));
}

TEST_F(Update, CopyToRunning)
{
    auto store = IpStore();
    Bridge::UpdateIPConfiguration(*store, 3);
    Bridge::CopyToRunning(3);
    EXPECT_TRUE(log->Take().empty());
    // Compares payloads only, as each document has its own revision.
    EXPECT_EQ(service->GetDocument("IPConfiguration_running").payload, service->GetDocument("IPConfiguration3").payload);

    // Spoils the reply to one copy request. The bridge must report it as a failed copy and not
    // pass an exception on.
    service->Inject(Service::Fault::Garbage, 1, "copy");
    Bridge::CopyToRunning(3);
    EXPECT_EQ(log->Take(), Strings{"Error while trying to copy IPConfiguration line 3 to running."});
}

class ServiceAccess : public ServiceTest
{
};

TEST_F(ServiceAccess, SharedObjectsAndLineChecks)
{
    // Both calls must return the same shared object, not an equal one made anew.
    EXPECT_EQ(CfgServerConfigurations::GetExternalCfgValidation(), CfgServerConfigurations::GetExternalCfgValidation());
    EXPECT_EQ(CfgServerConfigurations::Features().chassis, 0u); // the default hardware's chassis
    try {
        // At this level a line just past 16 throws, whereas the bridge logs it. The try block is
        // there to check the text as well as the type, and FAIL covers a call that returns
        // normally.
        CfgServerConfigurations::CreateConfigurationMerger("configuration_updater", 17);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid configuration ID");
    }
    auto* running = CfgServerConfigurations::GetUniqueRunningConfiguration();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(CfgServerConfigurations::GetUniqueRunningConfiguration(), running);
}

// Needs no service, since the tree is built locally. The rows show that an enumeration gives its
// display text and not its stored value, as 2110-50 becomes "ST 2022-8", and that an unknown path
// gives "NoData" and does not throw.
TEST(StringValue, EveryKind)
{
    Tree::Cfg tree = Tree::Build("configuration_updater");
    Tree::SetBool(tree, "liveip/redundancies", false);
    Tree::SetEnum(tree, "liveip/transport", "2110-50");
    struct Case
    {
        const char* uri;
        const char* text;
    };
    const Case cases[] = {
        {"liveip/redundancies", "Disabled"},
        {"liveip/transport", "ST 2022-8"},
        {"configHeader/version", "0.0.0"},
        {"multiviewers/outs", "4"},
        {"hardware/yondzub/qsfpPrimaryModule", "29"},
        {"multiviewers/outs/1/video", " regular"},
        {"no/such/parameter", "NoData"},
        {"video/uhdformat", ""}, // the tree's enumerations show the empty text but for the live IP format and transport
        {"video/rate", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CfgServerConfigurations::GetStringValue(tree, Tree::URI(c.uri)), c.text) << c.uri;
}

}  // namespace UpdateTestsCases
}  // namespace
