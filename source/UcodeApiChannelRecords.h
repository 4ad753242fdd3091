/*
 * Lays out the parameter and information blocks for physical channels, players and recorders as
 * plain data without methods. Most records stand alone, while the record-channel blocks at the end
 * nest into one 564-byte table for twelve channels. A field named f with a number starts at that
 * byte offset, which lets a layout be checked by eye. Each static_assert catches a change of size,
 * but swapping two fields of equal width or changing a sign passes unnoticed, so such edits must
 * be checked against the byte image by hand.
 */
#pragma once
// Microcode API records: physical channel, player and recorder command parameters, and the
// information blocks of the logical play and record channels.
//
// Every record is one-byte packed: each field lies at the offset of its byte
// image and the structure size is the image size. Fields are in host order in
// memory; MMapSerializer converts them to and from the big-endian image.
#include <cstdint>

#pragma pack(push, 1)

struct PHYSICAL_CHNL_EMBEDDER_DESEMBEDDER_CONFIG_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
};
static_assert(sizeof(PHYSICAL_CHNL_EMBEDDER_DESEMBEDDER_CONFIG_COMMAND_PARAMS) == 6);

struct PHYSICAL_CHNL_EMBEDDED_AUDIO_CONFIG_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2[4];
    uint8_t f6[4];
    uint8_t f10;
};
static_assert(sizeof(PHYSICAL_CHNL_EMBEDDED_AUDIO_CONFIG_COMMAND_PARAMS) == 11);

struct PHYSICAL_CHNL_AUDIO_CONF_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint16_t f4;
    uint16_t f6;
    uint16_t f8;
};
static_assert(sizeof(PHYSICAL_CHNL_AUDIO_CONF_COMMAND_PARAMS) == 10);

struct PHYSICAL_CHNL_FRAME_SYNC_CONF_COMMAND_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(PHYSICAL_CHNL_FRAME_SYNC_CONF_COMMAND_PARAMS) == 1);

struct PHYSICAL_CHNL_DWNC_PHASE_CONF_COMMAND_PARAMS
{
    uint32_t f0;
};
static_assert(sizeof(PHYSICAL_CHNL_DWNC_PHASE_CONF_COMMAND_PARAMS) == 4);

struct PHYSICAL_CHNL_OSD_ENABLE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PHYSICAL_CHNL_OSD_ENABLE_COMMAND_PARAMS) == 2);

// The embed values are single bytes here but 32 bits wide in PLAYER_TC_CONF_COMMAND_PARAMS;
// copying from there to here keeps only the low 8 bits.
struct PHYSICAL_CHNL_CONFIGURE_TIMECODE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t embed;
    uint8_t embed2;
};
static_assert(sizeof(PHYSICAL_CHNL_CONFIGURE_TIMECODE_COMMAND_PARAMS) == 6);

struct PHYSICAL_CHNL_SET_REGEN_TIMECODE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t regen;
    uint8_t regen2;
    uint32_t f4;
};
static_assert(sizeof(PHYSICAL_CHNL_SET_REGEN_TIMECODE_COMMAND_PARAMS) == 8);

struct PHYSICAL_CHNL_SET_SLOMO_MODE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PHYSICAL_CHNL_SET_SLOMO_MODE_COMMAND_PARAMS) == 2);

// Five 32-bit fields follow two bytes, so each starts at an offset of the form 4n + 2. With usual
// alignment the record would grow from 22 to 24 bytes.
struct PHYSICAL_VIDEO_CHANNEL_INFOS
{
    uint8_t f0;
    uint8_t f1;
    uint32_t f2;
    uint32_t f6;
    uint32_t f10;
    uint32_t f14;
    uint32_t f18;
};
static_assert(sizeof(PHYSICAL_VIDEO_CHANNEL_INFOS) == 22);

struct PHYSICAL_VIDEO_CHANNEL_EFFECT
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint16_t f4;
    uint8_t f6;
    uint8_t f7;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
};
static_assert(sizeof(PHYSICAL_VIDEO_CHANNEL_EFFECT) == 20);

struct PHYSICAL_AUDIO_CHANNEL_INFOS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint32_t f4;
};
static_assert(sizeof(PHYSICAL_AUDIO_CHANNEL_INFOS) == 8);

// Packing matters here: machine starts at offset 1 and ess at 7, giving 15 bytes where usual
// alignment would give 20. Read and write such fields by value, because an ordinary uint32_t
// pointer to them would be misaligned.
struct PLAYER_LIVE_COMMAND_PARAMS
{
    uint8_t channel;
    uint32_t machine;
    uint16_t sequence;
    uint32_t ess;
    uint32_t nnFld;
};
static_assert(sizeof(PLAYER_LIVE_COMMAND_PARAMS) == 15);

// Only the numerator is signed, so it alone carries the sign of the ratio: minus one half is -1
// over 2.
struct PLAYER_SPEED_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    int16_t speedNumerator;
    uint16_t speedDenominator;
};
static_assert(sizeof(PLAYER_SPEED_COMMAND_PARAMS) == 6);

// The four leading bytes put in at offset 4 and out at 8. The trailing type byte ends the record
// at 13, where usual alignment would pad it to 16.
struct PLAYER_LIMIT_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t bfap;
    uint8_t f2;
    uint8_t f3;
    uint32_t in;
    uint32_t out;
    uint8_t type;
};
static_assert(sizeof(PLAYER_LIMIT_COMMAND_PARAMS) == 13);

// dir is the only signed field; step is unsigned and cannot hold a negative amount.
struct PLAYER_STEP_COMMAND_PARAMS
{
    uint8_t channel;
    int8_t dir;
    uint16_t dec;
    uint32_t step;
    uint8_t intg;
};
static_assert(sizeof(PLAYER_STEP_COMMAND_PARAMS) == 9);

// The longest player command. Its fields resemble those of PLAYER_JUMP_SYNC_COMMAND_PARAMS but lie
// at other offsets, for example isTrain at 26 here and at 6 there, so values must be carried over
// field by field and not as a block.
struct PLAYER_JUMP_COMMAND_PARAMS
{
    uint8_t channel;
    uint32_t machine;
    uint16_t sequence;
    uint32_t f7;
    uint32_t field;
    uint32_t f15;
    uint32_t f19;
    uint8_t f23;
    uint8_t f24;
    uint8_t f25;
    uint8_t isTrain;
    uint8_t priority;
    uint8_t sdtiPriority;
    int16_t f29;
    uint16_t f31;
    uint16_t f33;
    uint16_t f35;
    uint32_t f37;
    uint32_t f41;
    uint8_t f45;
    uint8_t f46;
    uint8_t f47;
    uint8_t f48;
    uint32_t f49;
};
static_assert(sizeof(PLAYER_JUMP_COMMAND_PARAMS) == 53);

// One byte shorter than PLAYER_JUMP_COMMAND_PARAMS and ordered differently from the second byte
// on.
struct PLAYER_JUMP_SYNC_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint32_t machine;
    uint8_t isTrain;
    uint16_t sequence;
    uint8_t f9;
    uint8_t f10;
    uint32_t f11;
    // Signed here, while the jump and next/previous records hold field unsigned; -1 copied to
    // those would become 4294967295.
    int32_t field;
    uint32_t f19;
    uint32_t f23;
    uint32_t f27;
    uint8_t f31;
    uint8_t f32;
    uint8_t f33;
    uint8_t priority;
    uint8_t sdtiPriority;
    uint32_t f36;
    uint32_t f40;
    uint8_t f44;
    uint8_t f45;
    uint8_t f46;
    uint8_t f47;
    uint32_t f48;
};
static_assert(sizeof(PLAYER_JUMP_SYNC_COMMAND_PARAMS) == 52);

// The first 15 bytes, up to the end of field, have the same layout as PLAYER_JUMP_COMMAND_PARAMS.
// From there the two part: f15 is 16 bits wide here and 32 bits there, and this record has no
// sdtiPriority.
struct PLAYER_SET_NEXT_PREV_SEQUENCE_COMMAND_PARAMS
{
    uint8_t channel;
    uint32_t machine;
    uint16_t sequence;
    uint32_t f7;
    uint32_t field;
    uint16_t f15;
    uint8_t isTrain;
    uint8_t f18;
    uint32_t f19;
    uint32_t f23;
    uint8_t f27;
    uint8_t priority;
    uint8_t f29;
};
static_assert(sizeof(PLAYER_SET_NEXT_PREV_SEQUENCE_COMMAND_PARAMS) == 30);

// The three bytes of f1 bring changedMask to offset 4 and the table to offset 8, so the size is 8
// + 32 * 4 = 136.
struct PLAYER_RESCALE_AUDIO_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1[3];
    uint32_t changedMask;
    // Has as many entries as changedMask has bits, so a longer table would need a wider mask as
    // well.
    uint32_t scale[32];
};
static_assert(sizeof(PLAYER_RESCALE_AUDIO_COMMAND_PARAMS) == 136);

struct PLAYER_INTERPOLATOR_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PLAYER_INTERPOLATOR_CONF_COMMAND_PARAMS) == 2);

struct PLAYER_AUDIO_ONLY_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PLAYER_AUDIO_ONLY_COMMAND_PARAMS) == 2);

struct PLAYER_SPECIAL_MODE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PLAYER_SPECIAL_MODE_COMMAND_PARAMS) == 2);

struct PLAYER_MUTE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PLAYER_MUTE_COMMAND_PARAMS) == 2);

struct PLAYER_E2E_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PLAYER_E2E_CONF_COMMAND_PARAMS) == 2);

struct PLAYER_SMPTE334M_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
};
static_assert(sizeof(PLAYER_SMPTE334M_CONF_COMMAND_PARAMS) == 3);

// Much wider than RECORDER_TC_CONF_COMMAND_PARAMS, which has three bytes and no embed values; the
// two cannot stand in for each other.
struct PLAYER_TC_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint32_t embed;
    uint32_t embed2;
};
static_assert(sizeof(PLAYER_TC_CONF_COMMAND_PARAMS) == 12);

struct PLAYER_INTERNAL_RP_MODE_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PLAYER_INTERNAL_RP_MODE_CONF_COMMAND_PARAMS) == 2);

// The two priorities are adjacent and in the same order as in the jump and jump-sync records.
struct PLAYER_PRIORITY_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t priority;
    uint8_t sdtiPriority;
};
static_assert(sizeof(PLAYER_PRIORITY_CONF_COMMAND_PARAMS) == 3);

struct PLAYER_DWNC_OSD_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(PLAYER_DWNC_OSD_CONF_COMMAND_PARAMS) == 2);

struct PLAYER_PHASE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    int16_t f2;
    int16_t f4;
};
static_assert(sizeof(PLAYER_PHASE_COMMAND_PARAMS) == 6);

struct PLAYER_CUE_STOP_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1[3];
    uint32_t f4;
    uint16_t f8;
    uint16_t f10;
};
static_assert(sizeof(PLAYER_CUE_STOP_COMMAND_PARAMS) == 12);

struct PLAYER_SET_REGEN_TC_COMMAND_PARAMS
{
    uint8_t channel;
    uint32_t f1;
    uint32_t f5;
    uint8_t f9;
    uint8_t f10;
    uint8_t f11[3];
    uint32_t f14;
};
static_assert(sizeof(PLAYER_SET_REGEN_TC_COMMAND_PARAMS) == 18);

struct PLAYER_STOP_COMMAND_PARAMS
{
    uint8_t channel;
};
static_assert(sizeof(PLAYER_STOP_COMMAND_PARAMS) == 1);

struct PLAYER_SHUTDOWN_COMMAND_PARAMS
{
    uint8_t channel;
};
static_assert(sizeof(PLAYER_SHUTDOWN_COMMAND_PARAMS) == 1);

// f42 is a 64-bit value at an offset that is not a multiple of 8, and f36 is the only signed
// field. Removing the packing would shift everything from f42 on.
struct LOGICAL_PLAY_CHANNEL_INFOS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
    uint32_t f24;
    uint32_t f28;
    uint16_t f32;
    uint16_t f34;
    int16_t f36;
    uint16_t f38;
    uint16_t f40;
    uint64_t f42;
    uint8_t f50;
    uint8_t f51;
    uint8_t f52;
    uint8_t f53;
    uint32_t f54;
    uint8_t f58;
    uint8_t f59;
};
static_assert(sizeof(LOGICAL_PLAY_CHANNEL_INFOS) == 60);

// One byte longer than the player record of the similar name, so a buffer sized for that one is
// too short.
struct RECORDER_SMPTE334M_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
};
static_assert(sizeof(RECORDER_SMPTE334M_CONF_COMMAND_PARAMS) == 4);

struct RECORDER_LASTCODE_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(RECORDER_LASTCODE_CONF_COMMAND_PARAMS) == 12);

struct RECORDER_HFILTER_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint16_t f2;
};
static_assert(sizeof(RECORDER_HFILTER_CONF_COMMAND_PARAMS) == 4);

struct RECORDER_LOWLAT_MODE_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(RECORDER_LOWLAT_MODE_CONF_COMMAND_PARAMS) == 2);

struct RECORDER_SELECT_INPUT_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
};
static_assert(sizeof(RECORDER_SELECT_INPUT_COMMAND_PARAMS) == 2);

struct RECORDER_VIDEO_ASPECT_RATIO_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
};
static_assert(sizeof(RECORDER_VIDEO_ASPECT_RATIO_PARAMS) == 3);

struct RECORDER_SD_CONVERSION_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
};
static_assert(sizeof(RECORDER_SD_CONVERSION_PARAMS) == 4);

// An odd first group of three bytes leaves f3, f11, f15, f19, f23 and f27 off their natural
// alignment. The last two are signed, the other 32-bit fields are not.
struct RECORDER_EDIT_REC_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint32_t f3;
    uint16_t f7;
    uint16_t f9;
    uint32_t f11;
    uint32_t f15;
    uint32_t f19;
    int32_t f23;
    int32_t f27;
};
static_assert(sizeof(RECORDER_EDIT_REC_COMMAND_PARAMS) == 31);

// Has the same field types and offsets as PLAYER_PHASE_COMMAND_PARAMS, with both 16-bit values
// signed.
struct RECORDER_PHASE_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    int16_t f2;
    int16_t f4;
};
static_assert(sizeof(RECORDER_PHASE_COMMAND_PARAMS) == 6);

struct RECORDER_TC_CONF_COMMAND_PARAMS
{
    uint8_t channel;
    uint8_t f1;
    uint8_t f2;
};
static_assert(sizeof(RECORDER_TC_CONF_COMMAND_PARAMS) == 3);

struct LOGICAL_RECORD_CHANNEL_INFOS
{
    uint32_t f0;
    uint32_t f4;
    uint8_t f8;
    uint8_t f9;
    uint8_t f10;
    uint8_t f11;
    uint8_t f12;
    uint8_t f13;
};
static_assert(sizeof(LOGICAL_RECORD_CHANNEL_INFOS) == 14);

// Embedded at the start of LOGICAL_RECORD_CHANNEL_PARAMS_TO_UCODE, so a change of size here moves
// the rest of that record and, twelve times over, the channel table.
struct RECORD_START_REC_PARAMS
{
    uint16_t sequence;
    uint32_t f2[3];
    uint8_t f14;
};
static_assert(sizeof(RECORD_START_REC_PARAMS) == 15);

struct RECORD_START_REC_STATUS
{
    uint8_t f0;
    uint16_t f1;
};
static_assert(sizeof(RECORD_START_REC_STATUS) == 3);

// The half of a channel's block that goes to the microcode, as its name says; the 15-byte start
// block comes first, so the next field is f15.
struct LOGICAL_RECORD_CHANNEL_PARAMS_TO_UCODE
{
    RECORD_START_REC_PARAMS f0;
    uint8_t f15;
    uint32_t f16;
    uint16_t f20;
    uint16_t f22;
    uint8_t f24;
};
static_assert(sizeof(LOGICAL_RECORD_CHANNEL_PARAMS_TO_UCODE) == 25);

// The opposite direction. It starts with the three-byte start status, which puts f3, f7 and f11 at
// odd offsets.
struct LOGICAL_RECORD_CHANNEL_PARAMS_FROM_UCODE
{
    RECORD_START_REC_STATUS f0;
    uint32_t f3;
    uint32_t f7;
    uint32_t f11;
    uint8_t f15;
    uint8_t f16;
    uint8_t f17;
    uint8_t f18;
    uint8_t f19;
};
static_assert(sizeof(LOGICAL_RECORD_CHANNEL_PARAMS_FROM_UCODE) == 20);

// Joins both directions for one channel: bytes 0 to 24 are the TO_UCODE half and bytes 25 to 44
// the FROM_UCODE half. A writer that copies the whole record also overwrites the other side's
// half.
struct LOGICAL_RECORD_CHANNEL_PARAMS
{
    LOGICAL_RECORD_CHANNEL_PARAMS_TO_UCODE f0;
    LOGICAL_RECORD_CHANNEL_PARAMS_FROM_UCODE f25;
};
static_assert(sizeof(LOGICAL_RECORD_CHANNEL_PARAMS) == 45);

struct LOGICAL_RECORD_ANALOG_TC
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint8_t f12;
    uint8_t f13;
};
static_assert(sizeof(LOGICAL_RECORD_ANALOG_TC) == 14);

// Table for the record channels: 14 bytes of analog block, 8 bytes of f14, then the channel
// entries and two closing bytes, 14 + 8 + 540 + 2 = 564.
struct LOGICAL_RECORD_CHANNELS_PARAMS
{
    LOGICAL_RECORD_ANALOG_TC f0;
    uint64_t f14;
    // Entry i starts at 22 + 45 * i, so entry 11 starts at 517 and ends just before f562. As 45 is
    // odd, the alignment of a given field differs from one entry to the next.
    LOGICAL_RECORD_CHANNEL_PARAMS f22[12];
    uint8_t f562;
    uint8_t f563;
};
static_assert(sizeof(LOGICAL_RECORD_CHANNELS_PARAMS) == 564);

#pragma pack(pop)
