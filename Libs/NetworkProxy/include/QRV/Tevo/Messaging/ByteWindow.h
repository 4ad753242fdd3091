#pragma once
// The bytes moved during the last window (2 s on the proxy links), and the
// rate they make. Not locked: the owner guards it.
#include <QRV/Tevo/Clock.h>
#include <QRV/Tevo/DataModel/Bandwidth.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace QRV::Tevo::Messaging {

class ByteWindow {
public:
    static constexpr std::chrono::nanoseconds DefaultLength{2000000000};

    void Add(TimePoint at, std::uint32_t size)
    {
        m_samples.push_back({at, size});
        m_bytes += size;
    }
    // Drops from the front the samples older than the window (now minus their time greater than its length).
    void Prune(TimePoint now)
    {
        std::size_t n = 0;
        while (n < m_samples.size() && now - m_samples[n].at > DefaultLength) {
            m_bytes -= m_samples[n].size;
            ++n;
        }
        if (n)
            m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::uint64_t Bytes() const noexcept { return m_bytes; }
    // Bytes times 10^6 over the length in microseconds, truncated; the low 32 bits of the quotient.
    DataModel::Bandwidth Rate() const noexcept
    {
        const std::uint64_t micros = static_cast<std::uint64_t>(DefaultLength.count() / 1000);
        return DataModel::Bandwidth(DataModel::BytePerSecond(static_cast<std::uint32_t>(m_bytes * 1000000u / micros)));
    }

private:
    struct Sample {
        TimePoint at;
        std::uint32_t size;
    };
    std::vector<Sample> m_samples;
    std::uint64_t m_bytes = 0;
};

} // namespace QRV::Tevo::Messaging
