#pragma once
// The disk storage the main board's microcode manages on servers fitted with
// the storage-array board: a PC-side picture of the disk slots, trays, unit
// records, global records and indexed entries, fed by the change log the
// microcode writes in the shared RAM; the storage version, tray building and
// its simulation, the spare count, and the storage log downloaded to a file.
// Its mailbox exchanges are its own: the whole exchange runs under the global
// interrupt-exclusion lock against a time-stamp-counter deadline.
#include "BrzBase.h"

#include <UcodeApiStorageRecords.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class cBrzDisk : public cBrzBase {
public:
    static constexpr std::size_t ChangeLogOffset = 0x2D24;
    static constexpr std::size_t LogWindowOffset = 0x1C04;
    static constexpr std::size_t AreaSize = 512;
    static constexpr std::uint32_t ChunkSize = 512;
    static constexpr unsigned Slots = 120, Trays = 16, Units = 10, Entries = 1920;
    static constexpr std::size_t SlotSize = 122, TraySize = 44, UnitSize = 54, EntrySize = 13, Global1Size = 16,
                                 Global2Size = 15, VersionSize = 15;
    static constexpr std::size_t SlotStateAt = 65; // signed, -2 for a spare
    static constexpr unsigned VersionTimeoutMs = 5000;
    static constexpr const char* LogPath = "/mnt/APPS/data/log/scsilog.bin";

    cBrzDisk();
    ~cBrzDisk() override;

    // The final mailbox status: 0 done, 0x80 or 0xFF when no answer came in
    // time. After a command given up so, the next waits as long for the
    // mailbox's status to be final before it writes anything, and returns
    // the status left standing, unsent, when it is not.
    unsigned char ExecuteUCodeCommand(unsigned char cmd, unsigned int timeoutMs);
    unsigned char ExecuteUCodeCommand(unsigned char cmd) { return ExecuteUCodeCommand(cmd, 1000); }
    // Reads the version again until an exchange succeeds, for at most 5 s.
    bool ReloadVersionNumber();
    unsigned char BuildTrays(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e,
                             std::uint8_t f);
    void SimulateTrayBuilding(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint8_t e,
                              std::uint8_t* out1, std::uint8_t* out2);
    unsigned GetNbSpares() const;

    std::FILE* StartLogDownload();
    void DownloadLog();
    bool HasChanged();
    int GetAllStorageInfo();

    // The picture, read by the debug screens without a lock.
    const std::uint8_t* Version() const { return m_version; }
    std::uint8_t StorageState() const { return m_version[2]; }
    const std::uint8_t* Slot(unsigned i) const { return m_slots[i]; }
    const std::uint8_t* Tray(unsigned i) const { return m_trays[i]; }
    const std::uint8_t* Unit(unsigned i) const { return m_units[i]; }
    const std::uint8_t* Entry(unsigned i) const { return m_entries[i]; }
    std::uint8_t GlobalFlags() const { return m_globalFlags; }
    const std::uint8_t* Global1() const { return m_global1; }
    const std::uint8_t* Global2() const { return m_global2; }
    std::uint32_t LogDownloadState() const { return m_logState; }
    std::uint32_t LogBytes() const { return m_logBytes; }
    std::uint32_t ChangeBits() const { return m_changes; }

private:
    // The exchange, `write` putting the command's parameters into the
    // mailbox once it holds no earlier post.
    template <typename Write>
    unsigned char Exchange(unsigned char cmd, unsigned int timeoutMs, const Write& write);
    void ReadVersion(unsigned char status);
    void EndDownload();
    void ClearPicture();
    bool Incomplete() const;

    volatile std::uint8_t* m_changeLog = nullptr;
    std::uint32_t m_logState = 0;
    std::uint32_t m_logBytes = 0;
    std::uint32_t m_changes = 0;
    std::uint8_t m_version[VersionSize] = {};
    std::uint8_t m_slots[Slots][SlotSize] = {};
    std::uint8_t m_trays[Trays][TraySize] = {};
    std::uint8_t m_units[Units][UnitSize] = {};
    std::uint8_t m_entries[Entries][EntrySize] = {};
    std::uint8_t m_globalFlags = 0;
    std::uint8_t m_global1[Global1Size] = {};
    std::uint8_t m_global2[Global2Size] = {};
    std::FILE* m_logFile = nullptr;
};
