#pragma once
// Bit-rate capabilities: the tables of allowed bit rates per standard, video
// mode and codec choice, and the data-rate model that tells what the
// hardware of the current configuration can carry. A calculator lives for
// one question on a controller it does not own.

#include <cstdint>

#include "ParameterStore/ConfigValues.h"

class CConfigControl;

// The data rates of a configuration, as the warning check and the
// validation rules read them.
struct HARDWARE_DEBIT_INFO
{
    std::uint32_t withinLimits;
    std::uint32_t requestedBitrate;
    std::uint32_t recordersOnChip[3];
    std::uint32_t playersOnChip[3];
    std::uint32_t audioBytesPerField1;
    std::uint32_t audioBytesPerField2;
    std::uint32_t audioPairBytesPerField;
    std::uint32_t systemDebit;
    std::uint32_t secondChipDebit;
    std::uint32_t thirdChipDebit;
    std::uint32_t firstChipDebit;
    std::uint32_t totalDebit;
    std::uint32_t codecCapacity;
    std::uint32_t streamCapacity;
    std::uint32_t codecCapacityLeft;
    std::uint32_t diskBandwidth;
    std::uint32_t streamDiskShare;
    std::uint32_t diskMargin;
    std::uint32_t bytesPerField;
    std::uint32_t maxFrameBytes;
    std::uint32_t effectiveBitrate;
    std::uint32_t maxDebit;
};
static_assert(sizeof(HARDWARE_DEBIT_INFO) == 26 * 4);

namespace Qrv::Tavrolix::Configuration::Capabilities {

// Allowed bit rates in Mbit/s and the code to report outside them; all zero
// for a combination that is not offered.
struct BitrateData
{
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    std::uint32_t defaultValue = 0;
    std::uint32_t errorCode = 0;
    bool operator==(const BitrateData&) const = default;
};

class BitrateDataProvider
{
public:
    explicit BitrateDataProvider(const CConfigControl* control) : control_(control) {}

    // Extended tables with the newer codec when the configuration asks for
    // them, else the basic ones.
    BitrateData GetBitRateData(std::uint32_t standard, std::uint32_t mode, std::uint32_t choice) const;
    BitrateData GetBitRateDataBasic(std::uint32_t standard, std::uint32_t mode, std::uint32_t choice) const;
    BitrateData GetBitRateDataOnFeaturesGv4(std::uint32_t standard, std::uint32_t mode, std::uint32_t choice) const;

    BitrateData GetBitRateDataSD(std::uint32_t choice) const;
    BitrateData GetBitRateData720PAL(std::uint32_t choice) const;
    BitrateData GetBitRateData720NTSC(std::uint32_t choice) const;
    BitrateData GetBitRateData1080IPAL(std::uint32_t choice) const;
    BitrateData GetBitRateData1080INTSC(std::uint32_t choice) const;
    BitrateData GetBitRateData1080PPAL(std::uint32_t choice) const;
    BitrateData GetBitRateData1080PNTSC(std::uint32_t choice) const;
    BitrateData GetBitRateData4KPAL(std::uint32_t choice) const;
    BitrateData GetBitRateData4KNTSC(std::uint32_t choice) const;
    BitrateData GetBitRateDataSHV8KPAL(std::uint32_t choice) const;
    BitrateData GetBitRateDataSHV8KNTSC(std::uint32_t choice) const;
    BitrateData GetBitRateData720PALOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateData720NTSCOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateData1080IPALOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateData1080INTSCOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateData1080PPALOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateData1080PNTSCOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateData4KPALOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateData4KNTSCOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateDataSHV8KPALOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData GetBitRateDataSHV8KNTSCOnFeaturesGv4(std::uint32_t choice) const;
    BitrateData Check1080pFor8orMoreChannels(const BitrateData& data) const { return data; }

private:
    // The player and recorder loads of the configuration.
    std::uint32_t Load() const;

    const CConfigControl* control_;
};

class Bitrate
{
public:
    explicit Bitrate(const CConfigControl* control);
    virtual ~Bitrate() = default;

    void GetInfo(std::uint32_t channel);
    // 0, or 1 when the codec type or sub-type is outside the model.
    int ComputeHardwareDebitsForCurrentConfig(std::uint32_t channel);
    int GetHardwareDebitsForCurrentConfig(std::uint32_t channel, HARDWARE_DEBIT_INFO* info);
    std::uint32_t BitrateToBytes(std::uint32_t megabits, bool rate5994) const;
    std::uint32_t GetDebitMax();
    static std::uint32_t AlignSize(std::uint32_t size, std::uint32_t unit);
    // The maximum lowered for super-slow-motion recording; 0 without a camera.
    std::uint32_t GetSPYVBitRateData(std::uint32_t choice, BitrateData& data) const;
    BitrateData GetBitRateData(const CFG_VALUE_VIDEO_CODEC_CHOICE& choice, const CFG_VALUE_VIDEO_MODE& mode,
                               const CFG_VALUE_VIDEO_STANDARD& standard) const;

private:
    std::uint32_t B(std::uint32_t megabits) const { return BitrateToBytes(megabits, rate5994_); }

    const CConfigControl* control_;
    BitrateDataProvider provider_;

    static constexpr std::uint32_t transferBlocks_ = 64;
    static constexpr double diskEfficiency_ = 0.95;
    static constexpr float sdFactor_ = 0.95f;
    static constexpr float factorType4_ = 0.97f;
    static constexpr float factorType24_ = 0.97f;
    static constexpr double secondChipRate_ = 50.0;
    static constexpr double thirdChipRate_ = 6.0;

    bool rate5994_ = false;
    std::uint32_t diskParameter_ = 0;
    std::uint32_t codecType_ = 0;
    std::uint32_t codecSubType_ = 0;
    std::uint32_t requested_ = 0;
    std::uint32_t videoMode_ = 0;
    std::uint32_t monoAudio_ = 0;
    std::uint32_t codecModeFactor_ = 1;
    bool dualCodecMode_ = false;
    bool pingPong_ = false;
    bool dualLink_ = false;
    bool highRate_ = false;
    double fieldRate_ = 50.0;
    float horizontalFactor_ = 0.0f;
    bool chip_[3] = {};
    std::uint32_t totalStreams_ = 0;
    std::uint32_t recordersOnChip_[3] = {};
    std::uint32_t playersOnChip_[3] = {};

    std::uint32_t effectiveBitrate_ = 0;
    std::uint32_t bytesPerField_ = 0;
    std::uint32_t maxFrameBytes_ = 0;
    std::uint32_t maxDebit_ = 0;
    double systemDebit_ = 0;
    double secondChipDebit_ = 0;
    double thirdChipDebit_ = 0;
    double codecCapacity_ = 0;
    double streamCapacity_ = 0;
    double diskBandwidth_ = 0;
    double diskShare_ = 0;
};

} // namespace Qrv::Tavrolix::Configuration::Capabilities
