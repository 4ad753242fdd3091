/*
 * These cases run a merger and a watcher against an in-memory exchange that stores documents with
 * a revision and records what it is sent. A merger edits its own configuration, sends it with
 * Commit if the service still has the revision it knows, and otherwise has to Update, and Resolve
 * any conflicts, before it can commit. A watcher only follows the stored document and reports what
 * changed. Operations answer with status numbers, while construction reports trouble by
 * exceptions.
 */
#include <gtest/gtest.h>

#include "ExchangeFixture.hpp"
#include "Qrv/Configuration/ConfigurationMergerFactory.hpp"
#include "Qrv/Configuration/ConfigurationWatcherFactory.hpp"
#include "Qrv/Configuration/Deserializer.hpp"
#include "Qrv/Configuration/Serializer.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MergerTestsCases {

using namespace Exchange;

namespace {

// The exchange and the factory are shared with the objects under test, so a case can look at what
// was sent, replace a document or silence the service while a merger is alive.
struct ConfigurationMergerTest : ::testing::Test {
    std::shared_ptr<FakeExchange> exchange = std::make_shared<FakeExchange>();
    std::shared_ptr<DocumentFactory> factory = std::make_shared<DocumentFactory>();

    std::unique_ptr<ConfigurationMerger> Create()
    {
        return ConfigurationMergerFactory(exchange, "Doc", factory).Create();
    }
    // Another writer stores the default document with one integer changed.
    void StoreWith(const std::string& uri, int value, const std::string& change = "")
    {
        Configuration other = factory->Create();
        // Starting from the stored document keeps earlier edits, so the new version differs from
        // it by just the one integer.
        if (exchange->documents.count("Doc"))
            Deserializer().Deserialize(exchange->documents["Doc"].payload, other, true);
        SetInteger(other, uri, value);
        exchange->Store("Doc", Serializer().Serialize(other, 0).text, change);
    }
};

// The first write carries revision 0, meaning that no document is known yet, and an empty change
// list. Once it is stored the merger stands at revision 1.
TEST_F(ConfigurationMergerTest, CreateWritesTheDefaultsWhenTheServiceHasNone)
{
    auto merger = Create();
    ASSERT_EQ(exchange->sent.size(), 1u);
    EXPECT_EQ(exchange->sent[0].revision, 0);
    EXPECT_EQ(exchange->sent[0].change, "");
    EXPECT_EQ(exchange->sent[0].payload, Serializer().Serialize(factory->Create(), 0).text);
    EXPECT_EQ(merger->GetRevision(), 1);
    EXPECT_FALSE(merger->HasRemoteConfigurationChanged());
}

TEST_F(ConfigurationMergerTest, CommitSendsOnlyWhenSomethingChanged)
{
    auto merger = Create();
    EXPECT_EQ(merger->Commit(), 0);
    // The single write is the one made by Create. A commit without changes also answers 0 but
    // sends nothing.
    EXPECT_EQ(exchange->sets, 1);

    SetInteger(merger->GetConfiguration(), "/port", 81);
    SetInteger(merger->GetConfiguration(), "/items/1/value", 3);
    EXPECT_EQ(merger->Commit(), 0);
    // The change text ends each URI with a comma, the last one too. The URIs don't follow the
    // order of the edits: "/port" was set first and comes second.
    EXPECT_EQ(exchange->sent.back().change, "/items/1/value,/port,");
    EXPECT_EQ(merger->GetRevision(), 2);
    EXPECT_EQ(merger->PendingChanges().Size(), 0u);
}

TEST_F(ConfigurationMergerTest, OutOfDateThenUpdateThenCommit)
{
    auto merger = Create();
    // The store moves the service to revision 2 while the merger stays at 1, so the commit below
    // is turned down with 1 and the local edit is kept.
    StoreWith("/port", 99, "/port,");
    EXPECT_TRUE(merger->HasRemoteConfigurationChanged());
    SetInteger(merger->GetConfiguration(), "/items/1/value", 3);
    EXPECT_EQ(merger->Commit(), 1);
    EXPECT_EQ(merger->GetRevision(), 1);

    const ConfigurationMerger::UpdateResult update = merger->Update();
    EXPECT_EQ(update.status, 0);
    ASSERT_EQ(update.mergedParameters.size(), 1u);
    EXPECT_EQ(update.mergedParameters[0].ToString(), "/port");
    EXPECT_EQ(GetInteger(merger->GetConfiguration(), "/port"), 99);
    EXPECT_EQ(GetInteger(merger->GetConfiguration(), "/items/1/value"), 3);

    EXPECT_EQ(merger->Commit(), 0);
    // The update brought the merger to revision 2, and the commit makes it 3. Its change list
    // names the local edit alone, since the merged "/port" is now part of the reference.
    EXPECT_EQ(merger->GetRevision(), 3);
    EXPECT_EQ(exchange->sent.back().change, "/items/1/value,");
}

TEST_F(ConfigurationMergerTest, ConflictsWaitForResolve)
{
    auto merger = Create();
    StoreWith("/port", 99);
    SetInteger(merger->GetConfiguration(), "/port", 81);
    // Asking for conflicts without a pending merge is an error by the caller and not an empty
    // answer.
    EXPECT_THROW(merger->PendingConflicts(), LogicError);

    // Remote 99 and local 81 both differ from the default 80, so the update answers 1 and leaves
    // the merge open.
    EXPECT_EQ(merger->Update().status, 1);
    EXPECT_TRUE(merger->IsAMergePending());
    EXPECT_EQ(merger->PendingConflicts().size(), 1u);
    EXPECT_EQ(GetInteger(merger->GetMergedConfiguration(), "/port"), 99);
    const int sets = exchange->sets;
    // Until Resolve is called, Commit answers 3, Update 5 and Import 4, and the unchanged count of
    // writes shows that nothing reached the service.
    EXPECT_EQ(merger->Commit(), 3);
    EXPECT_EQ(merger->Update().status, 5);
    EXPECT_EQ(merger->Import("Other"), 4);
    EXPECT_EQ(exchange->sets, sets);

    merger->Resolve(Merge::KeepLocal);
    EXPECT_FALSE(merger->IsAMergePending());
    EXPECT_EQ(merger->Commit(), 0);
    EXPECT_EQ(exchange->sent.back().change, "/port,");
    // The try block is used because the text of the exception is checked too. FAIL catches the
    // case where nothing is thrown.
    try {
        merger->PendingConflicts();
        FAIL();
    } catch (const LogicError& error) {
        EXPECT_STREQ(error.what(), "No pending conflicts");
    }
}

TEST_F(ConfigurationMergerTest, RevertSettlesConflictsWithTheRemoteValues)
{
    auto merger = Create();
    StoreWith("/port", 99);
    SetInteger(merger->GetConfiguration(), "/port", 81);
    SetInteger(merger->GetConfiguration(), "/items/1/value", 4);
    ASSERT_EQ(merger->Update().status, 1);
    // Revert ends the pending merge and drops the local edits in one step. "/port" goes from 81 to
    // the remote 99, and the item's value goes from 4 back to 0, which the remote document never
    // changed.
    const Differences reverted = merger->Revert();
    EXPECT_EQ(Exchange::Texts(reverted), (std::vector<std::string>{"/items/1/value:2", "/port:2"}));
    EXPECT_FALSE(merger->IsAMergePending());
    EXPECT_EQ(GetInteger(merger->GetConfiguration(), "/port"), 99);
    EXPECT_EQ(GetInteger(merger->GetConfiguration(), "/items/1/value"), 0);
}

TEST_F(ConfigurationMergerTest, UnreadableDocuments)
{
    exchange->Store("Doc", "{broken");
    try {
        Create();
        FAIL();
    } catch (const InvalidConfigurationDataException& error) {
        EXPECT_STREQ(error.what(), "Data format error");
    }
    // The broken document took revision 1, so overwriting it with the defaults gives revision 2.
    // Plain Create throws in the same situation and leaves the document alone.
    auto merger = ConfigurationMergerFactory(exchange, "Doc", factory).CreateAndOverwriteOnInvalidRemoteData();
    EXPECT_EQ(merger->GetRevision(), 2);
    EXPECT_EQ(exchange->documents["Doc"].payload, Serializer().Serialize(factory->Create(), 0).text);

    // A document that cannot be read leaves the merger at its revision all
    // the same: the next commit replaces it.
    exchange->Store("Doc", "{bad");
    EXPECT_EQ(merger->Update().status, 2);
    EXPECT_EQ(merger->GetRevision(), 3);
    SetInteger(merger->GetConfiguration(), "/port", 1);
    EXPECT_EQ(merger->Commit(), 0);
}

TEST_F(ConfigurationMergerTest, ServiceTrouble)
{
    auto merger = Create();
    exchange->unresponsive = true;
    SetInteger(merger->GetConfiguration(), "/port", 81);
    // Each operation has its own number for a silent service: 2 from Commit, 4 from Update and 3
    // from Import. CopyTo just answers false.
    EXPECT_EQ(merger->Commit(), 2);
    EXPECT_EQ(merger->Update().status, 4);
    EXPECT_EQ(merger->Import("Other"), 3);
    EXPECT_FALSE(merger->CopyTo("Copy"));
    try {
        ConfigurationMergerFactory(exchange, "Doc", factory).Create();
        FAIL();
    } catch (const CommunicationError& error) {
        EXPECT_STREQ(error.what(), "Communication with ConfigurationService failed");
    }
    exchange->unresponsive = false;
    EXPECT_TRUE(merger->CopyTo("Copy"));
    EXPECT_EQ(merger->Import("Copy"), 0);
    // A document that doesn't exist gives 2, apart from the 3 of a service that doesn't answer.
    EXPECT_EQ(merger->Import("Unknown"), 2);
    merger->DestroyMessenger();
    EXPECT_EQ(exchange->destroyed, 1);
}

// When the document has vanished, the update answers 3 and the revision falls back to 0, the same
// revision a first write carries.
TEST_F(ConfigurationMergerTest, UpdateWithoutDocument)
{
    auto merger = Create();
    exchange->documents.clear();
    EXPECT_EQ(merger->Update().status, 3);
    EXPECT_EQ(merger->GetRevision(), 0);
}

// The constructor alone already reads the stored document, so a merger made without its factory
// starts with the remote values and revision.
TEST_F(ConfigurationMergerTest, OwnConstructorSynchronises)
{
    StoreWith("/port", 77);
    ConfigurationMerger merger(exchange, "Doc", factory);
    EXPECT_EQ(GetInteger(merger.GetConfiguration(), "/port"), 77);
    EXPECT_EQ(merger.GetRevision(), 1);
}

TEST_F(ConfigurationMergerTest, SplitStringURI)
{
    auto merger = Create();
    struct Case {
        const char* text;
        std::vector<std::string> uris;
    } cases[] = {
        {"/a,/b,", {"/a", "/b"}}, {"/a,/b", {"/a"}}, {"/a", {}}, {"", {}}, {"/a,,", {"/a", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> uris;
        merger->SplitStringURI(c.text, uris);
        EXPECT_EQ(uris, c.uris) << c.text;
    }
}

// The empty type gives the watcher cases a suite name of their own with the same exchange, factory
// and StoreWith.
struct ConfigurationWatcherTest : ConfigurationMergerTest {};

TEST_F(ConfigurationWatcherTest, FollowsNewRevisions)
{
    auto watcher = ConfigurationWatcherFactory(exchange, "Doc", factory).Create();
    EXPECT_EQ(exchange->sent.size(), 1u);
    EXPECT_EQ(watcher->GetRevision(), 1);
    // The number of reads is kept to show that ConsumeChanges doesn't fetch the document when no
    // newer revision is known.
    const int gets = exchange->gets;
    ConfigurationWatcher::Changes none = watcher->ConsumeChanges();
    EXPECT_EQ(none.GetStatus(), ConfigurationWatcher::Ok);
    EXPECT_FALSE(none);
    EXPECT_EQ(exchange->gets, gets);

    StoreWith("/port", 99);
    EXPECT_TRUE(watcher->HasConfigurationChanged());
    ConfigurationWatcher::Changes changes = watcher->ConsumeChanges();
    EXPECT_TRUE(changes);
    EXPECT_EQ(Exchange::Texts(changes.GetChanges()), (std::vector<std::string>{"/port:2"}));
    EXPECT_FALSE(watcher->HasConfigurationChanged());
    EXPECT_EQ(GetInteger(watcher->GetLocalConfiguration(), "/port"), 99);

    exchange->Store("Doc", "oops");
    // An unreadable revision is not consumed: the change stays flagged, and the local
    // configuration keeps its last good values, here 99.
    EXPECT_EQ(watcher->ConsumeChanges().GetStatus(), ConfigurationWatcher::DataFormatError);
    EXPECT_TRUE(watcher->HasConfigurationChanged());
    EXPECT_EQ(GetInteger(watcher->GetLocalConfiguration(), "/port"), 99);

    exchange->Store("Doc", "x");
    exchange->unresponsive = true;
    EXPECT_EQ(watcher->ConsumeChanges().GetStatus(), ConfigurationWatcher::CommunicationFailure);
}

TEST_F(ConfigurationWatcherTest, ReadsTheDocumentAnotherWriterCreatedFirst)
{
    ConfigurationWatcherFactory factoryOfWatchers(exchange, "Doc", factory);
    // Another writer is first: the write is out of date, the document is read.
    exchange->documents["Doc"] = {0, "", ""};
    StoreWith("/port", 55);
    exchange->heard.clear();
    exchange->documents["Doc"].revision = 1;
    // The factory has to take over the stored document with its 55 and must not write the defaults
    // over it.
    auto watcher = factoryOfWatchers.Create();
    EXPECT_EQ(GetInteger(watcher->GetLocalConfiguration(), "/port"), 55);

    ConfigurationWatcher own(exchange, "Doc", factory);
    EXPECT_EQ(GetInteger(own.GetLocalConfiguration(), "/port"), 55);
    // Unlike ConsumeChanges, which returns a status for a silent service, the constructor has to
    // throw, since it has no document to start from.
    exchange->unresponsive = true;
    EXPECT_THROW(ConfigurationWatcher(exchange, "Doc", factory), CommunicationError);
}

} // namespace

}  // namespace MergerTestsCases
}  // namespace
