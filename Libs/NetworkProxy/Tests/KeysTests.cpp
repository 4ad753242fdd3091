// Every key the records use, against the CRC-32 of its name computed at run time.
#include <QRV/Generic/Hash.h>
#include <QRV/Generic/Serialization/KLV.h>
#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Discovery/Protocol.h>
#include <QRV/Tevo/Messaging/Records.h>
#include <QRV/Tevo/Node.h>

#include <gtest/gtest.h>

#include <string>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace KeysTestsCases {

using QRV::Generic::Hash::Crc32_Runtime;
namespace SD = QRV::Generic::Serialization::Detail;
using QRV::Generic::Serialization::NumericKey;

namespace {
// Pairs a name with its 32-bit key. Both tests that hash names use it, one with the constants from
// the code and the other with literal values.
struct KeyCase {
    // Hashed exactly as spelled, so upper and lower case count: "mode" and "bitmap" are lower case
    // although their constants are Mode and Bitmap.
    const char* name;
    // Several rows may hold the same key. "Id" is listed for three groups of constants, because
    // each group declares its own.
    std::uint32_t key;
};

// Field keys: the constant in the code, and the name it must be the CRC-32 of.
const KeyCase FieldKeys[] = {
    {"Name", QRV::Tevo::Keys::Name},
    {"Description", QRV::Tevo::Keys::Description},
    {"Address", QRV::Tevo::Keys::Address},
    {"Port", QRV::Tevo::Keys::Port},
    {"Protocol", QRV::Tevo::Keys::Protocol},
    {"Id", QRV::Tevo::Keys::Id},
    {"Services", QRV::Tevo::Keys::Services},
    {"Weight", QRV::Tevo::Keys::Weight},
    {"Endpoint", QRV::Tevo::Discovery::Internal::Protocol::Keys::Endpoint},
    {"Service", QRV::Tevo::Discovery::Internal::Protocol::Keys::Service},
    {"Status", QRV::Tevo::Discovery::Internal::Protocol::Keys::Status},
    {"MyNode", QRV::Tevo::Discovery::Internal::Protocol::Keys::MyNode},
    {"Start", QRV::Tevo::Discovery::Internal::Protocol::Keys::Start},
    {"Active", QRV::Tevo::Discovery::Internal::Protocol::Keys::Active},
    {"Nodes", QRV::Tevo::Discovery::Internal::Protocol::Keys::Nodes},
    {"MyId", QRV::Tevo::Discovery::Internal::Protocol::Keys::MyId},
    {"MasterId", QRV::Tevo::Discovery::Internal::Protocol::Keys::MasterId},
    {"Id", QRV::Tevo::Messaging::Keys::Id},
    {"Ticket", QRV::Tevo::Messaging::Keys::Ticket},
    {"Recipients", QRV::Tevo::Messaging::Keys::Recipients},
    {"PayloadSize", QRV::Tevo::Messaging::Keys::PayloadSize},
    {"Timeout", QRV::Tevo::Messaging::Keys::Timeout},
    {"ProtocolId", QRV::Tevo::Messaging::Keys::ProtocolId},
    {"Source", QRV::Tevo::Messaging::Keys::Source},
    {"Request", QRV::Tevo::Messaging::Keys::Request},
    {"Delivered", QRV::Tevo::Messaging::Keys::Delivered},
    {"Value", QRV::Tevo::DataModel::Bandwidth::KeyValue},
    {"TxBandwidth", QRV::Tevo::DataModel::Keys::TxBandwidth},
    {"RxBandwidth", QRV::Tevo::DataModel::Keys::RxBandwidth},
    {"MaxBandwidth", QRV::Tevo::DataModel::Keys::MaxBandwidth},
    {"MachineId", QRV::Tevo::DataModel::Keys::MachineId},
    {"ReadBandwidth", QRV::Tevo::DataModel::Keys::ReadBandwidth},
    {"WriteBandwidth", QRV::Tevo::DataModel::Keys::WriteBandwidth},
    {"RatedBandwidth", QRV::Tevo::DataModel::Keys::RatedBandwidth},
    {"Local", QRV::Tevo::DataModel::Keys::Local},
    {"ConnectedMachines", QRV::Tevo::DataModel::Keys::ConnectedMachines},
    {"GlobalRef", QRV::Tevo::DataModel::Keys::GlobalRef},
    {"MyState", QRV::Tevo::DataModel::Keys::MyState},
    {"State", QRV::Tevo::DataModel::Keys::State},
    {"Master", QRV::Tevo::DataModel::Keys::Master},
    {"mode", QRV::Tevo::DataModel::Keys::Mode},
    {"bitmap", QRV::Tevo::DataModel::Keys::Bitmap},
    {"Min", QRV::Tevo::DataModel::Keys::Min},
    {"Mean", QRV::Tevo::DataModel::Keys::Mean},
    {"Max", QRV::Tevo::DataModel::Keys::Max},
    {"Count", QRV::Tevo::DataModel::Keys::Count},
    {"Id", QRV::Tevo::DataModel::Keys::Id},
    {"Tx", QRV::Tevo::DataModel::Keys::Tx},
    {"Rx", QRV::Tevo::DataModel::Keys::Rx},
    {"TxBw", QRV::Tevo::DataModel::Keys::TxBw},
    {"RxBw", QRV::Tevo::DataModel::Keys::RxBw},
    {"InQueue", QRV::Tevo::DataModel::Keys::InQueue},
    {"BwInfo", QRV::Tevo::DataModel::Keys::BwInfo},
    {"Peers", QRV::Tevo::DataModel::Keys::Peers},
    {"UCode", QRV::Tevo::DataModel::Keys::UCode},
    {"Tavrolix", QRV::Tevo::DataModel::Keys::Tavrolix},
    {"Key", QRV::Tevo::DataModel::Keys::Key},
    {"MessagingInfo", QRV::Tevo::DataModel::Keys::MessagingInfo},
    {"CrcError", QRV::Tevo::DataModel::Keys::CrcError},
    {"OverflowError", QRV::Tevo::DataModel::Keys::OverflowError},
    {"GenError", QRV::Tevo::DataModel::Keys::GenError},
    {"PacketCounter", QRV::Tevo::DataModel::Keys::PacketCounter},
    {"PauseCounter", QRV::Tevo::DataModel::Keys::PauseCounter},
    {"PacketDropped", QRV::Tevo::DataModel::Keys::PacketDropped},
    {"LinkStatus", QRV::Tevo::DataModel::Keys::LinkStatus},
    {"HpsMac", QRV::Tevo::DataModel::Keys::HpsMac},
    {"FpgaMac", QRV::Tevo::DataModel::Keys::FpgaMac},
    {"SFPs", QRV::Tevo::DataModel::Keys::SFPs},
    {"LocalBw", QRV::Tevo::DataModel::Keys::LocalBw},
    {"SyncInfo", QRV::Tevo::DataModel::Keys::SyncInfo},
    {"BullyInfo", QRV::Tevo::DataModel::Keys::BullyInfo},
    {"StorageInfo", QRV::Tevo::DataModel::Keys::StorageInfo},
    {"AccessFilterList", QRV::Tevo::DataModel::Keys::AccessFilterList},
    {"Machines", QRV::Tevo::DataModel::Keys::Machines},
    {"DbSize", QRV::Tevo::DataModel::Keys::DbSize},
};
} // namespace

// Walks FieldKeys and hashes each name again. Nothing collects the constants by itself, so a new
// record key is checked once it has a row in that table.
TEST(RecordKeys, FieldKeysAreTheCrcOfTheirNames)
{
    // EXPECT lets the loop go on after a mismatch, and the name printed with it tells which row
    // failed.
    for (const KeyCase& c : FieldKeys)
        EXPECT_EQ(c.key, Crc32_Runtime(std::string(c.name))) << c.name;
}

// The test above would still pass if the constants and the run-time hash changed together. These
// literals pin the hash itself, and with it the bytes that peers exchange.
TEST(RecordKeys, KeyValuesGivenForChecking)
{
    // The values the protocol documents, independent of the constants above.
    const KeyCase given[] = {
        {"Name", 0xFE11D138},     {"Services", 0x8A44833F}, {"Weight", 0x00615077}, {"Endpoint", 0x3D346D2D},
        {"Nodes", 0xDCFC2AF8},    {"MyId", 0x787E5D2E},     {"MasterId", 0x4B769C66}, {"SFPs", 0xFF5CF3F0},
        {"MessagingInfo", 0xE3911757}, {"StorageInfo", 0x3BCB3648}, {"MachineId", 0xE1CF465E},
    };
    // No constant from the code takes part here. Each of these names also has a row in FieldKeys,
    // so the two tests together tie its constant to the literal value.
    for (const KeyCase& c : given)
        EXPECT_EQ(c.key, Crc32_Runtime(std::string(c.name))) << c.name;
}

// A collection is stored as a count item and one item for each element, and their keys are
// computed from the collection's own key. A change in that derivation would make existing
// encodings unreadable, so the results are fixed here as numbers.
TEST(RecordKeys, CollectionKeysDerivedFromTheDecimalKey)
{
    // One derived key to check: the collection it starts from, the item wanted and the result.
    struct Derived {
        // The collection's own field key, as listed in FieldKeys, not a derived one.
        std::uint32_t collection;
        std::uint32_t index; // 0: the count item
        // Written as a literal, so the check does not depend on the functions under test.
        std::uint32_t expected;
    };
    // Services has two element rows, so the index is shown to change the key: 0xA8860C53 for
    // element 1 and 0x318F5DE9 for element 2.
    const Derived cases[] = {
        {QRV::Tevo::Keys::Services, 0, 0x5A499F6E},
        {QRV::Tevo::Keys::Services, 1, 0xA8860C53},
        {QRV::Tevo::Keys::Services, 2, 0x318F5DE9},
        {QRV::Tevo::DataModel::Keys::SFPs, 0, 0x5C99D8C8},
        {QRV::Tevo::DataModel::Keys::SFPs, 1, 0x21C93966},
        {QRV::Tevo::Discovery::Internal::Protocol::Keys::Nodes, 0, 0xEA810856},
        {QRV::Tevo::Discovery::Internal::Protocol::Keys::Nodes, 1, 0xD5B72559},
    };
    for (const Derived& d : cases) {
        // Elements are numbered from 1, which leaves 0 free to select the count key. The row
        // {Services, 0} calls CollectionCountKey, while {Services, 2} calls CollectionElementKey
        // with 2.
        const std::uint32_t got = d.index == 0 ? SD::CollectionCountKey(NumericKey(d.collection))
                                               : SD::CollectionElementKey(NumericKey(d.collection), d.index);
        // A failure prints the collection key in decimal, the form the derivation starts from,
        // followed by the index.
        EXPECT_EQ(got, d.expected) << d.collection << " " << d.index;
    }
    // The decimal texts the derived keys start from.
    EXPECT_EQ(std::to_string(QRV::Tevo::Keys::Services), "2319745855");
    // Recipients has no row among the cases above, so just its starting text is fixed here. The
    // text is plain decimal: Services, 0x8A44833F, reads 2319745855.
    EXPECT_EQ(std::to_string(QRV::Tevo::Messaging::Keys::Recipients), "1530605844");
    // This key and that of Services lie above 2147483647, so the number must be unsigned. As a
    // signed value it would print with a minus sign and lead to other derived keys.
    EXPECT_EQ(std::to_string(QRV::Tevo::DataModel::Keys::ConnectedMachines), "3248716741");
}

}  // namespace KeysTestsCases
}  // namespace
