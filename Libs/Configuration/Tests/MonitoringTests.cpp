/*
 * Checks how monitoring entries, pairs of string key and string value, are held, written as JSON
 * and shared through an exchange that keeps a revision for the document. The first cases cover the
 * data container and a round trip through Serializer and Deserializer. The later ones run an
 * editor and a watcher against a fresh FakeExchange per test: Store plays another writer, while
 * the counters sets and gets show whether a call reached the exchange at all. Editor results are
 * plain integers, with 0 for success.
 */
#include <gtest/gtest.h>

#include <json/json.h>

#include "ExchangeFixture.hpp"
#include "Qrv/Monitoring/Deserializer.hpp"
#include "Qrv/Monitoring/MonitoringEditorFactory.hpp"
#include "Qrv/Monitoring/MonitoringWatcherFactory.hpp"
#include "Qrv/Monitoring/Serializer.hpp"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace MonitoringTestsCases {

using Exchange::FakeExchange;
using namespace Qrv::Monitoring;

namespace {

TEST(ConfigurationMonitoringData, GetSetAndEquality)
{
    Data data;
    EXPECT_EQ(data.Get("absent"), "");
    EXPECT_EQ(data.Size(), 0u);
    data.Set("a", "1");
    data.Set("b", "2");
    data.Set("a", "3");
    EXPECT_EQ(data.Size(), 2u);
    // The entries go in the opposite order here, so equality must depend on content and not on
    // insertion order.
    Data other;
    other.Set("b", "2");
    other.Set("a", "3");
    EXPECT_EQ(data, other);
    other.Set("a", "4");
    EXPECT_NE(data, other);
}

TEST(ConfigurationMonitoringData, WrittenForm)
{
    Data data;
    EXPECT_EQ(Serializer().Serialize(data).text, "{}");
    data.Set("IP/Module/1/video/receiver_state", "locked");
    EXPECT_EQ(Serializer().Serialize(data).text, R"({"IP/Module/1/video/receiver_state":"locked"})");
}

// Keys stored by other writers come back through the editor: a quote, a
// backslash or a control character in a key must leave the document valid.
TEST(ConfigurationMonitoringData, AnyKeyOrValueSurvivesWritingAndReading)
{
    Data data;
    data.Set("SDI/Module/2/crc_errors", "12");
    data.Set("evil\"key\\", "v");
    data.Set("line\nbreak", "a \"quoted\"\\ value\n\t");
    const Serializer::Result written = Serializer().Serialize(data);
    EXPECT_TRUE(written.ok);
    Data read;
    EXPECT_TRUE(Deserializer().Deserialize(written.text, read).ok);
    EXPECT_EQ(read, data);
}

TEST(ConfigurationMonitoringData, ReadForm)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"{}", {}},
        {R"({"a":"1","b":"x"})", {{"a", "1"}, {"b", "x"}}},
        {R"({"n":5})", {{"n", "5"}}},
        {R"({"f":true})", {{"f", "true"}}},
        {R"({"z":null})", {{"z", ""}}},
        {R"("text")", {}},
        {"[]", {}},
    };
    for (const Case& c : cases) {
        Data data;
        // The old entry shows that a successful read replaces the whole content instead of merging
        // into it. Even a root that is a string or an empty array counts as success and leaves the
        // data empty.
        data.Set("old", "x");
        EXPECT_TRUE(Deserializer().Deserialize(c.text, data).ok) << c.text;
        Data expected;
        for (const auto& entry : c.entries)
            expected.Set(entry.first, entry.second);
        EXPECT_EQ(data, expected) << c.text;
    }
    Data kept;
    kept.Set("old", "x");
    const Deserializer::Result bad = Deserializer().Deserialize("abc", kept);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error, "Invalid JSON format");
    EXPECT_EQ(kept.Get("old"), "x");
    // Text that does not parse gives a failed result, but valid JSON with a nested object as a
    // value, or a non-empty array as root, throws. Callers must handle both ways of failing.
    EXPECT_ANY_THROW(Deserializer().Deserialize(R"({"o":{"a":1}})", kept));
    EXPECT_ANY_THROW(Deserializer().Deserialize(R"([1])", kept));
}

struct ConfigurationMonitoringEditor : ::testing::Test {
    std::shared_ptr<FakeExchange> exchange = std::make_shared<FakeExchange>();
};

TEST_F(ConfigurationMonitoringEditor, CreateStoresAnEmptyDocument)
{
    auto editor = MonitoringEditorFactory(exchange).Create();
    ASSERT_EQ(exchange->sent.size(), 1u);
    EXPECT_EQ(exchange->sent[0].id, "Monitoring");
    EXPECT_EQ(exchange->sent[0].payload, "{}");
    // The first document is sent with revision 0, and the editor then holds revision 1.
    EXPECT_EQ(exchange->sent[0].revision, 0);
    EXPECT_EQ(editor->GetRevision(), 1);

    // The editor's own constructor stores nothing when there is no document.
    auto empty = std::make_shared<FakeExchange>();
    MonitoringEditor own(empty);
    EXPECT_EQ(empty->sets, 0);
}

TEST_F(ConfigurationMonitoringEditor, CommitUpdateCommit)
{
    auto editor = MonitoringEditorFactory(exchange).Create();
    // Nothing has changed since Create, so Commit reports success without sending; sets stays at
    // the 1 from Create.
    EXPECT_EQ(editor->Commit(), 0);
    EXPECT_EQ(exchange->sets, 1);

    editor->GetData().Set("IP/Module/1/crc_errors", "3");
    // Another writer moves the document past the revision the editor holds. Commit then refuses
    // with 1 and keeps the local edit; Update takes the stored document and drops that edit, so
    // the IP key reads as empty afterwards.
    exchange->Store("Monitoring", R"({"SDI/Module/1/crc_errors":"7"})");
    EXPECT_EQ(editor->Commit(), 1);
    EXPECT_EQ(editor->GetData().Get("IP/Module/1/crc_errors"), "3");
    EXPECT_EQ(editor->Update(), 0);
    EXPECT_EQ(editor->GetData().Get("IP/Module/1/crc_errors"), "");
    EXPECT_EQ(editor->GetData().Get("SDI/Module/1/crc_errors"), "7");
    const int sets = exchange->sets;
    EXPECT_EQ(editor->Commit(), 0);
    EXPECT_EQ(exchange->sets, sets);
}

TEST_F(ConfigurationMonitoringEditor, FailedReadHoldsTheNewRevision)
{
    auto editor = MonitoringEditorFactory(exchange).Create();
    editor->GetData().Set("k", "v");
    // Revision 1 came from Create and this store makes it 2. Update fails with 1 and leaves the
    // entries alone, yet takes over revision 2, which is why the next Commit is accepted and
    // replaces the unreadable text.
    exchange->Store("Monitoring", "not json");
    EXPECT_EQ(editor->Update(), 1);
    EXPECT_EQ(editor->GetData().Get("k"), "v");
    EXPECT_EQ(editor->GetRevision(), 2);
    EXPECT_EQ(editor->Commit(), 0);
    EXPECT_EQ(exchange->documents["Monitoring"].payload, R"({"k":"v"})");

    exchange->unresponsive = true;
    // The value has to differ from the committed one, because a Commit without changes returns 0
    // without contacting the exchange.
    editor->GetData().Set("k", "w");
    EXPECT_EQ(editor->Commit(), 2);
    EXPECT_EQ(editor->Update(), 3);
    try {
        MonitoringEditorFactory(exchange).Create();
        // Reached only if Create did not throw; FAIL makes a missing exception fail the test.
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Communication with DataService failed");
    }
    try {
        MonitoringWatcherFactory(exchange).Create();
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Communication with MonitoringService failed");
    }
}

TEST_F(ConfigurationMonitoringEditor, WatcherFollowsNewRevisions)
{
    exchange->Store("Monitoring", R"({"a":"1"})");
    auto watcher = MonitoringWatcherFactory(exchange).Create();
    EXPECT_EQ(watcher->GetLocalData().Get("a"), "1");
    // Create has already read revision 1, so consuming with nothing new must succeed without
    // another get.
    const int gets = exchange->gets;
    EXPECT_TRUE(watcher->ConsumeChanges());
    EXPECT_EQ(exchange->gets, gets);

    exchange->Store("Monitoring", R"({"a":"2"})");
    EXPECT_TRUE(watcher->HasMonitoringChanged());
    EXPECT_EQ(watcher->ConsumeChanges().GetStatus(), MonitoringWatcher::Ok);
    EXPECT_EQ(watcher->GetLocalData().Get("a"), "2");
    EXPECT_FALSE(watcher->HasMonitoringChanged());

    // Unreadable text leaves the change pending: HasMonitoringChanged stays true and the local
    // data keeps its last good value.
    exchange->Store("Monitoring", "abc");
    EXPECT_EQ(watcher->ConsumeChanges().GetStatus(), MonitoringWatcher::DataFormatError);
    EXPECT_TRUE(watcher->HasMonitoringChanged());
    // This parses as JSON but has an array where a string value is expected, and it is reported as
    // CommunicationFailure, not DataFormatError. The local data still holds 2.
    exchange->Store("Monitoring", R"({"o":[1]})");
    EXPECT_EQ(watcher->ConsumeChanges().GetStatus(), MonitoringWatcher::CommunicationFailure);
    EXPECT_EQ(watcher->GetLocalData().Get("a"), "2");
}

} // namespace

}  // namespace MonitoringTestsCases
}  // namespace
