#pragma once
// Store values of real servers, for tests and benchmarks that need a whole
// configuration every rule accepts.

#include <cstdint>
#include <utility>
#include <vector>

#include "ParameterStore/Config.h"
#include "ParameterStore/ConfigControl.h"

namespace ServerFixtures {

using Values = std::vector<std::pair<CONFIGPARAM, unsigned>>;

inline CONFIGPARAM Member(CONFIGPARAM first, unsigned n)
{
    return static_cast<CONFIGPARAM>(static_cast<std::uint32_t>(first) + n);
}

// The codec generation the boards report (1 Gv3, 2 Gv4).
inline bool DetectCodecs(CConfigControl& s, std::uint32_t type)
{
    std::uint8_t infos[212] = {};
    Qrv::Tavrolix::Configuration::Data::StoreLe32(infos + 4, type);
    return s.Set(CFG_PARAM_VIDEO_CODEC_INFOS, infos, sizeof infos) == CFG_RC_OK;
}

// A Wz-Zub server with eight Gv4 codecs in 1080i: six recorders and six
// players in a Pyv base configuration, every channel on the remotes of
// ports 1 and 2, intra recording at 100 Mb/s, eight audio tracks, the disk
// shared evenly between the recorders, loop recording and record
// autostart on.
inline Values WzZubServerValues()
{
    Values v{{CFG_PARAM_CHASSIS_TYPE, 16},
             {CFG_PARAM_NB_PHYSICAL_CODEC, 8},
             {CFG_PARAM_VIDEO_MODE, 2},
             {CFG_PARAM_NB_RECORDER, 6},
             {CFG_PARAM_NB_PLAYER, 6},
             {CFG_PARAM_BASE_CONFIG, 0},
             {CFG_PARAM_AUDIO_MONO_COUNT, 3},
             {CFG_PARAM_GLOBAL_LOOP_REC, 1},
             {CFG_PARAM_REC_AUTOSTART, 1},
             {CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1},
             {CFG_PARAM_VIDEO_CODEC_CHOICE_1, 7},
             {CFG_PARAM_REQUESTED_VIDEO_BITRATE_1, 100},
             {CFG_PARAM_HORIZONTAL_FILTER_1, 11},
             {CFG_PARAM_TIMELINE_MONO_PER_TRACK, 3},
             {CFG_PARAM_SWAP_AUDIO_MODE, 1},
             {CFG_PARAM_VIDEO_ASPECT_RATIO, 2},
             {CFG_PARAM_LOOP_BUTTON_BEHAVIOR, 0},
             {Member(CFG_PARAM_RS422_RESOURCE_1, 0), 1},
             {Member(CFG_PARAM_RS422_RESOURCE_1, 1), 1}};
    for (unsigned n = 0; n < 6; ++n) {
        v.emplace_back(Member(CFG_PARAM_PLAY_CTRL_1, n), 1);
        v.emplace_back(Member(CFG_PARAM_REC_CTRL_1, n), 1);
        v.emplace_back(Member(CFG_PARAM_REC_DISKUSE_1, n), n < 4 ? 17 : 16);
    }
    return v;
}

// Writes the values in order; false when the store refuses one.
inline bool Apply(CConfigControl& s, const Values& values)
{
    for (const auto& [id, value] : values)
        if (s.Set(id, value) != CFG_RC_OK)
            return false;
    return true;
}

inline bool MakeWzZubServer(CConfigControl& s) { return DetectCodecs(s, 2) && Apply(s, WzZubServerValues()); }

} // namespace ServerFixtures
