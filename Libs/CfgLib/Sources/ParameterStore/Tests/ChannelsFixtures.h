/*
 * Builds the channel configurations and camera groups that the layout tests start from; fields
 * without a parameter keep the defaults of their type.
 */
#pragma once
// Channel layout snapshots for the layout and search tests.

#include "ParameterStore/ChannelsConfiguration.h"

namespace Qrv::Tavrolix::Channels::Testing {

inline ChannelsConfiguration Config(CodecType type, Resolution res, std::uint32_t codecs, std::uint32_t recorders,
                                    std::uint32_t players)
{
    ChannelsConfiguration cfg;
    cfg.codecType = type;
    cfg.resolution = res;
    cfg.codecCount = codecs;
    cfg.recorderCount = recorders;
    cfg.playerCount = players;
    return cfg;
}

inline SpyvGroup Group(std::uint8_t cameras, std::uint8_t factor, bool on3G, bool sd = false)
{
    SpyvGroup g;
    g.cameraCount = cameras;
    g.speedFactor = factor;
    g.on3GSdi = on3G;
    g.standardDefinition = sd;
    // Derived, not passed, so it cannot disagree with the other values: 2 cameras at factor 4 on
    // 3G give 2.
    g.extraInputCount = ExtraInputCountOf(cameras, factor, on3G);
    return g;
}

} // namespace Qrv::Tavrolix::Channels::Testing
