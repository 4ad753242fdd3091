// KLV encode/decode beside memcpy, CRC-32 beside zlib, pool beside malloc.
#include <QRV/Generic/Hash.h>
#include <QRV/Generic/Memory/MemoryPool.h>
#include <QRV/Generic/Serialization/KLV.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QRV::Generic;
using namespace QRV::Generic::Serialization;

namespace {

// 64 fields of mixed kinds, keyed by the CRC-32 of "Field<i>".
struct Record64 : IKLVSerializable {
    // The five arrays give 16 + 16 + 16 + 8 + 8 = 64 fields, one for each entry of Keys().
    // Changing an array's length means changing the key count too, because the read and write
    // loops index the keys without a bounds check.
    std::uint8_t u8[16];
    std::uint16_t u16[16];
    std::uint32_t u32[16];
    std::uint64_t u64[8];
    stack_string<16> text[8];

    // Built once, on the first call, and shared by every record afterwards, so the names are not
    // hashed again for each encode or decode.
    static const std::vector<std::uint32_t>& Keys()
    {
        static const std::vector<std::uint32_t> keys = [] {
            std::vector<std::uint32_t> k;
            for (int i = 0; i < 64; ++i)
                k.push_back(Hash::Crc32_Runtime("Field" + std::to_string(i)));
            return k;
        }();
        return keys;
    }
    Record64()
    {
        // The values are fixed, so every run encodes the same data. The products stay within their
        // types: the largest u16 is 15 * 300 = 4500.
        for (int i = 0; i < 16; ++i) {
            u8[i] = static_cast<std::uint8_t>(i);
            u16[i] = static_cast<std::uint16_t>(i * 300);
            u32[i] = 0x01020304u * static_cast<std::uint32_t>(i);
        }
        for (int i = 0; i < 8; ++i) {
            u64[i] = 0x0102030405060708ull * static_cast<std::uint64_t>(i);
            // The text lengths vary a little: "node-0" has 6 characters, "node-1234567" has 12.
            text[i] = "node-" + std::to_string(i * 1234567);
        }
    }
    // A running index pairs fields with keys: u8 takes keys 0-15, u16 16-31, u32 32-47, u64 48-55
    // and text 56-63. ReadKLV must walk the arrays in the same order, or values would be looked up
    // under another field's key.
    bool WriteKLV(KLVWriter& w) const override
    {
        const auto& k = Keys();
        bool ok = true;
        int n = 0;
        // With &= the call on the right is still made after a failure, so n keeps step with the
        // fields.
        for (auto v : u8) ok &= w.AddItem(k[n++], v);
        for (auto v : u16) ok &= w.AddItem(k[n++], v);
        for (auto v : u32) ok &= w.AddItem(k[n++], v);
        for (auto v : u64) ok &= w.AddItem(k[n++], v);
        for (const auto& v : text) ok &= w.AddItem(k[n++], v);
        return ok;
    }
    bool ReadKLV(const KLVReader& r) override
    {
        const auto& k = Keys();
        bool ok = true;
        int n = 0;
        // Iterates by reference so that the decoded values land in the record's own arrays.
        for (auto& v : u8) ok &= r.ReadItem(k[n++], v);
        for (auto& v : u16) ok &= r.ReadItem(k[n++], v);
        for (auto& v : u32) ok &= r.ReadItem(k[n++], v);
        for (auto& v : u64) ok &= r.ReadItem(k[n++], v);
        for (auto& v : text) ok &= r.ReadItem(k[n++], v);
        return ok;
    }
};

void BM_KlvEncode64(benchmark::State& state)
{
    Record64 rec;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4096);
    for (auto _ : state) {
        // Clearing keeps the capacity reserved above, which keeps buffer growth out of the timing
        // as long as the record fits.
        bytes.clear();
        rec.ToKLV(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    // The size is that of the last encoding, left in the vector when the loop ends.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["record_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_KlvEncode64);

void BM_KlvDecode64(benchmark::State& state)
{
    Record64 rec;
    std::vector<std::uint8_t> bytes;
    // Encoded once before the loop, so only decoding is timed.
    rec.ToKLV(bytes);
    Record64 out;
    for (auto _ : state) {
        bool ok = out.FromKLV(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_KlvDecode64);

// Copies the same encoded bytes as a baseline for the encode and decode rates.
void BM_MemcpyRecord64(benchmark::State& state)
{
    Record64 rec;
    std::vector<std::uint8_t> bytes;
    rec.ToKLV(bytes);
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // A compiler barrier that makes pending writes to memory count as observable.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemcpyRecord64);

void BM_Crc32(benchmark::State& state)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
    // The pattern is cut to a byte, e.g. i = 20 gives 260, stored as 4. BM_ZlibCrc32 fills its
    // buffer identically, so both hash equal input.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
    for (auto _ : state)
        benchmark::DoNotOptimize(Hash::Crc32_Runtime(data.data(), static_cast<std::uint32_t>(data.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc32)->Arg(16)->Arg(4096)->Arg(65536);

void BM_ZlibCrc32(benchmark::State& state)
{
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ZlibCrc32)->Arg(16)->Arg(4096)->Arg(65536);

void BM_PoolGetRelease(benchmark::State& state)
{
    Memory::MemoryPool pool;
    // The pools are created before the loop, leaving their setup out of the timing.
    for (std::uint32_t s : {32u, 64u, 128u, 256u, 512u, 1024u, 2048u})
        pool.CreatePool(s, 4, true);
    for (auto _ : state) {
        // The chunk goes out of scope at the end of each iteration, so its destruction is timed
        // along with the request.
        auto chunk = pool.GetChunk(static_cast<std::uint32_t>(state.range(0)));
        benchmark::DoNotOptimize(chunk.get());
    }
}
// Neither 100 nor 2000 equals a pool size; the next sizes up are 128 and 2048. BM_MallocFree uses
// the same two requests.
BENCHMARK(BM_PoolGetRelease)->Arg(100)->Arg(2000);

void BM_MallocFree(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = std::malloc(static_cast<std::size_t>(state.range(0)));
        // Lets the pointer escape; otherwise the compiler may remove the unused malloc and free
        // pair.
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFree)->Arg(100)->Arg(2000);

} // namespace

BENCHMARK_MAIN();
