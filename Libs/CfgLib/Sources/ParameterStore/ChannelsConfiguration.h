#pragma once
// The channel layout of the server: which codec module channels carry which
// recorder and player. Nothing of it is stored; it is worked out from a few
// parameters every time it is needed. `ChannelsConfiguration` is the snapshot
// of those parameters, and the functions of `Assignment` and `Helpers` are
// plain functions of it: no state, no exception, writes only through their
// out-parameters.
//
// Codec channel bitmaps hold one bit per channel: bit 2m + i is channel i of
// module m on the older codec generation (two channels per module), bit
// 4m + i on the newer one (four channels per module).

#include <cstdint>

namespace Qrv::Tavrolix::Channels {

enum class CodecType : std::uint32_t
{
    Gv3 = 0,
    Gv4 = 1,
};

// The value of CFG_PARAM_VIDEO_MODE; 6 is carried through and matches none
// of the helpers.
enum class Resolution : std::uint32_t
{
    Sd = 0,
    Hd720p = 1,
    Hd1080i = 2,
    Hd1080p = 3,
    UhdTv4K = 4,
    Shv8K = 5,
};

// One super-slow-motion recorder group: each camera is one recorder that
// records `speedFactor` streams.
struct SpyvGroup
{
    std::uint8_t cameraCount = 0;
    // 2, 3, 4, 6, 8, 10 or 16; 0 for an unknown speed.
    std::uint8_t speedFactor = 2;
    bool on3GSdi = false;
    bool standardDefinition = true;
    // Video inputs of the group beyond one per camera.
    std::uint32_t extraInputCount = 0;
};

// Recorders are numbered: the cameras of the first group, those of the
// second, then the ordinary recorders.
class ChannelsConfiguration
{
public:
    bool playersUpscaledToUhd = false;
    std::uint32_t recorderCount = 0;
    std::uint32_t playerCount = 0;
    std::uint32_t codecCount = 0;
    SpyvGroup firstSpyv;
    SpyvGroup secondSpyv;
    CodecType codecType = CodecType::Gv4;
    Resolution resolution = Resolution::Hd1080i;
    std::uint32_t chassis = 3;
    std::uint32_t dualMode = 0;
};

// Speed factor of a speed enumerator 0 to 6; 0 for any other.
std::uint8_t SpeedFactorOf(std::uint32_t speed);
// Inputs of a group beyond one per camera; on 3G-SDI a camera carries its
// phases two per link.
std::uint32_t ExtraInputCountOf(std::uint32_t cameras, std::uint32_t factor, bool on3GSdi);

class PhysicalInput
{
public:
    PhysicalInput(std::uint8_t module = 0, std::uint8_t input = 0) : module_(module), input_(input) {}
    std::uint8_t GetModule() const { return module_; }
    std::uint8_t GetInput() const { return input_; }
    PhysicalInput& SetInput(std::uint8_t input)
    {
        input_ = input;
        return *this;
    }
    bool operator==(const PhysicalInput&) const = default;

private:
    std::uint8_t module_;
    std::uint8_t input_;
};

class PhysicalOutput
{
public:
    PhysicalOutput(std::uint8_t module = 0, std::uint8_t output = 0) : module_(module), output_(output) {}
    std::uint8_t GetModule() const { return module_; }
    std::uint8_t GetOutput() const { return output_; }
    PhysicalOutput& SetOutput(std::uint8_t output)
    {
        output_ = output;
        return *this;
    }
    bool operator==(const PhysicalOutput&) const = default;

private:
    std::uint8_t module_;
    std::uint8_t output_;
};

namespace Helpers {
bool IsGv3(const CodecType& type);
bool IsGv4(const CodecType& type);
bool IsUHdTv4K(const Resolution& resolution);
bool IsUHDTV4KOn4Streams(const Resolution& resolution, const CodecType& type);
bool IsShv8K(const Resolution& resolution);
bool IsSHV8KOn4Streams(const Resolution& resolution, const CodecType& type);
bool Is1080p(const Resolution& resolution);
} // namespace Helpers

// The walk of the recorder channel search (same fields as the store's
// SEARCH_CODEC_CHNL_PARAMS).
struct SearchCodecChnlParams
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

namespace Assignment {

constexpr std::uint32_t None = 0xFFFFFFFFu;
constexpr unsigned MaxRecorders = 12;
constexpr unsigned MaxStreams = 16;

PhysicalOutput GetOutputVideoCodec(std::uint32_t bitmap, bool twoPerModule);
PhysicalInput GetInputVideoCodec(std::uint32_t bitmap, bool twoPerModule);
int GetModuleGV3FromBitmap(std::uint32_t bitmap);
int GetModuleGV4FromBitmap(std::uint32_t bitmap);

// Total recorder streams of the first `recorderCount` recorders;
// `streamsPerRecorder` has 12 entries. 0, touching nothing, above 12
// recorders or without the array.
std::uint32_t GetRecInfos(std::uint32_t recorderCount, const ChannelsConfiguration& cfg,
                          std::uint32_t& spyvRecorderCount, std::uint32_t* streamsPerRecorder,
                          std::uint32_t& extraInputs, bool& isHd, std::uint8_t& factorOn3G);
bool IsCodecCfgDualChannel(bool* is1080p, const ChannelsConfiguration& cfg);
void GetNbVideoStreamInUse(std::uint32_t* recorderStreams, std::uint32_t* spyv3GStreams,
                           std::uint32_t* playerStreams, std::uint32_t* recorderLoad, std::uint32_t* playerLoad,
                           const ChannelsConfiguration& cfg);
// `codec` None asks for the whole layout.
bool GetCodecCfgDualRecOrPlay(std::uint32_t codec, bool* dualRecorders, bool* dualSpyv3G, bool* dualPlayers,
                              std::uint32_t* firstRecorderCodec, std::uint32_t* firstSpyv3GCodec,
                              std::uint32_t* lastPlayerCodec, const ChannelsConfiguration& cfg);
// `playerOutput` counts two outputs per player. Channels used, or -1.
int GetCodecChnlForPlayerModuleOut(std::uint32_t playerOutput, std::uint32_t* bitmap, bool* quad,
                                   const ChannelsConfiguration& cfg);
int GetModuleOfPlayer(const ChannelsConfiguration& cfg, std::uint32_t player);
PhysicalOutput GetVideoCodecPlayer(const ChannelsConfiguration& cfg, std::uint32_t player);
PhysicalOutput GetAudioCodecPlayer(const ChannelsConfiguration& cfg, std::uint32_t player, std::uint32_t audio);
PhysicalOutput GetVideoCodecQuadPlayer(const ChannelsConfiguration& cfg, std::uint32_t player, std::uint8_t quarter);

// The recorder channel search: walks the codec channels from the top down,
// handing them out to the recorders in order, and writes the bitmaps of the
// target recorder's streams (16 entries, cleared by the caller). A move to
// the next module lowers `params.highestChannel`, a second pass sets
// `params.lowestChannel` to 8: the caller's record sees both.
bool SearchCodecCnlBmpForRec(std::uint32_t target, SearchCodecChnlParams& params, const std::uint32_t* streamCounts,
                             std::uint32_t* bitmaps, std::uint8_t* factorOut, const ChannelsConfiguration& cfg);
// The input channel bitmaps of one recorder (16 entries); its stream count,
// or 0 when it has no channel.
std::uint32_t GetCodecChnlForRecorder(std::uint32_t recorder, std::uint32_t* bitmaps, bool* dualRecorders,
                                      bool* dualSpyv3G, bool* dualPlayers, std::uint8_t* factorOut,
                                      const ChannelsConfiguration& cfg);
int GetModuleOfRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder);
PhysicalInput GetVideoCodecRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder);
PhysicalInput GetAudioCodecRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint32_t audio);
PhysicalInput GetVideoCodecSPYVRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint32_t stream);
PhysicalInput GetVideoCodecQuadRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder, std::uint8_t quarter);
PhysicalInput GetVideoCodecSPYVQuadRecorder(const ChannelsConfiguration& cfg, std::uint32_t recorder,
                                            std::uint8_t quarter, int stream);

} // namespace Assignment
} // namespace Qrv::Tavrolix::Channels
