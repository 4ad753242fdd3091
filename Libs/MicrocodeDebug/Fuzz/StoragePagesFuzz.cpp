// Replies cut from the input for the storage snapshot's refresh commands, then
// every storage-unit page and view drawn after a key sequence from the input:
// nothing may crash and no exception may escape (the sanitizers watch the
// rest). Input layout: StoragePagesFuzz.h.
#include "StoragePagesFuzz.h"

#include <cstdlib>
#include <Sim/PeerBoards/StorageUnitBoard.h>

#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MicrocodeFuzz::StoragePagesRig rig;
    if (!rig.Started())
        std::abort();
    if (!rig.Run(data, size))
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Keys, a debug record, then the stand-in unit's five replies (each a
    // big-endian length and its bytes); the same cut short.
    namespace Data = QRV::STRV::Data;
    Sim::PeerBoards::StorageUnitBoard unit;
    std::vector<std::uint8_t> input = {6, 13, 7, 1, 2, 3, 15};
    for (std::uint8_t i = 0; i < 56; ++i)
        input.push_back(i);
    const auto append = [&input](const QRV::STRV::Helpers::Bytes& reply) {
        QrvFuzz::PutBe(input, reply.size(), 2);
        input.insert(input.end(), reply.begin(), reply.end());
    };
    append(Data::Version(1, 2, 3, "rc1").ToKLV());
    append(Data::Collection<Data::DiskImpl::Disk>(unit.Drives()).ToKLV());
    append(Data::Collection<Data::Partition>(unit.Partitions()).ToKLV());
    append(Data::Collection<Data::LogChannel>(unit.LogChannels()).ToKLV());
    Data::OrchestratorImpl::Orchestrator orchestrator;
    orchestrator.Zuq.SFPs.resize(6);
    append(orchestrator.ToKLV());
    seeds.Add("unit", input);
    input.resize(input.size() / 2);
    seeds.Add("unit-cut", input);
    seeds.Add("failing-commands", {2, 9, 12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
}
