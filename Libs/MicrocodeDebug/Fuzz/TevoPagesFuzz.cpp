// Monitoring replies and key sequences through the network-proxy pages:
// whatever the proxy answers, one refresh and the drawing of the screen and
// of every page and view neither crash nor let an exception escape (the
// sanitizers watch the rest). Input layout: TevoPagesFuzz.h.
#include "TevoPagesFuzz.h"

#include <cstdlib>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MicrocodeFuzz::TevoPagesRig rig;
    try {
        // A rig that cannot run an input (no board, no exchange) fails the run.
        if (!rig.Run(data, size))
            std::abort();
    } catch (...) {
        std::abort();
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Keys, then a monitoring reply as the proxy writes it (the record, then
    // the reset flag).
    namespace DM = QRV::Tevo::DataModel;
    DM::NetworkMonitoringInfo info;
    std::vector<DM::LocalMonitoringInfo> machines(3);
    DM::SFPInfo sfp;
    sfp.SetLinkStatus(1);
    sfp.SetCrcError(2);
    machines[0].SetSFPs({sfp, sfp, sfp});
    info.SetInfos(machines);
    info.SetDbSize(2048);
    std::vector<std::uint8_t> reply;
    info.ToKLV(reply);
    reply.push_back(1);
    std::vector<std::uint8_t> input{13};
    for (std::uint8_t key = 0; key < 13; ++key)
        input.push_back(key);
    input.insert(input.end(), reply.begin(), reply.end());
    seeds.Add("reply-and-every-key", input);
    std::vector<std::uint8_t> pages{6, 4, 4, 4, 5, 6, 9};
    pages.insert(pages.end(), reply.begin(), reply.end());
    seeds.Add("pages", pages);
    seeds.Add("no-reply", {3, 0, 1, 2});
}
