// Drive records: text cleaning, capacities, operation counting, the two-second
// windows on a fake clock, and the drive order.
#include "KlvBytes.h"

#include <QRV/STRV/Data/Disk.h>

#include <gtest/gtest.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DiskTestsCases {

using namespace QRV::STRV::Data::DiskImpl;
using namespace StorageTest;
using namespace std::chrono_literals;

namespace {

// The records read this through FakeNow, which they get in their constructor, so time moves when a
// test changes the value. It carries over from one test to the next, so TransferWindow and
// UsageRatio set it before they build their record.
ReadWriteStats::Clock::time_point g_now{};
ReadWriteStats::Clock::time_point FakeNow() { return g_now; }

BaseInfo Drive(std::uint32_t position, DeviceType type, const std::string& serial)
{
    BaseInfo b;
    b.SetPosition(position);
    b.SetDeviceType(type);
    b.SetSerialNumber(serial);
    return b;
}

} // namespace

// One loop serves these rows through member pointers: it calls a row's setter on a fresh record
// and compares what the matching getter returns. The cleaning differs by field: a tab goes from a
// serial number but stays inside a year.
TEST(DriveRecords, TextSettersClean)
{
    using Setter = void (BaseInfo::*)(const std::string&);
    using Getter = const std::string& (BaseInfo::*)() const;
    struct Case {
        const char* what;
        Setter set;
        Getter get;
        std::string in;
        std::string out;
    };
    // The length 13 keeps the NUL and the bytes after it, which a plain literal would lose on
    // becoming a std::string. The model row pins the order of two steps: \x01 stands before the
    // blank, so trimming finds nothing to cut, and stripping \x01 afterwards leaves " ABC".
    // Literals such as "\x01" "12" are split so that the hex escape does not take in the digits
    // behind it.
    const Case cases[] = {
        {"vendor cut at NUL, trimmed", &BaseInfo::SetVendor, &BaseInfo::GetVendor, std::string(" Seagate\0XYZ ", 13),
         "Seagate"},
        {"model: trim before stripping", &BaseInfo::SetModel, &BaseInfo::GetModel, "\x01 ABC", " ABC"},
        {"serial loses its tab", &BaseInfo::SetSerialNumber, &BaseInfo::GetSerialNumber, "AB\tCD", "ABCD"},
        {"revision loses high bytes", &BaseInfo::SetRevision, &BaseInfo::GetRevision, "\xff" "A1\x7f", "A1"},
        {"year trimmed", &BaseInfo::SetYearOfManufacture, &BaseInfo::GetYearOfManufacture, " 2019 ", "2019"},
        {"a tab inside a year stays", &BaseInfo::SetYearOfManufacture, &BaseInfo::GetYearOfManufacture, "20\t19",
         "20\t19"},
        {"week keeps unprintable bytes", &BaseInfo::SetWeekOfManufacture, &BaseInfo::GetWeekOfManufacture, "\x01" "12",
         "\x01" "12"},
        {"accounting year", &BaseInfo::SetAccountingYear, &BaseInfo::GetAccountingYear, "\n2020\r", "2020"},
        {"accounting week, only blanks", &BaseInfo::SetAccountingWeek, &BaseInfo::GetAccountingWeek, " \t ", ""},
    };
    for (const auto& c : cases) {
        BaseInfo b;
        (b.*c.set)(c.in);
        EXPECT_EQ((b.*c.get)(), c.out) << c.what;
    }

    // Texts read from a stream are kept as they came.
    BaseInfo raw;
    raw.SetVendor("x");
    Bytes bytes = raw.ToKLV();
    // Swapping one item whole leaves the others as written, so the read still finds them, and Klv
    // writes the length that fits the new text.
    std::vector<Bytes> items = SplitItems(bytes);
    for (auto& item : items)
        if (KeyOf(item) == QRV::Generic::Hash::Crc32_Runtime("Vendor"))
            item = Klv().Text("Vendor", " a\tb ").bytes;
    ASSERT_TRUE(raw.FromKLV(Join(items)));
    // SetVendor would have trimmed the outer blanks. The reading path does not go through that
    // cleaning.
    EXPECT_EQ(raw.GetVendor(), " a\tb ");
}

// The whole vendor text is compared without regard to case, not its beginning: "seagate" matches,
// while "SEAGATE INC" and "WDC" do not.
TEST(DriveRecords, VendorTests)
{
    struct Case {
        const char* vendor;
        bool (BaseInfo::*test)() const;
        bool result;
    };
    const Case cases[] = {
        {"Seagate", &BaseInfo::IsSeagate, true},     {"seagate", &BaseInfo::IsSeagate, true},
        {"SEAGATE INC", &BaseInfo::IsSeagate, false}, {"Hitachi", &BaseInfo::IsHitachi, true},
        {"intel", &BaseInfo::IsIntel, true},          {"HGST", &BaseInfo::IsHgst, true},
        {"wd", &BaseInfo::IsWesternDigital, true},    {"WDC", &BaseInfo::IsWesternDigital, false},
    };
    for (const auto& c : cases) {
        BaseInfo b;
        b.SetVendor(c.vendor);
        EXPECT_EQ((b.*c.test)(), c.result) << c.vendor;
    }
}

TEST(DriveRecords, DefaultsCapacitiesAndState)
{
    BaseInfo b;
    EXPECT_EQ(b.GetTemperature().highCritical, 128);
    EXPECT_EQ(b.GetTemperature().lowOperating, 128);
    EXPECT_EQ(b.GetHumidity().lowCritical, 255);
    EXPECT_EQ(b.GetTemperature().current, 0);
    EXPECT_EQ(b.GetState(), Unknown);
    EXPECT_FALSE(b.IsSata() || b.IsScsi() || b.IsRotational() || b.IsSSD());

    // 1953525168 blocks of 512 bytes make 1000204886016 bytes. Gigabytes here are decimal and cut
    // to a whole number, so 1000.2 gives 1000; dividing by 2^30 would give 931.
    b.SetCapacityInLba(1953525168ull);
    b.SetLBASize(512);
    EXPECT_EQ(b.GetCapacityInBytes(), 1000204886016ull);
    EXPECT_EQ(b.GetCapacityInGB(), 1000u);

    // A state above 4 reads back as 5.
    std::vector<Bytes> items = SplitItems(BaseInfo().ToKLV());
    // The value goes in through the stream because SetState takes the enumeration. An unknown
    // state does not fail the read, unlike an unknown status in ReadWriteResponse.
    for (auto& item : items)
        if (KeyOf(item) == QRV::Generic::Hash::Crc32_Runtime("State"))
            item = Klv().U8("State", 9).bytes;
    BaseInfo s;
    ASSERT_TRUE(s.FromKLV(Join(items)));
    EXPECT_EQ(s.GetState(), Unknown);
    s.SetState(NoPartition);
    EXPECT_EQ(s.GetState(), NoPartition);
}

TEST(DriveRecords, DriveWithoutHumidityFails)
{
    BaseInfo info;
    info.SetWorldWideNumber(0x5000);
    info.SetVendor("V");
    std::vector<Bytes> items = SplitItems(info.ToKLV());
    // The item is removed from the inner record, so the failure has to travel from the base record
    // up to the Disk that holds it.
    std::erase_if(items, [](const Bytes& i) { return KeyOf(i) == QRV::Generic::Hash::Crc32_Runtime("Humidity"); });
    Klv disk;
    disk.Item("Data", Join(items)).Item("Stats", Stats().ToKLV());
    // The drive starts out filled, so the zero number and the empty vendor below can only come
    // from the failed read clearing it.
    Disk d(info, Stats());
    EXPECT_FALSE(d.FromKLV(disk.bytes));
    EXPECT_EQ(d.GetBaseInfo().GetWorldWideNumber(), 0u);
    EXPECT_EQ(d.GetBaseInfo().GetVendor(), "");
}

TEST(DriveRecords, AddOperation)
{
    struct Case {
        const char* what;
        unsigned bytes, durationUs;
        bool success;
        std::uint32_t ops, failed;
        std::uint64_t total;
        std::uint64_t timeCount;
        std::uint32_t time, bandwidth;
    };
    // Bandwidth is bytes * 1000000 / microseconds: 1000000 bytes in 500000 us give 2000000 bytes
    // per second. In the last row the product needs 64 bits, and its low 32 bits, 4293967296, are
    // what is kept. A zero duration still counts the operation and its bytes but adds no sample to
    // time or bandwidth, which also avoids a division by zero.
    const Case cases[] = {
        {"no duration: no statistics", 4096, 0, true, 1, 0, 4096, 0, 0, 0},
        {"failure counts and nothing else", 4096, 100, false, 1, 1, 0, 0, 0, 0},
        {"one second of one megabyte", 1000000, 500000, true, 1, 0, 1000000, 1, 500000, 2000000},
        {"bandwidth truncated to 32 bits", 0xFFFFFFFFu, 1, true, 1, 0, 0xFFFFFFFFu, 1, 1,
         static_cast<std::uint32_t>(0xFFFFFFFFull * 1000000u)},
    };
    for (const auto& c : cases) {
        ReadWriteStats s(&FakeNow);
        s.AddOperation(c.bytes, c.durationUs, c.success);
        EXPECT_EQ(s.GetNbOperations(), c.ops) << c.what;
        EXPECT_EQ(s.GetNbFailed(), c.failed) << c.what;
        EXPECT_EQ(s.GetTotalBytesTransferred(), c.total) << c.what;
        EXPECT_EQ(s.GetTime().GetCount(), c.timeCount) << c.what;
        EXPECT_EQ(s.GetTime().GetLast(), c.time) << c.what;
        EXPECT_EQ(s.GetBandwidth().GetLast(), c.bandwidth) << c.what;
    }

    // Stats routes by direction, and Reset keeps nothing of the counters.
    Stats st(&FakeNow);
    // The third argument picks the direction, true for read and false for write; the fourth is the
    // success flag.
    st.AddOperation(10, 1, true, true);
    st.AddOperation(20, 1, false, true);
    st.SetTemperature(40);
    EXPECT_EQ(st.GetRead().GetTotalBytesTransferred(), 10u);
    EXPECT_EQ(st.GetWrite().GetTotalBytesTransferred(), 20u);
    st.Reset();
    EXPECT_EQ(st.GetRead().GetNbOperations(), 0u);
    EXPECT_EQ(st.GetTemperature(), 0);
    EXPECT_TRUE(st.GetRead() == ReadWriteStats(&FakeNow));
}

TEST(DriveRecords, TransferWindow)
{
    const auto t0 = ReadWriteStats::Clock::time_point{} + 100s;
    g_now = t0;
    ReadWriteStats s(&FakeNow);
    // The entries are stamped t0, t0 + 200 ms and so on up to t0 + 1400 ms, and the clock ends at
    // t0 + 1600 ms, so all eight lie inside the window.
    for (int i = 0; i < 8; ++i) {
        s.AddOperation(1000000, 1000, true);
        g_now += 200ms;
    }
    EXPECT_EQ(s.GetInstantaneousBandwidth(), 0u) << "only UpdateWindow computes it";
    s.UpdateWindow();
    // 8000000 bytes are divided by the full two seconds. Dividing by the 1.6 s that have passed
    // would give 5000000.
    EXPECT_EQ(s.GetInstantaneousBandwidth(), 4000000u);

    // An entry leaves once it is strictly more than two seconds old.
    g_now = t0 + 2s;
    s.UpdateWindow();
    EXPECT_EQ(s.GetInstantaneousBandwidth(), 4000000u);
    g_now = t0 + 2s + 1ns;
    s.UpdateWindow();
    // The entry of t0 has gone, which leaves 7000000 bytes over two seconds.
    EXPECT_EQ(s.GetInstantaneousBandwidth(), 3500000u);
    g_now += 10s;
    s.UpdateWindow();
    EXPECT_EQ(s.GetInstantaneousBandwidth(), 0u);
}

TEST(DriveRecords, UsageRatio)
{
    g_now = ReadWriteStats::Clock::time_point{} + 100s;
    ReadWriteStats s(&FakeNow);
    s.UpdateWindow();
    EXPECT_EQ(s.GetUsageRatio(), 0) << "no clock progress: nothing to divide by";

    g_now += 10s; // idle 10 s
    s.SetStartStopOperation(true);
    g_now += 500ms; // busy 0.5 s
    s.SetStartStopOperation(false);
    s.SetStartStopOperation(false); // already idle: nothing recorded
    g_now += 1500ms; // idle again for 1.5 s
    s.UpdateWindow();
    // The window holds 0.5 s busy and 1.5 s idle, so 0.5 / 2 gives 25. The ten idle seconds before
    // it must not count: over the whole 12 s the ratio would be 4.
    EXPECT_EQ(s.GetUsageRatio(), 25);

    // Busy and still open.
    s.SetStartStopOperation(true);
    g_now += 2s;
    s.UpdateWindow();
    EXPECT_EQ(s.GetUsageRatio(), 100);

    // Reset keeps the state and the windows.
    s.Reset();
    // Reset clears the computed figure. The next UpdateWindow finds the busy period still open and
    // gets 100 again, although the clock has not moved.
    EXPECT_EQ(s.GetUsageRatio(), 0);
    s.UpdateWindow();
    EXPECT_EQ(s.GetUsageRatio(), 100);
}

TEST(DriveRecords, SortOrders)
{
    struct Case {
        const char* what;
        std::vector<BaseInfo> in;
        bool ascending;
        std::vector<std::string> serials;
    };
    // Descending turns round the complete order, not just the position: at position 3 the
    // enclosure E now comes before the drive C.
    const Case cases[] = {
        {"by position", {Drive(3, DirectAccess, "C"), Drive(1, DirectAccess, "A"), Drive(2, DirectAccess, "B")}, true,
         {"A", "B", "C"}},
        {"drive before enclosure at one position",
         {Drive(3, EnclosureServices, "E"), Drive(3, DirectAccess, "D")},
         true,
         {"D", "E"}},
        {"then serial", {Drive(3, DirectAccess, "B0"), Drive(3, DirectAccess, "A1")}, true, {"A1", "B0"}},
        {"descending is the reverse",
         {Drive(1, DirectAccess, "A"), Drive(3, DirectAccess, "C"), Drive(3, EnclosureServices, "E"),
          Drive(2, DirectAccess, "B")},
         false,
         {"E", "C", "B", "A"}},
    };
    for (const auto& c : cases) {
        std::vector<Disk> disks;
        for (const auto& b : c.in)
            disks.emplace_back(b, Stats());
        SortDisksByPosition(disks, c.ascending);
        std::vector<std::string> got;
        for (const auto& d : disks)
            got.push_back(d.GetBaseInfo().GetSerialNumber());
        // Serial numbers are unique within a row, so the list of serials identifies the order.
        EXPECT_EQ(got, c.serials) << c.what;
    }
}

}  // namespace DiskTestsCases
}  // namespace
