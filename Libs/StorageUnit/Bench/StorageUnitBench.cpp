// Decoding and writing the two large replies of the storage unit, beside a
// memcpy of the same bytes and a memcpy plus one walk over the reply's items:
// the drive list of 120 drives, and the partition list of 2 partitions of 16
// trays of 10 drives. Then a reply of 1 MiB made of many small items (a
// partition listing 65,536 spare drives), as a hostile or broken unit could
// send it.
#include <QRV/STRV/Data/Collection.h>
#include <QRV/STRV/Data/Disk.h>
#include <QRV/STRV/Data/Partition.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace QRV::STRV::Data;

namespace {

// Builds the drive list through the public setters and AddOperation. Drives differ only in
// world-wide number, SAS number, serial and position; every other field is set to the same value
// in each of them.
Collection<DiskImpl::Disk> Drives()
{
    Collection<DiskImpl::Disk> c;
    for (unsigned i = 0; i < 120; ++i) {
        DiskImpl::BaseInfo b;
        b.SetWorldWideNumber(0x5000c50000000000ull + i);
        b.SetSasNumber(i);
        b.SetCapacityInLba(1953525168ull);
        b.SetLBASize(512);
        b.SetVendor("SEAGATE");
        b.SetModel("ST1000NX0423");
        // Counting from 100000 keeps every serial at nine characters, W47100000 up to W47100119,
        // so the text length does not vary between drives.
        b.SetSerialNumber("W47" + std::to_string(100000 + i));
        b.SetRevision("NS02");
        b.SetYearOfManufacture("2019");
        b.SetWeekOfManufacture("12");
        b.SetPosition(i);
        b.SetState(DiskImpl::Ok);
        DiskImpl::Stats s;
        for (unsigned k = 0; k < 4; ++k) {
            // Each call moves 1 MiB. The durations shift by one microsecond per round, 5000 to
            // 5003 here and 7000 to 7003 in the next line, so the samples are not all equal.
            s.AddOperation(1 << 20, 5000 + k, true, true);
            s.AddOperation(1 << 20, 7000 + k, false, true);
        }
        s.SetTemperature(38);
        c.GetItems().emplace_back(b, s);
    }
    return c;
}

// The reply names 2 * 16 * 10 = 320 tray drives, plus one spare per partition.
Collection<Partition> Partitions()
{
    Collection<Partition> c;
    for (unsigned p = 0; p < 2; ++p) {
        Partition part;
        part.SetId(p);
        part.SetRaidSize(10);
        part.SetRaidParity(2);
        part.SetBlockSize(8 << 20);
        part.SetMaxNumberOfTrays(16);
        // Spares take their numbers from a range far above the tray drives, so a spare never
        // repeats a number used in a tray.
        part.AddSpare(0x5000c500ffff0000ull + p);
        for (unsigned t = 0; t < 16; ++t) {
            TrayImpl::BaseInfo b;
            std::vector<std::uint64_t> wwns;
            // A step of 10 per tray equals the drives per tray, and a partition uses offsets up to
            // 159 only, so a step of 1000 keeps partitions apart. Partition 1, tray 15, drive 9
            // gets offset 1000 + 150 + 9 = 1159.
            for (unsigned d = 0; d < 10; ++d)
                wwns.push_back(0x5000c50000000000ull + p * 1000 + t * 10 + d);
            b.SetDisksWWN(wwns);
            b.SetCapacityInBytes(10000000000000ull);
            b.SetParity(2);
            b.SetBlockSize(8 << 20);
            TrayImpl::Stats s;
            DiskImpl::Stats session;
            session.AddOperation(1 << 20, 5000, true, true);
            s.SetSessionStats(session);
            part.AddTray(TrayImpl::Tray(b, s));
        }
        c.GetItems().push_back(part);
    }
    return c;
}

// A partition whose spare list fills about 1 MiB: 65,536 items of 16 bytes.
Partition ManySpares()
{
    // Each 16-byte item is an 8-byte key and length followed by an 8-byte drive number, so 65,536
    // of them come to 1,048,576 bytes.
    Partition part;
    part.SetId(1);
    part.SetRaidSize(10);
    part.SetRaidParity(2);
    part.SetBlockSize(8 << 20);
    part.SetMaxNumberOfTrays(16);
    for (unsigned i = 0; i < 65536; ++i)
        part.AddSpare(0x5000c50000000000ull + i);
    return part;
}

// The sample is encoded once before the loop, so only decoding is timed. T must be
// default-constructible and offer ToKLV and FromKLV.
template <typename T>
void Decode(benchmark::State& state, const T& sample)
{
    const std::vector<std::uint8_t> bytes = sample.ToKLV();
    for (auto _ : state) {
        // A new record per round keeps state and storage of the previous round out of the
        // measurement; its construction and destruction are part of the measured time.
        T record;
        const bool ok = record.FromKLV(bytes);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    // Puts the encoded size next to the timing, so that results for replies of different sizes can
    // be related to each other.
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// Times encoding together with the allocation and release of the result vector, since bytes lives
// for one round only.
template <typename T>
void Serialize(benchmark::State& state, const T& sample)
{
    // The size is known only after encoding. The sample is const, so the value left by the last
    // round stands for all of them.
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = sample.ToKLV();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Both buffers are allocated before the loop, which leaves the copy alone in the timed part.
template <typename T>
void Memcpy(benchmark::State& state, const T& sample)
{
    const std::vector<std::uint8_t> bytes = sample.ToKLV();
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The floor of any decode: the bytes copied once and every top-level item's
// key and length read once.
template <typename T>
void MemcpyAndPass(benchmark::State& state, const T& sample)
{
    const std::vector<std::uint8_t> bytes = sample.ToKLV();
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        std::uint64_t o = 0;
        std::uint32_t keys = 0;
        // A header takes 8 bytes, so the walk ends as soon as fewer remain. An item with a length
        // of 8 moves the offset from 0 to 16.
        while (o + 8 <= copy.size()) {
            std::uint32_t key = 0;
            std::uint32_t length = 0;
            // Items follow each other without padding: a 5-byte value puts the next header at
            // offset 13. Copying the fields out avoids reading a 32-bit number through a
            // misaligned pointer.
            std::memcpy(&key, copy.data() + o, 4);
            std::memcpy(&length, copy.data() + o + 4, 4);
            // Folding every key into one value that is used after the loop keeps the compiler from
            // dropping the reads.
            keys ^= key;
            // The sum is taken in 64 bits, so a length of 0xFFFFFFFF moves the offset past the end
            // instead of wrapping it back to a small number.
            o += 8 + static_cast<std::uint64_t>(length);
        }
        benchmark::DoNotOptimize(keys);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// In all these wrappers the sample is built as a call argument, before the timed loop starts.
void BM_GetDisksInfo_Decode(benchmark::State& s) { Decode(s, Drives()); }
void BM_GetDisksInfo_Serialize(benchmark::State& s) { Serialize(s, Drives()); }
void BM_GetDisksInfo_Memcpy(benchmark::State& s) { Memcpy(s, Drives()); }
void BM_GetDisksInfo_MemcpyAndPass(benchmark::State& s) { MemcpyAndPass(s, Drives()); }
void BM_GetPartitionsInfo_Decode(benchmark::State& s) { Decode(s, Partitions()); }
void BM_GetPartitionsInfo_Serialize(benchmark::State& s) { Serialize(s, Partitions()); }
void BM_GetPartitionsInfo_Memcpy(benchmark::State& s) { Memcpy(s, Partitions()); }
void BM_ManySmallItems_Decode(benchmark::State& s) { Decode(s, ManySpares()); }
void BM_ManySmallItems_MemcpyAndPass(benchmark::State& s) { MemcpyAndPass(s, ManySpares()); }

} // namespace

BENCHMARK(BM_GetDisksInfo_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetDisksInfo_Serialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetDisksInfo_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetDisksInfo_MemcpyAndPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetPartitionsInfo_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetPartitionsInfo_Serialize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetPartitionsInfo_Memcpy)->Unit(benchmark::kMicrosecond);
// This result is reported in milliseconds and its memcpy counterpart below in microseconds, so
// convert before comparing the two.
BENCHMARK(BM_ManySmallItems_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySmallItems_MemcpyAndPass)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
