/*
 * Fixes the set of operations a concrete channel has to supply, so callers can work through the
 * base class without knowing the transport. Parameters and status travel in plain records whose
 * layout is checked at compile time.
 */
#pragma once
// The abstract communication channel of the Wyx layer (serial port or socket).
#include <Wyx/WyxStatus.h>

#include <cstddef>
#include <cstdint>

enum WYXCOMCHANNEL : std::uint32_t {
    WYX_COM_CHANNEL_SERIAL = 0,
    WYX_COM_CHANNEL_SOCKET = 2,
};

// Common head of every channel's parameter record.
struct WYXCOMCHANNELPARAM {
    char Name_c[64];
    bool Blocking_B;
    std::uint32_t NbMaxClient_U32;
    std::uint32_t RcvBufferSize_U32;
    std::uint32_t SndBufferSize_U32;
    std::uint32_t Status_U32;
};
// 64 name bytes, the flag and 3 bytes of padding put the next field at 68; four 32-bit fields
// bring the total to 84.
static_assert(sizeof(WYXCOMCHANNELPARAM) == 84);
static_assert(offsetof(WYXCOMCHANNELPARAM, NbMaxClient_U32) == 68);

struct WYXCOMCHANNELSTATUS {
    std::uint32_t NbIn_U32;
    std::uint32_t NbOut_U32;
    bool Connected_B;
    std::uint32_t Reserved_U32;
    std::uint32_t Error_U32;
};
// The flag is followed by 3 bytes of padding: 4 + 4 + 1 + 3 + 4 + 4 = 20.
static_assert(sizeof(WYXCOMCHANNELSTATUS) == 20);

class WyxComChannel {
public:
    WyxComChannel(WYXCOMCHANNEL type, const WYXCOMCHANNELPARAM* param);
    // Virtual, so a derived channel can be deleted through a base pointer.
    virtual ~WyxComChannel() = default;
    WyxComChannel(const WyxComChannel&) = delete;
    WyxComChannel& operator=(const WyxComChannel&) = delete;

    virtual WyxComChannel* V_Listen(unsigned int timeout, unsigned int flags, unsigned int* size,
                                    unsigned char* buffer) = 0;
    virtual unsigned int V_Connect(unsigned int timeout, void* target, unsigned int length, unsigned char* data) = 0;
    virtual unsigned int V_ReadData(unsigned int timeout, unsigned int* size, unsigned char* buffer) = 0;
    virtual unsigned int V_WriteData(unsigned int timeout, unsigned int* size, const unsigned char* buffer) = 0;
    virtual unsigned int V_GetStatus(WYXCOMCHANNELSTATUS* status) = 0;
    virtual unsigned int V_PurgeData(unsigned int timeout) = 0;
    virtual bool V_IsComChannelAlive() = 0;

    WYXCOMCHANNEL GetChannelType() const { return mChannelType_E; }
    std::uint32_t GetCreationTick() const { return mCreationTick_U32; }

protected:
    WYXCOMCHANNEL mChannelType_E;
    // A pointer, not a copy: the record must outlive any use made of it through the channel.
    const WYXCOMCHANNELPARAM* mpParam_X;
    std::uint32_t mCreationTick_U32;
    std::uint32_t mReserved_U32 = 0;
};
