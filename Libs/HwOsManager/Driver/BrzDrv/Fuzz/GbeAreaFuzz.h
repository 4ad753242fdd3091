#pragma once
// Random flag and frame bytes in the GBE area: the request frame read with
// random room never writes past the caller's buffer nor reads past the frame
// area, and the completion check copies only the answer asked for.
#include <BrzGbe.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace MicrocodeFuzz {

inline void GbeArea(CBrzGbe& gbe, std::uint8_t* window, const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return;
    std::uint8_t* area = window + CBrzGbe::AreaOffset;
    const std::uint32_t room = (data[0] | (data[1] << 8)) % 600;
    const std::uint32_t answerLen = (data[2] | (data[3] << 8)) % 600;
    area[CBrzGbe::RpcFlagsAt] = data[4];
    const std::uint8_t flags = data[5];
    const unsigned fields = data[6];
    data += 7;
    size -= 7;
    const std::size_t frameBytes = size < CBrzGbe::FrameSize ? size : CBrzGbe::FrameSize;
    std::memcpy(area + CBrzGbe::FrameAt, data, frameBytes);

    auto frame = std::make_unique<std::uint8_t[]>(room + 1);
    std::uint32_t given = room;
    const int result = gbe.GbeGetRpcRequestFrame(&given, frame.get());
    if (result != 0 && result != CBrzGbe::BadArgument && result != CBrzGbe::Busy)
        std::abort();

    auto answer = std::make_unique<std::uint8_t[]>(answerLen + 1);
    gbe.GbeSetCommandStatus(0, 0);
    const int sent = gbe.GbeSendCommand(fields % 4, 1, 0, nullptr, answerLen, answer.get());
    if (answerLen > CBrzGbe::DataSize ? sent != CBrzGbe::BadArgument : sent != 0)
        std::abort();
    area[CBrzGbe::FlagsAt] = flags;
    for (unsigned i = 0; i < fields % 8; ++i) {
        gbe.ProcessRTSendCmd();
        gbe.GbeCheckCommandStatus();
    }
    std::uint32_t cmd = 0, status = 0;
    const int state = gbe.GbeGetCommandStatus(&cmd, &status);
    if (state != 0 && state != CBrzGbe::Busy)
        std::abort();
}

} // namespace MicrocodeFuzz
