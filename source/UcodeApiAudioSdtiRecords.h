#pragma once
// Microcode API records: audio codec and audio DSP, video DSP channel, SDTI interface and gigabit
// board access records.
//
// Every record is one-byte packed: each field lies at the offset of its byte
// image and the structure size is the image size. Fields are in host order in
// memory; MMapSerializer converts them to and from the big-endian image.
#include <cstdint>

#pragma pack(push, 1)

struct ACODEC_BOARD_FLASH_PAGE_HEADER
{
    uint32_t f0;
    uint8_t f4;
    uint8_t f5;
    uint8_t f6;
    uint8_t f7;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint8_t f20[8];
    uint32_t f28;
};
static_assert(sizeof(ACODEC_BOARD_FLASH_PAGE_HEADER) == 32);

struct ACODEC_GET_PARAMS_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
    uint32_t f24;
    uint32_t f28;
    uint32_t f32;
    uint32_t f36;
    uint32_t f40;
    uint32_t f44;
    uint32_t f48;
    uint32_t f52;
    uint32_t f56[6];
    uint32_t f80;
};
static_assert(sizeof(ACODEC_GET_PARAMS_COMMAND_PARAMS) == 84);

struct ACODEC_LIPSYNC_CONF_COMMAND_PARAMS
{
    int16_t f0;
};
static_assert(sizeof(ACODEC_LIPSYNC_CONF_COMMAND_PARAMS) == 2);

struct ACODEC_HEADROOM_CONF_COMMAND_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(ACODEC_HEADROOM_CONF_COMMAND_PARAMS) == 1);

struct ACODEC_AUDIO_PEAKS
{
    uint8_t f0[536];
};
static_assert(sizeof(ACODEC_AUDIO_PEAKS) == 536);

struct ADSP_GET_VERSION_PARAMS
{
    uint8_t f0[8];
};
static_assert(sizeof(ADSP_GET_VERSION_PARAMS) == 8);

struct DSP_CHANNEL_INFOS
{
    uint8_t f0;
    uint8_t f1;
    uint16_t f2;
    uint8_t f4;
    uint8_t f5;
    uint16_t f6;
};
static_assert(sizeof(DSP_CHANNEL_INFOS) == 8);

struct DSP_CHANNEL_EFFECT
{
    uint16_t slideDefinition;  // first value given to `cBrzDsp::DefSlide`
    uint16_t slide;  // value given to `cBrzDsp::Slide`
    uint8_t slideDefinition2;  // second value given to `cBrzDsp::DefSlide`
    uint8_t effectState;  // 1 after `cBrzDsp::StartEffect` with a non-zero first value, 2 after it with a zero first value
    uint8_t effectParameter;  // second value given to `cBrzDsp::StartEffect`
    uint8_t f7;
    uint32_t f8[4];
};
static_assert(sizeof(DSP_CHANNEL_EFFECT) == 24);

struct SDTI_INFOS
{
    uint8_t f0;
    uint8_t f1;
    uint32_t f2;
    uint16_t f6;
    uint16_t f8;
    uint8_t f10;
    uint8_t f11;
    uint8_t f12;
    uint8_t f13;
    uint32_t f14;
    uint32_t f18;
    uint32_t f22;
    uint8_t f26;
    uint8_t f27;
    uint8_t f28;
    uint8_t f29;
    uint8_t f30;
    uint8_t f31;
    uint8_t f32;
    uint32_t f33;
    uint8_t f37;
    uint32_t f38;
    uint32_t f42;
    uint32_t f46;
    uint32_t f50;
    uint32_t f54;
    uint32_t f58;
    uint16_t f62;
};
static_assert(sizeof(SDTI_INFOS) == 64);

struct SDTI_MESSAGE_COMRAM
{
    uint8_t f0;
    uint8_t f1;
    uint16_t f2;
    uint8_t f4;
    uint8_t f5[55];
};
static_assert(sizeof(SDTI_MESSAGE_COMRAM) == 60);

struct SDTI_MESSAGE_FIFO_ITEM
{
    uint8_t f0;  // first header value of the message (first byte argument of the FIFO's write operation)
    uint8_t f1;  // second header value (second byte argument)
    uint16_t f2;  // third header value (the 16-bit argument)
    uint8_t f4;  // fourth header value (the last byte argument)
    uint8_t bufferCount;  // number of 54-byte data buffers the message occupies
    uint8_t firstBuffer;  // index (0 to 14) of the message's first data buffer
    uint8_t f7;
};
static_assert(sizeof(SDTI_MESSAGE_FIFO_ITEM) == 8);

struct SDTI_MESSAGE_FIFO
{
    uint8_t writeIndex;  // slot (0 to 15) that the writer fills next
    uint8_t readIndex;  // slot (0 to 15) that the reader takes next; equal indexes mean empty
    uint16_t f2;
    SDTI_MESSAGE_FIFO_ITEM items[16];  // the sixteen message slots
    uint8_t buffers[810];  // fifteen data buffers of 54 bytes each; a message's data runs through consecutive buffers, wrapping from buffer 14 to buffer 0
    uint16_t f942;
};
static_assert(sizeof(SDTI_MESSAGE_FIFO) == 944);

struct SDTI_COMMAND_CONTROL
{
    int8_t incomingTransferState;
    uint8_t f1;
    uint8_t f2[55];
    uint8_t f57[3];
    uint32_t dataRequestCount;
};
static_assert(sizeof(SDTI_COMMAND_CONTROL) == 64);

struct SDTI_PC_TO_HBUF_TRF
{
    uint8_t data[2048];
    uint8_t boardState;
    uint8_t pcState;
    uint16_t f2050;
    uint32_t byteCount;
    SDTI_MESSAGE_COMRAM f2056;
};
static_assert(sizeof(SDTI_PC_TO_HBUF_TRF) == 2116);

struct SDTI_HBUF_TO_PC_TRF
{
    uint8_t data[2048];
    uint8_t boardState;
    uint8_t pcState;
    uint16_t f2050;
};
static_assert(sizeof(SDTI_HBUF_TO_PC_TRF) == 2052);

struct SDTI_PARAMS
{
    SDTI_MESSAGE_FIFO f0;
    SDTI_MESSAGE_FIFO f944;
    SDTI_COMMAND_CONTROL f1888;
    SDTI_PC_TO_HBUF_TRF f1952;
    SDTI_HBUF_TO_PC_TRF f4068;
    uint8_t f6120;
    uint8_t f6121[23];
};
static_assert(sizeof(SDTI_PARAMS) == 6144);

struct SDTI_SET_MACHINE_NUMBER_COMMAND_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(SDTI_SET_MACHINE_NUMBER_COMMAND_PARAMS) == 1);

struct SDTI_SET_IN_NETWORK_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
};
static_assert(sizeof(SDTI_SET_IN_NETWORK_COMMAND_PARAMS) == 2);

struct SDTI_SEND_KILL_COMMAND_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(SDTI_SEND_KILL_COMMAND_PARAMS) == 1);

struct GBE_READ_WRITE_COMMAND_PARAMS
{
    uint8_t f0;
    uint32_t f1;
    uint32_t f5;
    uint8_t f9;
    uint8_t f10;
};
static_assert(sizeof(GBE_READ_WRITE_COMMAND_PARAMS) == 11);

#pragma pack(pop)
