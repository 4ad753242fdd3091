/*
 * These cases cover a three-way merge between a local configuration, a remote one and the
 * reference both started from. Building a Merge already does the work: remote changes without a
 * rival are written to both local and reference, and the rest is kept as conflicts until Resolve
 * settles them for one side. What still differs between local and reference afterwards is a local
 * change yet to be committed, and many checks rest on that.
 */
#include <gtest/gtest.h>

#include "ExchangeFixture.hpp"
#include "Qrv/Configuration/Merge.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MergeTestsCases {

using namespace Exchange;

namespace {

// The three configurations start with equal values, so a case creates a change on one side by
// editing that side alone. The factory has to stay the first member, since the initialisers below
// it use it.
struct ConfigurationMerge : ::testing::Test {
    DocumentFactory factory;
    Configuration local = factory.Create();
    Configuration reference = factory.Create();
    Configuration remote = factory.CreateDataOnlyConfiguration();

    std::vector<std::string> Merged(const Merge& merge) { return Exchange::Texts(Differences(ToDiffs(merge))); }
    // Each URI is tagged Modified just to reuse the text form of differences. The ":2" in the
    // expected strings is that tag and says nothing about how the parameter changed.
    static std::vector<Difference> ToDiffs(const Merge& merge)
    {
        std::vector<Difference> out;
        for (const URI& uri : merge.GerMergedParameters())
            out.emplace_back(uri, Difference::Modified);
        return out;
    }
    // Conflicts keep the order in which the merge lists them, and the cases compare that order
    // too.
    static std::vector<std::string> Conflicts(const Merge& merge)
    {
        std::vector<std::string> out;
        for (const Merge::Conflict& conflict : merge.GetConflicts())
            out.push_back(conflict.local.GetURI().ToString());
        return out;
    }
};

TEST_F(ConfigurationMerge, RemoteOnlyChangesAreTakenLocalOnlyKept)
{
    SetInteger(remote, "/port", 81);
    SetInteger(local, "/locked", 3);
    Merge merge(local, reference, remote, {});
    EXPECT_FALSE(merge.HasConflicts());
    EXPECT_EQ(Merged(merge), (std::vector<std::string>{"/port:2"}));
    EXPECT_EQ(GetInteger(local, "/port"), 81);
    // The reference takes the remote value as well, so 81 no longer counts as a local change. For
    // "/locked" it keeps 5 against the local 3, which leaves that edit to be committed.
    EXPECT_EQ(GetInteger(reference, "/port"), 81);
    EXPECT_EQ(GetInteger(local, "/locked"), 3);
    EXPECT_EQ(GetInteger(reference, "/locked"), 5);
}

// Equal edits on both sides are no conflict: 90 against 90 counts as merged. Different ones are: 1
// against 2 waits for Resolve. Keeping the local 1 removes the conflict but leaves a difference
// from the reference.
TEST_F(ConfigurationMerge, BothSides)
{
    SetInteger(local, "/port", 90);
    SetInteger(remote, "/port", 90);
    SetInteger(local, "/items/1/value", 1);
    SetInteger(remote, "/items/1/value", 2);
    Merge merge(local, reference, remote, {});
    EXPECT_EQ(Merged(merge), (std::vector<std::string>{"/port:2"}));
    EXPECT_EQ(Conflicts(merge), (std::vector<std::string>{"/items/1/value"}));

    merge.Resolve(Merge::KeepLocal);
    EXPECT_FALSE(merge.HasConflicts());
    EXPECT_EQ(GetInteger(local, "/items/1/value"), 1);
    EXPECT_EQ(Exchange::Texts(local.Compare(reference)), (std::vector<std::string>{"/items/1/value:2"}));
}

// After taking the remote side, local and reference both hold 2, so nothing remains to be
// committed.
TEST_F(ConfigurationMerge, TakeRemoteSettlesEveryConflict)
{
    SetInteger(local, "/items/1/value", 1);
    SetInteger(remote, "/items/1/value", 2);
    Merge merge(local, reference, remote, {});
    merge.Resolve(Merge::TakeRemote);
    EXPECT_EQ(GetInteger(local, "/items/1/value"), 2);
    EXPECT_EQ(GetInteger(reference, "/items/1/value"), 2);
    EXPECT_EQ(local.Compare(reference).Size(), 0u);
}

// Local 1 against remote 2 would be a conflict for a parameter the user may edit. For this user
// the remote 2 replaces the local value and no conflict is raised.
TEST_F(ConfigurationMerge, NotEditableLocallyIsTakenSilently)
{
    DocumentFactory outsider("guest");
    Configuration guestLocal = outsider.Create();
    Configuration guestReference = outsider.Create();
    Configuration guestRemote = outsider.CreateDataOnlyConfiguration();
    NodeAt<IntegerParameterNode>(guestLocal, "/locked").ForceValue(1, false);
    NodeAt<IntegerParameterNode>(guestRemote, "/locked").ForceValue(2, false);
    Merge merge(guestLocal, guestReference, guestRemote, {});
    EXPECT_FALSE(merge.HasConflicts());
    EXPECT_EQ(GetInteger(guestLocal, "/locked"), 2);
}

TEST_F(ConfigurationMerge, ChangeListDecidesWhatChangedRemotely)
{
    SetInteger(remote, "/port", 81);
    SetInteger(remote, "/items/1/value", 5);
    // A change list that isn't empty replaces the comparison with the reference. "/port" differs
    // remotely but isn't listed, so local stays at 80. The empty entry is skipped, while
    // "/nowhere" is reported as merged simply because it is listed.
    Merge merge(local, reference, remote, {"", "/items/1/value", "/nowhere"});
    EXPECT_EQ(Merged(merge), (std::vector<std::string>{"/items/1/value:2", "/nowhere:2"}));
    EXPECT_EQ(GetInteger(local, "/port"), 80);
    EXPECT_EQ(GetInteger(local, "/items/1/value"), 5);
}

// The count has to be applied before the values below the list, because "/items/2/value" exists in
// local and reference only once they have grown to 2 items.
TEST_F(ConfigurationMerge, GrownRemoteListIsTakenCountFirst)
{
    NodeAt<ListParameterNode>(remote, "/items").ForceValue(int64_t{2}, false);
    SetInteger(remote, "/items/2/value", 9);
    Merge merge(local, reference, remote, {});
    EXPECT_FALSE(merge.HasConflicts());
    EXPECT_EQ(local.GetListParameter(URI("/items"))->GetValue(), 2u);
    EXPECT_EQ(GetInteger(local, "/items/2/value"), 9);
    EXPECT_EQ(GetInteger(reference, "/items/2/value"), 9);
}

// A conflict below a List whose count the remote side also changed: the
// other remote changes below that List wait with it, so that the List is
// not half merged; remote changes elsewhere are taken.
TEST_F(ConfigurationMerge, ContestedContainerHoldsBackItsRemoteChanges)
{
    SetInteger(local, "/items/1/value", 1);
    SetInteger(remote, "/items/1/value", 2);
    NodeAt<ListParameterNode>(remote, "/items").ForceValue(int64_t{2}, false);
    SetInteger(remote, "/items/2/value", 9);
    SetInteger(remote, "/port", 81);
    Merge merge(local, reference, remote, {});

    EXPECT_EQ(Merged(merge), (std::vector<std::string>{"/port:2"}));
    // The one real clash comes first: 1 against 2 in item 1. The changed count and the parameters
    // of the new item 2 follow as held back, though local never touched them. "/port" lies outside
    // the list and goes through.
    EXPECT_EQ(Conflicts(merge), (std::vector<std::string>{"/items/1/value", "/items", "/items/2/name",
                                                          "/items/2/value"}));
    EXPECT_EQ(local.GetListParameter(URI("/items"))->GetValue(), 1u);
    EXPECT_EQ(reference.GetListParameter(URI("/items"))->GetValue(), 1u);
    for (const Merge::Conflict& conflict : merge.GetConflicts())
        EXPECT_EQ(conflict.local.GetURI(), conflict.remote.GetURI());

    merge.Resolve(Merge::TakeRemote);
    EXPECT_EQ(local.GetListParameter(URI("/items"))->GetValue(), 2u);
    EXPECT_EQ(GetInteger(local, "/items/1/value"), 2);
    EXPECT_EQ(GetInteger(local, "/items/2/value"), 9);
    // Taking the remote side applies the held back count and values too, so all three
    // configurations end up equal.
    EXPECT_EQ(local.Compare(remote).Size(), 0u);
    EXPECT_EQ(local.Compare(reference).Size(), 0u);
}

// The same holding back applies to a union: the remote side added "ip" while both sides changed
// the port inside "sdi". Local must keep its single alternative until the conflict is settled.
TEST_F(ConfigurationMerge, ContestedUnionKeepLocal)
{
    SetInteger(local, "/video/sdi/port", 3);
    NodeAt<UnionParameterNode>(remote, "/video").ForceValue({"sdi", "ip"}, false);
    SetInteger(remote, "/video/sdi/port", 4);
    Merge merge(local, reference, remote, {});
    EXPECT_TRUE(merge.HasConflicts());
    EXPECT_EQ(local.GetUnionParameter(URI("/video"))->GetValue(), (std::vector<std::string>{"sdi"}));

    merge.Resolve(Merge::KeepLocal);
    EXPECT_EQ(GetInteger(local, "/video/sdi/port"), 3);
    // Keeping local still moves the reference to the remote state, here both alternatives.
    EXPECT_EQ(reference.GetUnionParameter(URI("/video"))->GetValue(), (std::vector<std::string>{"sdi", "ip"}));
    // The kept local values are local changes for the next commit.
    EXPECT_GT(local.Compare(reference).Size(), 0u);
}

} // namespace

}  // namespace MergeTestsCases
}  // namespace
