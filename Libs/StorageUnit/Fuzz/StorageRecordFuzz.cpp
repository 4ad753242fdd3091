// Storage-unit replies from random bytes: every record reads or fails without
// crashing, and what reads writes back to bytes that read the same.
#include <QRV/STRV/Data/Collection.h>
#include <QRV/STRV/Data/Disk.h>
#include <QRV/STRV/Data/Orchestrator.h>
#include <QRV/STRV/Data/Partition.h>
#include <QRV/STRV/Data/Records.h>
#include <QRV/STRV/Data/SgList.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QrvFuzz.h"

using namespace QRV::STRV::Data;

namespace {

template <typename T>
void Check(const std::vector<std::uint8_t>& bytes);

// A valid reply of each kind, for the spliced pass below.
template <typename T>
T Sample();
template <>
Collection<DiskImpl::Disk> Sample()
{
    Collection<DiskImpl::Disk> c;
    DiskImpl::BaseInfo b;
    b.SetWorldWideNumber(0x5000);
    b.SetVendor("V");
    DiskImpl::Stats s;
    s.AddOperation(4096, 10, true, true);
    c.GetItems().emplace_back(b, s);
    c.GetItems().emplace_back();
    return c;
}
template <>
Collection<Partition> Sample()
{
    Collection<Partition> c;
    Partition p;
    p.AddSpare(1);
    p.AddDiscarded(2);
    TrayImpl::BaseInfo b;
    b.SetDisksWWN({1, 0, 3});
    p.AddTray(TrayImpl::Tray(b, TrayImpl::Stats()));
    c.GetItems().push_back(p);
    return c;
}
template <>
OrchestratorImpl::Orchestrator Sample()
{
    OrchestratorImpl::Orchestrator o;
    o.Zuq.SFPs.resize(2);
    Expander::ExpanderInfo e;
    e.Fans = {true, false};
    e.Psus = {true};
    o.Expanders.push_back(e);
    return o;
}
template <>
Collection<LogChannel> Sample()
{
    Collection<LogChannel> c;
    c.GetItems().emplace_back("main", 2);
    return c;
}
template <>
Version Sample() { return Version(1, 2, 3, "r"); }
template <>
SystemReady Sample() { return SystemReady(true, false); }
template <>
ReadWriteRequest Sample()
{
    SgList list;
    list.GetItems().emplace_back(0x100000000ull, 16u);
    return ReadWriteRequest(1, true, 2, 3, 4, list, 5, 6);
}
template <>
ReadWriteResponse Sample() { return ReadWriteResponse(1, 2, ReadWriteResponse::Done, 3); }

// The input as a reply, and the input written over a valid reply at the
// offset its first two bytes give.
template <typename T>
void Fuzz(const std::uint8_t* data, std::size_t size)
{
    Check<T>(std::vector<std::uint8_t>(data, data + size));
    if (size < 2)
        return;
    static const std::vector<std::uint8_t> sample = Sample<T>().ToKLV();
    std::vector<std::uint8_t> spliced = sample;
    const std::size_t at = (data[0] | std::size_t(data[1]) << 8) % (sample.size() + 1);
    for (std::size_t i = 2; i < size; ++i) {
        if (at + i - 2 < spliced.size())
            spliced[at + i - 2] = data[i];
        else
            spliced.push_back(data[i]);
    }
    Check<T>(spliced);
}

template <typename T>
void Check(const std::vector<std::uint8_t>& bytes)
{
    T record;
    if (!record.FromKLV(bytes))
        return;
    const std::vector<std::uint8_t> written = record.ToKLV();
    T back;
    if (!back.FromKLV(written) || back.ToKLV() != written)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Every field read scans from the start: keep inputs to reply-like sizes.
    if (size > 1 << 14)
        return 0;
    Fuzz<Collection<DiskImpl::Disk>>(data, size);
    Fuzz<Collection<Partition>>(data, size);
    Fuzz<OrchestratorImpl::Orchestrator>(data, size);
    Fuzz<Collection<LogChannel>>(data, size);
    Fuzz<Version>(data, size);
    Fuzz<SystemReady>(data, size);
    Fuzz<ReadWriteRequest>(data, size);
    Fuzz<ReadWriteResponse>(data, size);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Every sample reply whole, after two bytes that splice it at offset 0.
    const auto add = [&seeds](const char* name, const std::vector<std::uint8_t>& reply) {
        std::vector<std::uint8_t> bytes{0, 0};
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        seeds.Add(name, bytes);
    };
    add("disks", Sample<Collection<DiskImpl::Disk>>().ToKLV());
    add("partitions", Sample<Collection<Partition>>().ToKLV());
    add("orchestrator", Sample<OrchestratorImpl::Orchestrator>().ToKLV());
    add("log-channels", Sample<Collection<LogChannel>>().ToKLV());
    add("version", Sample<Version>().ToKLV());
    add("ready", Sample<SystemReady>().ToKLV());
    add("read-write-request", Sample<ReadWriteRequest>().ToKLV());
    add("read-write-response", Sample<ReadWriteResponse>().ToKLV());
}
