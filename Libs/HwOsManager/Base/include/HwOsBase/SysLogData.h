/*
 * Microcode log area of the shared RAM window: the command mailbox of the log
 * server, the pipe control block and the pipe ring, and the record the
 * microcode writes into the pipe.
 *
 * These structures are laid over the shared RAM as they stand: one-byte
 * packed, fixed-width fields, no host struct padding. Byte order is the
 * owner's: the mailbox words and the pipe positions are in the PC's order
 * (little-endian), the words of a pipe record are big-endian. Readers convert.
 */
#ifndef HWOSBASE_SYSLOGDATA_H
#define HWOSBASE_SYSLOGDATA_H

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

/* One command from the PC's log server to the microcode's log facility.
   The microcode sets `command` to 0xFF when it has taken the command. */
struct SYSLOG_CMD_CONTROL
{
  uint8_t command;
  uint8_t commandParameter;
  uint8_t reserved[2];
  uint32_t value1;
  uint32_t value2;
};

/* Pipe control block: who reads the pipe and where both sides stand. */
struct SYSLOG_CHANNEL_CONTROL
{
  uint32_t reserved0;      /* not used by the PC */
  uint8_t readerAttached;  /* the PC writes 1 when its pipe reader is set up */
  uint8_t pipeActive;      /* written by the microcode; the PC reads only while not 0 */
  uint8_t reserved1[2];
  uint32_t writePosition;  /* 0 to 2019, advanced by the microcode */
  uint32_t readPosition;   /* 0 to 2019, advanced by the PC */
};

enum : uint32_t
{
  SYSLOG_PIPE_SIZE = 2020,
  SYSLOG_PACKET_HEAD_SIZE = 20,
  SYSLOG_PACKET_TEXT_SIZE = 200,
  SYSLOG_DATA_OFFSET = 0x70E4 /* offset of the log area in the shared RAM window */
};

/* One record of the pipe: five big-endian words, then the text (size - 20
   bytes, not terminated). Records follow one another and may wrap. */
struct SYSLOG_PACKET
{
  uint32_t size;      /* of the whole record, 20 to 220 */
  uint32_t channel;
  uint32_t criticity; /* its low byte is used */
  uint32_t fieldStamp;
  uint32_t sequence;
  char text[SYSLOG_PACKET_TEXT_SIZE];
};

/* The whole log area, 2,048 bytes at offset 0x70E4 of the window. */
struct SYSLOG_DATA
{
  SYSLOG_CMD_CONTROL command;
  SYSLOG_CHANNEL_CONTROL channel;
  uint8_t pipe[SYSLOG_PIPE_SIZE];
};

#pragma pack(pop)

static_assert(sizeof(SYSLOG_CMD_CONTROL) == 12);
static_assert(offsetof(SYSLOG_CMD_CONTROL, commandParameter) == 1);
static_assert(offsetof(SYSLOG_CMD_CONTROL, value1) == 4);
static_assert(offsetof(SYSLOG_CMD_CONTROL, value2) == 8);
static_assert(sizeof(SYSLOG_CHANNEL_CONTROL) == 16);
static_assert(offsetof(SYSLOG_CHANNEL_CONTROL, readerAttached) == 4);
static_assert(offsetof(SYSLOG_CHANNEL_CONTROL, pipeActive) == 5);
static_assert(offsetof(SYSLOG_CHANNEL_CONTROL, writePosition) == 8);
static_assert(offsetof(SYSLOG_CHANNEL_CONTROL, readPosition) == 12);
static_assert(sizeof(SYSLOG_PACKET) == 220);
static_assert(offsetof(SYSLOG_PACKET, text) == SYSLOG_PACKET_HEAD_SIZE);
static_assert(sizeof(SYSLOG_DATA) == 2048);
static_assert(offsetof(SYSLOG_DATA, channel) == 12);
static_assert(offsetof(SYSLOG_DATA, pipe) == 28);
/* Absolute places in the window: mailbox 0x70E4, pipe enable 0x70F5,
   positions 0x70F8 and 0x70FC, ring 0x7100. */
static_assert(SYSLOG_DATA_OFFSET + offsetof(SYSLOG_DATA, channel) + offsetof(SYSLOG_CHANNEL_CONTROL, pipeActive) == 0x70F5);
static_assert(SYSLOG_DATA_OFFSET + offsetof(SYSLOG_DATA, channel) + offsetof(SYSLOG_CHANNEL_CONTROL, writePosition) == 0x70F8);
static_assert(SYSLOG_DATA_OFFSET + offsetof(SYSLOG_DATA, pipe) == 0x7100);

#endif
