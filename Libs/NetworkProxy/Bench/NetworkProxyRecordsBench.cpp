// Costs on the network-proxy paths: decoding the monitoring answer, encoding a
// message header into the thread buffer, and taking and giving back a message
// buffer; each beside a plain memory baseline.
#include <QRV/Tevo/DataModel/Monitoring.h>
#include <QRV/Tevo/Messaging/MessageBuffer.h>
#include <QRV/Tevo/Messaging/Records.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace QRV::Tevo;
using namespace QRV::Tevo::DataModel;
using namespace std::chrono_literals;

namespace {
// Ids grow with the number: "machine-9" has 9 characters, "machine-10" has 10, so encoded sizes
// are not strictly proportional to the count.
std::string Id(int i)
{
    return "machine-" + std::to_string(i);
}

// 32 machines, each with 4 SFPs, 31 connected machines and 31 peers per service.
const std::vector<std::uint8_t>& MonitoringBytes()
{
    // Built and encoded on the first call only; decode and memcpy then work on the same bytes, and
    // both fetch them before their timed loops.
    static const std::vector<std::uint8_t> bytes = [] {
        constexpr int Machines = 32;
        NetworkMonitoringInfo network;
        std::vector<LocalMonitoringInfo> infos;
        for (int m = 0; m < Machines; ++m) {
            LocalMonitoringInfo info;
            std::vector<SFPInfo> sfps(4);
            for (auto& s : sfps) {
                // Values differ between machines but not between the SFPs of one machine: machine
                // 31 has the counter 1031 in all four.
                s.SetPacketCounter(1000u + m);
                s.SetHpsMacAddress(MacAddress(0x001122334455ull + m));
            }
            info.SetSFPs(sfps);
            TevoBandwidthInfo bw;
            bw.SetLocal(BandwidthInfo(Id(m), 1_MBs, 2_MBs, 100_MBs));
            std::vector<BandwidthInfo> connected;
            std::vector<RttInfos> peers;
            for (int p = 0; p < Machines; ++p) {
                // A machine is not its own peer, which leaves 31 entries in each list, or 992
                // connected machines over the whole answer.
                if (p == m)
                    continue;
                connected.emplace_back(Id(p), 1_MBs, 1_MBs, 100_MBs);
                peers.emplace_back(Id(p), RttInfo(1ms, 2ms, 3ms, 10), RttInfo(1ms, 2ms, 3ms, 10));
            }
            bw.SetConnectedMachines(connected);
            info.SetLocalBandwidthInfo(bw);
            info.SetStorageBandwidthInfo(StorageBandwidthInfo(10_MBs, 20_MBs, 400_MBs));
            info.SetBullyInfo(BullyDebug(BullyDebug::Elected, Id(0)));
            ServiceInfo service;
            service.SetBwInfo(MessageBandwidthInfo(1_MBs, 1_MBs, 3));
            service.SetPeers(peers);
            // The same service goes in twice, so the peers are encoded twice: 32 machines x 2
            // services x 31 peers give 1984 peer entries, each with two RttInfo values.
            info.SetMessagingInfo(MessagingInfo(service, service));
            infos.push_back(info);
        }
        network.SetInfos(infos);
        network.SetDbSize(1 << 20);
        std::vector<std::uint8_t> out;
        network.ToKLV(out);
        return out;
    }();
    return bytes;
}

// The target object is made and destroyed inside the loop, so its allocations and their release
// count as part of the decoding cost.
void MonitoringDecode(benchmark::State& state)
{
    const auto& bytes = MonitoringBytes();
    for (auto _ : state) {
        NetworkMonitoringInfo info;
        const bool ok = info.FromKLV(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("decode failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(MonitoringDecode)->Unit(benchmark::kMillisecond);

// The target is allocated once, outside the loop, so only the copy is timed. ClobberMemory makes
// the compiler treat the written bytes as read; without it the repeated copies could be dropped.
void MonitoringMemcpyBaseline(benchmark::State& state)
{
    const auto& bytes = MonitoringBytes();
    std::vector<std::uint8_t> target(bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(MonitoringMemcpyBaseline)->Unit(benchmark::kMillisecond);

// Tickets start at 1 while ids start at 0: with 64 recipients the last is "machine-63" with ticket
// 64. The payload size is only a number in the header; no payload is attached.
Messaging::RemoteMsg Header(int recipients)
{
    Messaging::RemoteMsg header;
    for (int i = 0; i < recipients; ++i)
        header.AddRecipient(Messaging::Recipient(Id(i).c_str(), Messaging::RemoteTicket(i + 1)));
    header.SetPayloadSize(1000).SetTimeout(10000).SetProtocolId(Messaging::ProtocolId(3));
    return header;
}

// The header is built once before the loop. Fetching the thread buffer is inside it, so that
// lookup is timed together with the encoding.
void HeaderEncode(benchmark::State& state)
{
    const auto header = Header(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto& buffer = Messaging::Allocator::GetThreadBuffer(true);
        const bool ok = header.ToKLV(buffer);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(HeaderEncode)->Arg(1)->Arg(64);

// Encodes the same header once to learn its real size, then copies that many bytes. The "bytes"
// counter shows the size for each recipient count.
void HeaderMemcpyBaseline(benchmark::State& state)
{
    std::vector<std::uint8_t> encoded;
    Header(static_cast<int>(state.range(0))).ToKLV(encoded);
    std::vector<std::uint8_t> target(encoded.size());
    for (auto _ : state) {
        std::memcpy(target.data(), encoded.data(), encoded.size());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(encoded.size());
}
// Keep these arguments equal to those of HeaderEncode, or the two results no longer describe the
// same header.
BENCHMARK(HeaderMemcpyBaseline)->Arg(1)->Arg(64);

// The buffer goes out of scope at the end of each pass, so its destructor runs within the timed
// loop. The allocator is looked up once, outside it.
void BufferGetRelease(benchmark::State& state)
{
    auto& allocator = Messaging::GetAllocator();
    for (auto _ : state) {
        Messaging::MessageBuffer buffer = allocator.GetMessage(1024);
        benchmark::DoNotOptimize(buffer.IsValid());
    }
}
BENCHMARK(BufferGetRelease);

// Uses the same 1024 bytes as BufferGetRelease. Passing the pointer to DoNotOptimize keeps the
// compiler from removing the unused malloc and free pair.
void MallocFreeBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = std::malloc(1024);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(MallocFreeBaseline);
} // namespace

BENCHMARK_MAIN();
