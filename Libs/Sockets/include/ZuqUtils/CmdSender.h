#pragma once
// One request datagram to a board and one reply datagram back.
// Request: command id (u16 BE), 0 (u16), payload (0..2,044 bytes).
// Reply:   status (u8, 0 accepted), data (0..2,047 bytes).
#include <ZuqUtils/Transport.h>

#include <cstdint>

namespace ZuqUtils {

struct CmdBuffers {
    static constexpr unsigned FrameSize = 2048;
    static constexpr unsigned RequestHeaderSize = 4;
    static constexpr unsigned MaxPayload = FrameSize - RequestHeaderSize;
    static constexpr unsigned MaxReplyData = FrameSize - 1;

    CmdBuffers() : request(requestFrame), reply(replyFrame), payload(requestFrame + 4), data(replyFrame + 1) {}
    CmdBuffers(const CmdBuffers&) = delete;
    CmdBuffers& operator=(const CmdBuffers&) = delete;

    // Sets the command id of the request header (big-endian) and its zero word.
    void SetCommand(std::uint16_t id);

    std::uint32_t length = 0;
    unsigned char* request;
    unsigned char* reply;
    unsigned char* payload;
    unsigned char* data;
    unsigned char requestFrame[FrameSize] = {};
    unsigned char replyFrame[FrameSize] = {};
};

class CmdSender : public CTransportUdp {
public:
    static constexpr unsigned BufferSize = 0x100000;

    // Throws std::invalid_argument for a null or malformed address.
    CmdSender(const char* address, unsigned short port);

    // Drops late datagrams of earlier requests, then sends length + 4 bytes.
    int Send();
    int WaitResp();
    int RespData(void* destination, unsigned size) const;

    CmdBuffers* buffers = nullptr;
};

} // namespace ZuqUtils
