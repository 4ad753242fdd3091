// The data exchange's reassembly over any series of datagrams from its peer:
// input is a series of [length u16 little-endian][datagram].
#include <QRV/Communication/UdpDataExchange.h>

#include <cstddef>
#include <cstdint>

using namespace QRV::Communication::UdpExchange;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static UdpDataExchange* exchange = [] {
        auto* x = new UdpDataExchange();
        for (unsigned id = 0; id < 4; ++id)
            x->RegisterCallback(id, [](unsigned char* payload, unsigned n, void* header, unsigned headerLength) {
                volatile unsigned char sink = n ? payload[n - 1] : 0;
                if (headerLength)
                    sink = static_cast<unsigned char*>(header)[headerLength - 1];
                (void)sink;
            });
        return x;
    }();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = data[at] | (std::size_t(data[at + 1]) << 8);
        at += 2;
        const std::size_t n = length < size - at ? length : size - at;
        exchange->Inject(data + at, static_cast<unsigned>(n));
        at += n;
    }
    return 0;
}
