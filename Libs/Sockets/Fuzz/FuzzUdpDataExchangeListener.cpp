// The data exchange's reassembly over any series of datagrams from its peer:
// input is a series of [length u16 little-endian][datagram].
#include <QRV/Communication/UdpDataExchange.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QrvFuzz.h"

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

QRV_FUZZ_SEEDS(seeds)
{
    // Datagrams, each after its 16-bit little-endian length: a header of
    // 160 bytes (magic, id, size, fragment count, user header length, user
    // header), then the payload, whole or in 1,400-byte fragments.
    const auto header = [](std::uint32_t id, std::uint32_t size, std::uint32_t fragments, const std::string& user) {
        std::vector<std::uint8_t> datagram(Magic, Magic + sizeof Magic);
        QrvFuzz::PutBe(datagram, id, 4);
        QrvFuzz::PutBe(datagram, size, 4);
        QrvFuzz::PutBe(datagram, fragments, 4);
        QrvFuzz::PutBe(datagram, user.size(), 4);
        QrvFuzz::Put(datagram, user);
        datagram.resize(HeaderSize, 0);
        return datagram;
    };
    const auto append = [](std::vector<std::uint8_t>& run, const std::vector<std::uint8_t>& datagram) {
        QrvFuzz::PutLe(run, datagram.size(), 2);
        run.insert(run.end(), datagram.begin(), datagram.end());
    };
    std::vector<std::uint8_t> whole;
    std::vector<std::uint8_t> single = header(1, 40, 0, "user header");
    single.resize(HeaderSize + 40, 0x5A);
    append(whole, single);
    seeds.Add("single", whole);
    std::vector<std::uint8_t> fragmented;
    append(fragmented, header(2, 2000, 2, "frag"));
    append(fragmented, std::vector<std::uint8_t>(DatagramSize, 0x11));
    append(fragmented, std::vector<std::uint8_t>(600, 0x22));
    seeds.Add("fragments", fragmented);
}
