#pragma once
// The channel layout as the store answers it: each function builds a fresh
// snapshot of the controller's parameters and asks the layout functions of
// ParameterStore/ChannelsConfiguration.h.

#include <cstdint>

#include "ParameterStore/ChannelsConfiguration.h"

class CConfigControl;

// The store's form of the channel search record (same fields as
// Qrv::Tavrolix::Channels::SearchCodecChnlParams).
struct SEARCH_CODEC_CHNL_PARAMS
{
    std::uint32_t recorderCount = 0;
    std::uint32_t spyvRecorderCount = 0;
    std::uint8_t factorOn3G = 0;
    std::uint32_t channelsPerStream = 1;
    bool wrapAround = false;
    bool pairedChannels = false;
    std::uint32_t firstRecorder = 0;
    std::int32_t lowestChannel = 0;
    std::int32_t highestChannel = 0;
};

namespace Qrv::Tavrolix::Configuration::Helpers {

// A codec module and one of its inputs.
struct CodecInput
{
    std::uint8_t module = 0;
    std::uint8_t input = 0;
    bool operator==(const CodecInput&) const = default;
};

// A codec module and one of its outputs.
struct CodecOutput
{
    std::uint8_t module = 0;
    std::uint8_t output = 0;
    bool operator==(const CodecOutput&) const = default;
};

class ChannelsAssignment
{
public:
    static int GetModuleOfRecorder(const CConfigControl& control, unsigned int recorder);
    static int GetModuleOfPlayer(const CConfigControl& control, unsigned int player);
    static CodecInput GetVideoCodecRecorder(const CConfigControl& control, unsigned int recorder);
    static CodecInput GetAncillaryCodecRecorder(const CConfigControl& control, unsigned int recorder);
    static CodecInput GetAudioCodecRecorder(const CConfigControl& control, unsigned int recorder, unsigned int audio);
    static CodecInput GetVideoCodecSPYVRecorder(const CConfigControl& control, unsigned int recorder,
                                                unsigned int stream);
    static CodecInput GetVideoCodecQuadRecorder(const CConfigControl& control, unsigned int recorder,
                                                unsigned char quarter);
    static CodecInput GetVideoCodecSPYVQuadRecorder(const CConfigControl& control, unsigned int recorder,
                                                    unsigned char quarter, int stream);
    static CodecOutput GetVideoCodecPlayer(const CConfigControl& control, unsigned int player);
    static CodecOutput GetAudioCodecPlayer(const CConfigControl& control, unsigned int player, unsigned int audio);
    static CodecOutput GetVideoCodecQuadPlayer(const CConfigControl& control, unsigned int player,
                                               unsigned char quarter);

    static CodecInput ConvertPhysicalInputToInput(const Qrv::Tavrolix::Channels::PhysicalInput& input);
    static CodecOutput ConvertPhysicalOutputToOutput(const Qrv::Tavrolix::Channels::PhysicalOutput& output);
};

} // namespace Qrv::Tavrolix::Configuration::Helpers
