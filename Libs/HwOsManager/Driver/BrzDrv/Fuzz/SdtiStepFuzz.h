#pragma once
// Random microcode state bytes driving both SDTI transfer machines, with
// owner calls mixed in: the source and destination are exactly as long as
// given, so any access past them is caught, and the states stay within the
// machines' own sets.
#include <BrzSdti.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace MicrocodeFuzz {

inline void SdtiSteps(std::uint8_t* window, const std::uint8_t* data, std::size_t size)
{
    auto sdti = std::make_unique<cBrzSdti>();
    volatile std::uint8_t* area = window + cBrzSdti::AreaOffset;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t op = data[i];
        const std::uint8_t value = data[i + 1];
        switch (op & 7) {
        case 0: area[cBrzSdti::OutStateAt] = value; break;
        case 1: area[cBrzSdti::InStateAt] = value; break;
        case 2: {
            const unsigned n = value * 41u;
            buffers.emplace_back(new std::uint8_t[n]());
            sdti->WrRqDt(op & 8 ? nullptr : buffers.back().get(), n);
            break;
        }
        case 3: {
            const unsigned n = value * 41u;
            buffers.emplace_back(new std::uint8_t[n]());
            sdti->RdRqDt(op & 8 ? nullptr : buffers.back().get(), n);
            break;
        }
        case 4: sdti->RstRdRqDt(); break;
        case 5: sdti->ReSendRqDt(); break;
        case 6: sdti->CancelOutgoingTransfer(); break;
        default: break;
        }
        const std::uint16_t out = sdti->WrRqDtSt();
        const std::uint16_t in = sdti->RdRqDtSt();
        const bool outOk = out == 1 || out == 2 || out == 4 || out == 8 || out == 16 || out == 32 || out == 64 ||
                           out == 128;
        const bool inOk = in == 1 || in == 2 || in == 4 || in == 8 || in == 16 || in == 32 || in == 64;
        if (!outOk || !inOk)
            std::abort();
    }
}

} // namespace MicrocodeFuzz
