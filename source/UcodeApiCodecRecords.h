/*
 * Lays out the set-up, stream configuration and status blocks for the GV3 and GV4 codec modules.
 * Small records are nested into larger ones: interface, stream and PTP settings into the GV4
 * set-up command, and single-input status records into arrays that the READ records carry behind a
 * module index. A changed inner record therefore shifts every field after it in its containers,
 * and their size checks fail too. Field names of the form f plus a number give the byte offset
 * within their own record, not within the container.
 */
#pragma once
// Microcode API records: set-up, IP streaming configuration, status and PTP metadata records of the
// codec modules, exchanged through the main board microcode.
//
// Every record is one-byte packed: each field lies at the offset of its byte
// image and the structure size is the image size. Fields are in host order in
// memory; MMapSerializer converts them to and from the big-endian image.
#include <cstdint>

#pragma pack(push, 1)

struct UCODE_API_XDCAM_USER_BUFFER_COLOR
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(UCODE_API_XDCAM_USER_BUFFER_COLOR) == 12);

// Sits at offset 64 of the GV3 set-up command, so its colour block starts at byte 72 there.
struct UCODE_API_VCODEC_MODULE_GV3_XDCAM_SETUP_PARAMETERS
{
    uint32_t f0;
    uint32_t f4;
    UCODE_API_XDCAM_USER_BUFFER_COLOR f8;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_GV3_XDCAM_SETUP_PARAMETERS) == 20);

struct UCODE_API_VCODEC_MODULE_GV3_LOWRES_SETUP_PARAMETERS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_GV3_LOWRES_SETUP_PARAMETERS) == 24);

// Not an extension of the GV3 record: the two agree up to offset 12, where this one has a single
// byte, and every later field is shifted. At 93 bytes it is the largest part of the GV4 set-up.
struct UCODE_API_VCODEC_MODULE_GV4_LOWRES_SETUP_PARAMETERS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint8_t f12;
    uint32_t f13;
    uint32_t f17;
    uint8_t f21[64];
    uint32_t f85;
    uint32_t f89;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_GV4_LOWRES_SETUP_PARAMETERS) == 93);

struct UCODE_API_VCODEC_GV4_IP_INTERFACE_CONFIGURATION
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16;
    uint32_t f20;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_IP_INTERFACE_CONFIGURATION) == 24);

// Two interface blocks of 24 bytes each, followed by four single bytes; the second block starts at
// 24.
struct UCODE_API_VCODEC_GV4_IP_INTERFACES_CONFIGURATION
{
    UCODE_API_VCODEC_GV4_IP_INTERFACE_CONFIGURATION f0;
    UCODE_API_VCODEC_GV4_IP_INTERFACE_CONFIGURATION f24;
    uint8_t f48;
    uint8_t f49;
    uint8_t f50;
    uint8_t f51;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_IP_INTERFACES_CONFIGURATION) == 52);

struct UCODE_API_VCODEC_GV4_VIDEO_IP_INPUTS_CONFIGURATION
{
    uint8_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_VIDEO_IP_INPUTS_CONFIGURATION) == 1);

struct UCODE_API_VCODEC_GV4_VIDEO_IP_OUTPUTS_CONFIGURATION
{
    uint8_t f0;
    uint8_t f1;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_VIDEO_IP_OUTPUTS_CONFIGURATION) == 2);

struct UCODE_API_VCODEC_GV4_AUDIO_IP_INPUTS_CONFIGURATION
{
    uint8_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_AUDIO_IP_INPUTS_CONFIGURATION) == 1);

struct UCODE_API_VCODEC_GV4_AUDIO_IP_OUTPUTS_CONFIGURATION
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_AUDIO_IP_OUTPUTS_CONFIGURATION) == 3);

struct UCODE_API_VCODEC_GV4_METADATAS_IP_INPUTS_CONFIGURATION
{
    uint8_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_METADATAS_IP_INPUTS_CONFIGURATION) == 1);

struct UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUTS_CONFIGURATION
{
    uint8_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUTS_CONFIGURATION) == 1);

struct UCODE_API_VCODEC_GV4_PTP_INTERFACE_CONFIGURATION
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_PTP_INTERFACE_CONFIGURATION) == 4);

// Two leading bytes and then one four-byte block for each of two interfaces, 2 + 4 + 4 = 10.
struct UCODE_API_VCODEC_GV4_PTP_CONFIGURATION
{
    uint8_t f0;
    uint8_t f1;
    UCODE_API_VCODEC_GV4_PTP_INTERFACE_CONFIGURATION f2;
    UCODE_API_VCODEC_GV4_PTP_INTERFACE_CONFIGURATION f6;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_PTP_CONFIGURATION) == 10);

// Gathers the per-kind settings in a fixed order: interfaces, video, audio, metadata, each stream
// kind with inputs before outputs. The sum is 3 + 52 + 1 + 2 + 1 + 3 + 1 + 1 = 64, and a byte
// added to any part moves all the parts behind it.
struct UCODE_API_VCODEC_GV4_IP_STREAMING_CONFIGURATION
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    UCODE_API_VCODEC_GV4_IP_INTERFACES_CONFIGURATION f3;
    UCODE_API_VCODEC_GV4_VIDEO_IP_INPUTS_CONFIGURATION f55;
    UCODE_API_VCODEC_GV4_VIDEO_IP_OUTPUTS_CONFIGURATION f56;
    UCODE_API_VCODEC_GV4_AUDIO_IP_INPUTS_CONFIGURATION f58;
    UCODE_API_VCODEC_GV4_AUDIO_IP_OUTPUTS_CONFIGURATION f59;
    UCODE_API_VCODEC_GV4_METADATAS_IP_INPUTS_CONFIGURATION f62;
    UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUTS_CONFIGURATION f63;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_IP_STREAMING_CONFIGURATION) == 64);

// The first 28 bytes have the same layout as the GV4 command. After them this record has a
// six-element array at f28, while GV4 has a single value there, so code must choose the type by
// module before reading further.
struct UCODE_API_VCODEC_GV3_SETUP_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16[3];
    uint32_t f28[6];
    uint32_t f52;
    uint32_t f56;
    uint32_t f60;
    UCODE_API_VCODEC_MODULE_GV3_XDCAM_SETUP_PARAMETERS f64;
    UCODE_API_VCODEC_MODULE_GV3_LOWRES_SETUP_PARAMETERS f84;
    uint32_t f108;
};
static_assert(sizeof(UCODE_API_VCODEC_GV3_SETUP_COMMAND_PARAMS) == 112);

// Built from 32 bytes of plain values, 64 of streaming, 10 of PTP and 93 of low-resolution set-up,
// 199 in all. The streaming block's interface settings start at 32 + 3 = 35, so their 32-bit
// fields are misaligned and should be copied by value.
struct UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
    uint32_t f12;
    uint32_t f16[3];
    uint32_t f28;
    UCODE_API_VCODEC_GV4_IP_STREAMING_CONFIGURATION f32;
    UCODE_API_VCODEC_GV4_PTP_CONFIGURATION f96;
    UCODE_API_VCODEC_MODULE_GV4_LOWRES_SETUP_PARAMETERS f106;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_SETUP_COMMAND_PARAMS) == 199);

struct UCODE_API_VCODEC_BASE_BOARD_INFOS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
};
static_assert(sizeof(UCODE_API_VCODEC_BASE_BOARD_INFOS) == 4);

// Holds three board blocks of four bytes each; an index above 2 runs past the record.
struct UCODE_API_VCODEC_GET_BASE_BOARDS_INFOS_COMMAND_PARAMS
{
    UCODE_API_VCODEC_BASE_BOARD_INFOS f0[3];
};
static_assert(sizeof(UCODE_API_VCODEC_GET_BASE_BOARDS_INFOS_COMMAND_PARAMS) == 12);

struct UCODE_API_VCODEC_IO_PANEL_INFOS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
    uint8_t f6[8];
};
static_assert(sizeof(UCODE_API_VCODEC_IO_PANEL_INFOS) == 14);

// Same field types and offsets as UCODE_API_VCODEC_IO_PANEL_INFOS, yet a separate type, so a
// change to one does not follow in the other.
struct UCODE_API_VP4Z_GET_HARDWARE_INFOS_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
    uint8_t f6[8];
};
static_assert(sizeof(UCODE_API_VP4Z_GET_HARDWARE_INFOS_COMMAND_PARAMS) == 14);

struct UCODE_API_GV4_GET_CALIBRATION_INFOS_COMMAND_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint8_t f2;
};
static_assert(sizeof(UCODE_API_GV4_GET_CALIBRATION_INFOS_COMMAND_PARAMS) == 3);

struct UCODE_API_VCODEC_REFRESH_MODULE_INFOS_COMMAND_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_REFRESH_MODULE_INFOS_COMMAND_PARAMS) == 1);

struct UCODE_API_VCODEC_GET_UCODE_VERSION_COMMAND_PARAMS
{
    // One byte here, but 32 bits in the status records below; a larger index would be cut to its
    // low 8 bits.
    uint8_t moduleIndex;
    uint8_t f1;
    uint8_t f2;
    uint8_t f3;
    uint8_t f4;
    uint8_t f5;
};
static_assert(sizeof(UCODE_API_VCODEC_GET_UCODE_VERSION_COMMAND_PARAMS) == 6);

struct UCODE_API_VCODEC_CONFIGURE_EDGE_ENHANCER_COMMAND_PARAMS
{
    uint8_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_CONFIGURE_EDGE_ENHANCER_COMMAND_PARAMS) == 1);

struct UCODE_API_VCODEC_COMMIT_GV3_FPGA_CONFIGURATION
{
    uint32_t f0;
    uint32_t f4;
    uint32_t f8;
};
static_assert(sizeof(UCODE_API_VCODEC_COMMIT_GV3_FPGA_CONFIGURATION) == 12);

struct UCODE_API_VCODEC_QUERY_GV4_FPGA_CONFIGURATION
{
    uint32_t f0;
    // Fixed 128-byte text area. No length is stored beside it, so a text of 127 characters is the
    // longest that still leaves room for a terminating zero.
    char f4[128];
    uint32_t f132;
    uint32_t f136;
};
static_assert(sizeof(UCODE_API_VCODEC_QUERY_GV4_FPGA_CONFIGURATION) == 140);

// Matches the first 132 bytes of the QUERY record, which adds two 32-bit values behind the text.
struct UCODE_API_VCODEC_COMMIT_GV4_FPGA_CONFIGURATION
{
    uint32_t f0;
    char f4[128];
};
static_assert(sizeof(UCODE_API_VCODEC_COMMIT_GV4_FPGA_CONFIGURATION) == 132);

// The single leading byte puts the text at offset 1, not 4 as in the FPGA configuration records.
// UCODE_API_VCODEC_QUERY_GV4_SYSTEM_VERSION has the same layout.
struct UCODE_API_VCODEC_QUERY_GV4_IMAGE_TYPE
{
    uint8_t f0;
    char f1[128];
};
static_assert(sizeof(UCODE_API_VCODEC_QUERY_GV4_IMAGE_TYPE) == 129);

struct UCODE_API_VCODEC_QUERY_GV4_SYSTEM_VERSION
{
    uint8_t f0;
    char f1[128];
};
static_assert(sizeof(UCODE_API_VCODEC_QUERY_GV4_SYSTEM_VERSION) == 129);

struct UCODE_API_VCODEC_UPDATE_GV4_SYSTEM
{
    uint32_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_UPDATE_GV4_SYSTEM) == 4);

struct UCODE_API_VCODEC_SETUP_IP
{
    uint8_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_SETUP_IP) == 1);

struct UCODE_API_VCODEC_GET_LAST_COMMAND_STATUS
{
    uint8_t f0[8];
};
static_assert(sizeof(UCODE_API_VCODEC_GET_LAST_COMMAND_STATUS) == 8);

// Two groups with the same pattern of 32, 16, 16 and 32 bits lie at offsets 21 and 33, 12 bytes
// each, and end at 45. A field added to one group must be added to the other to keep them alike.
struct UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM
{
    uint8_t f0;
    uint64_t f1;
    uint32_t f9;
    uint8_t f13;
    uint8_t f14;
    uint8_t f15;
    uint8_t f16;
    uint8_t f17;
    uint8_t f18;
    uint8_t f19;
    uint8_t f20;
    uint32_t f21;
    uint16_t f25;
    uint16_t f27;
    uint32_t f29;
    uint32_t f33;
    uint16_t f37;
    uint16_t f39;
    uint32_t f41;
    uint8_t f45;
    uint8_t f46;
    uint8_t f47;
};
static_assert(sizeof(UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_INPUT_STREAM) == 48);

// From f13 to the end of f31 the field widths follow the same sequence as
// UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUT_STREAM_PARAMS, 22 bytes in all; only f35 comes after
// it.
struct UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM
{
    uint8_t f0;
    uint64_t f1;
    uint32_t f9;
    uint8_t f13;
    uint8_t f14;
    uint16_t f15;
    uint32_t f17;
    uint16_t f21;
    uint16_t f23;
    uint32_t f25;
    uint16_t f29;
    uint32_t f31;
    uint32_t f35;
};
static_assert(sizeof(UCODE_API_VCODEC_CONFIGURE_GV4_VIDEO_IP_OUTPUT_STREAM) == 39);

// The first 48 bytes have the same layout as the video input record, and three more bytes follow.
// A layout change in the common part has to be made in both records.
struct UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM
{
    uint8_t f0;
    uint64_t f1;
    uint32_t f9;
    uint8_t f13;
    uint8_t f14;
    uint8_t f15;
    uint8_t f16;
    uint8_t f17;
    uint8_t f18;
    uint8_t f19;
    uint8_t f20;
    uint32_t f21;
    uint16_t f25;
    uint16_t f27;
    uint32_t f29;
    uint32_t f33;
    uint16_t f37;
    uint16_t f39;
    uint32_t f41;
    uint8_t f45;
    uint8_t f46;
    uint8_t f47;
    uint8_t f48;
    uint8_t f49;
    uint8_t f50;
};
static_assert(sizeof(UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_INPUT_STREAM) == 51);

// Shares its layout with the video output record up to f29. At offset 31 two single bytes come in,
// which pushes the following 32-bit values to 33 and 37.
struct UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM
{
    uint8_t f0;
    uint64_t f1;
    uint32_t f9;
    uint8_t f13;
    uint8_t f14;
    uint16_t f15;
    uint32_t f17;
    uint16_t f21;
    uint16_t f23;
    uint32_t f25;
    uint16_t f29;
    uint8_t f31;
    uint8_t f32;
    uint32_t f33;
    uint32_t f37;
    uint8_t f41;
};
static_assert(sizeof(UCODE_API_VCODEC_CONFIGURE_GV4_AUDIO_IP_OUTPUT_STREAM) == 42);

// Holds four groups of 13 bytes, each with 32, 16, 16, 32 and 8 bits, at offsets 22, 35, 50 and
// 63. They come in pairs: the two single bytes f48 and f49 stand between the second and the third
// group, so the groups cannot be walked with one constant stride.
struct UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM
{
    uint8_t f0;
    uint64_t f1;
    uint32_t f9;
    uint8_t f13;
    uint8_t f14;
    uint8_t f15;
    uint8_t f16;
    uint8_t f17;
    uint8_t f18;
    uint8_t f19;
    uint8_t f20;
    uint8_t f21;
    uint32_t f22;
    uint16_t f26;
    uint16_t f28;
    uint32_t f30;
    uint8_t f34;
    uint32_t f35;
    uint16_t f39;
    uint16_t f41;
    uint32_t f43;
    uint8_t f47;
    uint8_t f48;
    uint8_t f49;
    uint32_t f50;
    uint16_t f54;
    uint16_t f56;
    uint32_t f58;
    uint8_t f62;
    uint32_t f63;
    uint16_t f67;
    uint16_t f69;
    uint32_t f71;
    uint8_t f75;
};
static_assert(sizeof(UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_INPUT_STREAM) == 76);

// Used twice in the metadata output record, where the copies start at offsets 15 and 37.
struct UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUT_STREAM_PARAMS
{
    uint8_t f0;
    uint8_t f1;
    uint16_t f2;
    uint32_t f4;
    uint16_t f8;
    uint16_t f10;
    uint32_t f12;
    uint16_t f16;
    uint32_t f18;
};
static_assert(sizeof(UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUT_STREAM_PARAMS) == 22);

// A common head of 15 bytes and two stream blocks of 22 bytes each, 15 + 44 = 59.
struct UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM
{
    uint8_t f0;
    uint64_t f1;
    uint32_t f9;
    uint8_t f13;
    uint8_t f14;
    UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUT_STREAM_PARAMS f15;
    UCODE_API_VCODEC_GV4_METADATAS_IP_OUTPUT_STREAM_PARAMS f37;
};
static_assert(sizeof(UCODE_API_VCODEC_CONFIGURE_GV4_METADATAS_IP_OUTPUT_STREAM) == 59);

struct UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION
{
    uint8_t f0;
    uint32_t f1;
};
static_assert(sizeof(UCODE_API_VCODEC_RUN_BATCH_CONFIGURATION) == 5);

// The five kinds listed for statusKind line up with READ records below: 0 with the interface
// status, 1 with video, 2 with audio, 3 with metadata inputs and 4 with the DHCP status. The list
// has no kind for the SDI inputs or for the PTP status.
struct UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS
{
    uint32_t moduleIndex;  // number of the codec module addressed
    uint8_t statusKind;  // which status the microcode is to refresh: 0 network interfaces, 1 video IP inputs, 2 audio IP inputs, 3 metadata IP inputs, 4 DHCP leases
};
static_assert(sizeof(UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS) == 5);

struct UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS
{
    uint32_t f0;
};
static_assert(sizeof(UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS) == 4);

// Eight 32-bit values, the 64-bit address at offset 32 and the text at 40, 60 bytes in all. Taken
// alone the fields are naturally aligned, but inside the READ record the block starts at 4, which
// puts the first macAddress at 36.
struct UCODE_API_VCODEC_MODULE_IP_INTERFACE_STATUS
{
    uint32_t crcErrors;  // frames received with a CRC error
    uint32_t overflowErrors;  // overflow errors
    uint32_t genericErrors;  // other errors
    uint32_t packetOkCounter;  // packets received correctly
    uint32_t pauseFrameCounter;  // pause frames
    uint32_t hpsRxOverflowErrors;  // receive overflows on the module's processor side
    uint32_t rxBytesPerSec;  // received bytes per second
    uint32_t txBytesPerSec;  // transmitted bytes per second
    // A MAC address has 48 bits, so the upper 16 bits of this number are not needed for it.
    uint64_t macAddress;  // the interface's MAC address as a number
    // The usual form of six hex pairs with separators takes 17 characters, so 20 bytes also hold a
    // terminating zero.
    char macAddressFormatted[20];  // the MAC address as text
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_IP_INTERFACE_STATUS) == 60);

struct UCODE_API_VCODEC_MODULE_IP_INTERFACES_STATUS
{
    UCODE_API_VCODEC_MODULE_IP_INTERFACE_STATUS f0;
    UCODE_API_VCODEC_MODULE_IP_INTERFACE_STATUS f60;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_IP_INTERFACES_STATUS) == 120);

// The three address fields are plain numbers in host order, like the other fields. Socket
// functions expect network order, so on a little-endian host convert them before passing them on.
struct UCODE_API_VCODEC_MODULE_IP_INTERFACE_DHCP_STATUS
{
    uint32_t leaseChange;
    uint32_t ipAddress;
    uint32_t subnetMask;
    uint32_t defaultGateway;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_IP_INTERFACE_DHCP_STATUS) == 16);

struct UCODE_API_VCODEC_MODULE_IP_INTERFACES_DHCP_STATUS
{
    UCODE_API_VCODEC_MODULE_IP_INTERFACE_DHCP_STATUS f0;
    UCODE_API_VCODEC_MODULE_IP_INTERFACE_DHCP_STATUS f16;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_IP_INTERFACES_DHCP_STATUS) == 32);

// Three single bytes come before the mean delay, which puts it at offset 3 and the delta at 8.
// Usual alignment would make the record 16 bytes instead of 12 and break the stride of the array
// that holds four of them.
struct UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUT_STATUS
{
    uint8_t managementLogicRunCount;  // run counter of the receiver's management logic
    uint8_t managementLogicStatus;  // status of the management logic
    uint8_t receiverStatus;  // receiver status
    uint32_t receiverMeanDelay;  // mean delay of the receiver
    // Eight bits, so it can describe at most eight streams.
    uint8_t receiverInputStreamsValidMask;  // bit mask of the input streams that are valid
    // Signed, so the delay can be given in either direction.
    int32_t receiverInputStreamsDelta;  // delay between the input streams: in microseconds for video, in audio samples for audio
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUT_STATUS) == 12);

struct UCODE_API_VCODEC_MODULE_SDI_INPUT_STATUS
{
    uint32_t crcErrors;
    uint32_t pvidErrors;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_SDI_INPUT_STATUS) == 8);

struct UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUTS_STATUS
{
    UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUT_STATUS f0[4];
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUTS_STATUS) == 48);

// Same layout as the video record, but the delta counts another unit: 48 means one millisecond of
// audio at 48 kHz here and 48 microseconds in the video record. Code that prints or compares
// deltas must know which type it was given.
struct UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUT_STATUS
{
    uint8_t managementLogicRunCount;  // run counter of the receiver's management logic
    uint8_t managementLogicStatus;  // status of the management logic
    uint8_t receiverStatus;  // receiver status
    uint32_t receiverMeanDelay;  // mean delay of the receiver
    uint8_t receiverInputStreamsValidMask;  // bit mask of the input streams that are valid
    int32_t receiverInputStreamsDelta;  // delay between the input streams: in microseconds for video, in audio samples for audio
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUT_STATUS) == 12);

// Sixteen entries of 12 bytes, where the video, metadata and SDI arrays have four entries each;
// loops over the inputs need their own bounds.
struct UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUTS_STATUS
{
    UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUT_STATUS f0[16];
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUTS_STATUS) == 192);

// The per-stream part of a metadata input, kept apart because each input carries it twice. The
// delta lies at offset 1.
struct UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STREAM_STATUS
{
    uint8_t receiverInputStreamsValidMask;
    int32_t receiverInputStreamsDelta;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STREAM_STATUS) == 5);

// One set of management and receiver states covers both stream blocks, at offsets 3 and 8. Unlike
// the video and audio records, it has no mean delay.
struct UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STATUS
{
    uint8_t managementLogicRunCount;
    uint8_t managementLogicStatus;
    uint8_t receiverStatus;
    UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STREAM_STATUS f3;
    UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STREAM_STATUS f8;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STATUS) == 13);

struct UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUTS_STATUS
{
    UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUT_STATUS f0[4];
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUTS_STATUS) == 52);

struct UCODE_API_VCODEC_MODULE_SDI_INPUTS_STATUS
{
    UCODE_API_VCODEC_MODULE_SDI_INPUT_STATUS f0[4];
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_SDI_INPUTS_STATUS) == 32);

// Two 64-bit values come first, so they are aligned here, but they start at offset 4 in
// UCODE_API_VCODEC_READ_GV4_PTP_STATUS.
struct UCODE_API_VCODEC_MODULE_PTP_STATUS
{
    uint64_t clockValue;
    uint64_t grandMasterClockId;
    uint8_t status;
    uint8_t locked;
};
static_assert(sizeof(UCODE_API_VCODEC_MODULE_PTP_STATUS) == 18);

// Like the other READ records that carry a moduleIndex, it puts the index in the first four bytes
// and the status block at offset 4. Here that gives 4 + 2 * 60 = 124 bytes.
struct UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS
{
    uint32_t moduleIndex;
    UCODE_API_VCODEC_MODULE_IP_INTERFACES_STATUS f4;
};
static_assert(sizeof(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS) == 124);

struct UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS
{
    uint32_t moduleIndex;
    UCODE_API_VCODEC_MODULE_IP_INTERFACES_DHCP_STATUS f4;
};
static_assert(sizeof(UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS) == 36);

struct UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS
{
    uint32_t moduleIndex;
    UCODE_API_VCODEC_MODULE_VIDEO_IP_INPUTS_STATUS f4;
};
static_assert(sizeof(UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS) == 52);

// The largest of the READ records: 4 + 16 * 12 = 196 bytes.
struct UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS
{
    uint32_t moduleIndex;
    UCODE_API_VCODEC_MODULE_AUDIO_IP_INPUTS_STATUS f4;
};
static_assert(sizeof(UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS) == 196);

// Input i starts at 4 + 13 * i, so the last of the four starts at 43 and ends at 56.
struct UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS
{
    uint32_t moduleIndex;
    UCODE_API_VCODEC_MODULE_METADATAS_IP_INPUTS_STATUS f4;
};
static_assert(sizeof(UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS) == 56);

struct UCODE_API_VCODEC_READ_GV4_PTP_STATUS
{
    uint32_t moduleIndex;
    UCODE_API_VCODEC_MODULE_PTP_STATUS f4;
};
static_assert(sizeof(UCODE_API_VCODEC_READ_GV4_PTP_STATUS) == 22);

struct UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS
{
    uint32_t moduleIndex;
    UCODE_API_VCODEC_MODULE_SDI_INPUTS_STATUS f4;
};
static_assert(sizeof(UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS) == 36);

// Unlike the other READ records it has no moduleIndex; its first byte is the validity flag. That
// single byte also puts the frame rate at offsets 1 and 5, and the three 64-bit times start at 19,
// 27 and 35.
struct UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS
{
    // Test this before using anything else in the record, the frame rate included.
    uint8_t valid;  // non-zero when the fields below hold metadata; a reader ignores the record when it is 0
    // Keeping the rate as two integers makes fractional rates exact: 30000 over 1001 stands for
    // about 29.97 frames per second. Dividing them as integers would give 29.
    int32_t defaultSystemFrameRateNumerator;  // default system frame rate, first of its two numbers
    int32_t defaultSystemFrameRateDenominator;  // default system frame rate, second number
    uint8_t masterLockingStatus;  // 1 to 4 as defined by the standard; other values are reported as 0
    uint8_t timeAddressFlags;  // time address flags
    // The offsets and the jump are signed, so zones behind the reference and backward jumps can be
    // expressed; the times themselves are unsigned.
    int32_t currentLocalOffset;  // current local offset, seconds
    int32_t jumpSeconds;  // size of the next jump, seconds
    uint64_t timeOfNextJump;  // time of the next jump
    uint64_t timeOfNextJam;  // time of the next jam
    uint64_t timeOfPreviousJam;  // time of the previous jam
    int32_t previousJamLocalOffset;  // local offset at the previous jam, seconds
    uint8_t daylightSaving;  // daylight saving flags
    uint8_t leapSecondJump;  // leap second jump flag
};
static_assert(sizeof(UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS) == 49);

struct UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE
{
    uint32_t f0;
    // Unsigned, so a negative value does not arrive as one: -1 becomes 4294967295 seconds.
    uint32_t waitSeconds;
    uint32_t f8;
};
static_assert(sizeof(UCODE_API_VCODEC_WAIT_GV4_IP_INTERFACES_DHCP_LEASE) == 12);

struct UCODE_API_VCODEC_GET_GV4_LOG_FROM_MEMORY
{
    uint8_t f0;
    uint8_t f1;
};
static_assert(sizeof(UCODE_API_VCODEC_GET_GV4_LOG_FROM_MEMORY) == 2);

#pragma pack(pop)
