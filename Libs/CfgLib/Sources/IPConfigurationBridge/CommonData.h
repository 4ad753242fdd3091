#pragma once
// The legacy values that shape a configuration line's IP configuration:
// channel counts, super-slow-motion recording, video format, multiviewer
// output, the IP aggregation switch and its QSFP modules. The bridge keeps
// one per line and rebuilds the line when the store no longer matches it.

#include <cstdint>

class CConfigControl;

namespace Qrv::Tavrolix::Configuration {

class CommonData
{
public:
    // The values as plain numbers (a snapshot made without a store).
    struct Values
    {
        std::uint32_t nbRecorder = 0;
        std::uint32_t nbPlayer = 0;
        std::uint32_t nbMono = 0;
        std::uint32_t nbSPYV = 0;
        std::uint32_t nbSPYVSec = 0;
        std::uint32_t spyvSpeed = 0;
        std::uint32_t spyvSpeedSec = 0;
        std::uint32_t resolution = 0;
        std::uint32_t videoStandard = 0;
        std::uint32_t uhdFormat = 0;
        std::uint32_t playerResolution = 0;
        std::uint32_t resolutionMV = 0;
        bool yondZubDetected = false;
        std::uint32_t qsfpPrimaryModule = 0;
        std::uint32_t qsfpSecondaryModule = 0;
    };

    // Every number 0, no switch.
    CommonData() = default;
    explicit CommonData(const Values& values) : v(values) {}
    // Reads the store; a value that cannot be read stays 0, and so do the
    // camera counts where they do not apply.
    explicit CommonData(const CConfigControl& control);

    // True when the store no longer matches the snapshot.
    bool NeedToBeUpdated(const CConfigControl& control) const;

    std::uint32_t GetNbRecorder() const { return v.nbRecorder; }
    std::uint32_t GetNbPlayer() const { return v.nbPlayer; }
    std::uint32_t GetNbMono() const { return v.nbMono; }
    std::uint32_t GetNbSPYV() const { return v.nbSPYV; }
    std::uint32_t GetNbSPYVSec() const { return v.nbSPYVSec; }
    std::uint32_t GetSPYVSpeed() const { return v.spyvSpeed; }
    std::uint32_t GetSPYVSpeedSec() const { return v.spyvSpeedSec; }
    std::uint32_t GetResolution() const { return v.resolution; }
    std::uint32_t GetVideoStandard() const { return v.videoStandard; }
    std::uint32_t GetUHDFormat() const { return v.uhdFormat; }
    std::uint32_t GetResolutionMV() const { return v.resolutionMV; }
    bool AsYondZubDetected() const { return v.yondZubDetected; }
    std::uint32_t GetQSFPPrimaryModule() const { return v.qsfpPrimaryModule; }
    std::uint32_t GetQSFPSecondaryModule() const { return v.qsfpSecondaryModule; }

private:
    Values v;
};

} // namespace Qrv::Tavrolix::Configuration
