#pragma once
// Parameter structures of the gigabit co-processor commands, in memory order,
// one-byte packed. A command image carries them after its two header bytes;
// only the date-and-time command orders its image differently (hours first).
#include "IpV4Settings.h"

#include <cstdint>

enum : unsigned
{
    ZGN_IP_SETTINGS_MAX = 10, // entries of an IP settings list, all always carried
    ZGN_START_WORDS = 20 // words after the start mode
};

#pragma pack(push, 1)

struct ZGN_GET_VERSION_PARAMS
{
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t build;
};

struct ZGN_GET_VERSION2_PARAMS
{
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t build;
    std::uint32_t revision;
};

struct ZGN_SET_GET_IP_SETTINGS_PARAMS
{
    std::uint8_t count;
    IPV4_SETTINGS entries[ZGN_IP_SETTINGS_MAX];
};

struct ZGN_START_PARAMS
{
    std::uint32_t startMode;
    std::uint32_t words[ZGN_START_WORDS];
};

struct ZGN_DOWNLOAD_FTP_PARAMS
{
    std::uint8_t progress;
    std::uint32_t ipAddress;
    char path[128];
};

struct ZGN_DOWNLOAD_PCI_PARAMS
{
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t hbufAddress;
};

struct ZGN_SET_MEDIA_TYPE_PARAMS
{
    std::uint32_t mediaType;
    std::uint32_t teamingMode;
};

struct ZGN_DOWNLOAD_FILE_PARAMS
{
    std::uint32_t offset;
    std::uint32_t size;
    std::uint32_t hbufAddress;
    std::uint32_t totalSize;
    std::uint32_t direction;
    std::uint32_t fileType;
};

struct ZGN_GET_CAPABILITIES
{
    std::uint32_t capabilities;
    std::uint32_t boardType;
    char hardwareDescription[128];
};

struct ZGN_SET_DATE_TIME
{
    std::uint32_t minutes;
    std::uint32_t hours;
    std::uint32_t seconds;
    std::uint32_t day;
    std::uint32_t month;
    std::uint32_t year;
};

struct ZGN_REBOOT
{
    std::uint32_t word;
};

#pragma pack(pop)

static_assert(sizeof(ZGN_GET_VERSION_PARAMS) == 3);
static_assert(sizeof(ZGN_GET_VERSION2_PARAMS) == 16);
static_assert(sizeof(ZGN_SET_GET_IP_SETTINGS_PARAMS) == 121);
static_assert(sizeof(ZGN_START_PARAMS) == 84);
static_assert(sizeof(ZGN_DOWNLOAD_FTP_PARAMS) == 133);
static_assert(sizeof(ZGN_DOWNLOAD_PCI_PARAMS) == 12);
static_assert(sizeof(ZGN_SET_MEDIA_TYPE_PARAMS) == 8);
static_assert(sizeof(ZGN_DOWNLOAD_FILE_PARAMS) == 24);
static_assert(sizeof(ZGN_GET_CAPABILITIES) == 136);
static_assert(sizeof(ZGN_SET_DATE_TIME) == 24);
static_assert(sizeof(ZGN_REBOOT) == 4);
