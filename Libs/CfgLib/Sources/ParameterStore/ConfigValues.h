#pragma once
// Value types of the legacy parameters and records that the controller's
// queries exchange. The enumerators of each value type come with the Part
// that gives their meaning; until then a type is declared with its width.

#include <cstdint>

enum CFG_VALUE_CTRL : std::uint32_t;
enum CFG_VALUE_RES_422 : std::uint32_t;
enum CFG_VALUE_SECONDARY_MODE : std::uint32_t;
enum CFG_VALUE_PLAY_SECONDARY_MODE : std::uint32_t;
enum CFG_VALUE_REC_SECONDARY_MODE : std::uint32_t;
enum CFG_VALUE_HXQ_PORT : std::uint32_t;
enum CFG_VALUE_QS_GRIDLAYOUT : std::uint32_t;
enum CFG_VALUE_BASE_CONFIG : std::uint32_t;
enum CFG_VALUE_VIDEO_CODEC_CHOICE : std::uint32_t;
enum CFG_VALUE_VIDEO_MODE : std::uint32_t;
enum CFG_VALUE_VIDEO_STANDARD : std::uint32_t;
enum CFG_VALUE_MONITORING_J4 : std::uint32_t;
enum CFG_VALUE_VIDEO_3G_DUAL_MODE : std::uint32_t;
enum AV_CODEC_MODES_MIX_MODULE_ALLOWED : std::uint32_t;
enum AV_PLAY_MIX_IMPACTS_ON_PLAYOUT : std::uint32_t;
enum ESSENCEID : std::uint32_t;

// Security level of a caller that changes the live configuration.
enum SECURITY_LEVEL : std::uint32_t
{
    SECURITY_LEVEL_USER = 0,
    SECURITY_LEVEL_PROTECTED = 1,
};

// A file server of the list the control application fills: the second
// little-endian word is its serial number; the rest is carried unchanged.
struct DABRIM_DESCR
{
    std::uint8_t bytes[136];
};
static_assert(sizeof(DABRIM_DESCR) == 136);

// A push target: the second little-endian word is the server's serial (0
// ends the list), the third its flags (0x1 a target when
// CFG_PARAM_PUSH_TARGET is 0, 0x2 when it is 1, 0x4 never).
struct PUSH_TARGET_DESCR
{
    std::uint8_t bytes[140];
};
static_assert(sizeof(PUSH_TARGET_DESCR) == 140);
struct HARDWARE_DEBIT_INFO;
struct SEARCH_CODEC_CHNL_PARAMS;

// Audio input counts of the server.
struct AudioInputsConfiguration
{
    std::uint32_t madi = 0;
    std::uint32_t digital = 0;
    std::uint32_t analog = 0;
};

namespace Qrv::Tavrolix::Channels {
class ChannelsConfiguration;
struct SearchCodecChnlParams;
}

namespace Qrv::Tavrolix::Data::Servers {
class ProxyStreamingInfoChannels;
}
