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

using namespace QRV::STRV::Data;

namespace {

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
    const std::vector<std::uint8_t> bytes(data, data + size);
    Check<Collection<DiskImpl::Disk>>(bytes);
    Check<Collection<Partition>>(bytes);
    Check<OrchestratorImpl::Orchestrator>(bytes);
    Check<Collection<LogChannel>>(bytes);
    Check<Version>(bytes);
    Check<SystemReady>(bytes);
    Check<ReadWriteRequest>(bytes);
    Check<ReadWriteResponse>(bytes);
    return 0;
}
