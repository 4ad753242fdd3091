// Monitoring replies and key sequences through the network-proxy pages:
// whatever the proxy answers, one refresh pass and the drawing of every page
// and view neither crash nor let an exception escape (the sanitizers watch
// the rest). Input layout: TevoPagesFuzz.h.
#include "TevoPagesFuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MicrocodeFuzz::TevoPagesRig rig;
    try {
        rig.Run(data, size);
    } catch (...) {
        std::abort();
    }
    return 0;
}
