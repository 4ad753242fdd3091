#pragma once
// The hub's own microcode modules: the global module (system stop and
// shutdown, bitrates, headroom, output phase, record pools, and the hub's
// entry to the module list), the I/O module and the save module.
#include "BrzBase.h"

#include <UcodeApiSharedRamRecords.h>

#include <cstdint>

class cBrzGlb : public cBrzBase {
public:
    static constexpr std::size_t RecordPoolsOffset = 0x1504;
    static constexpr std::size_t RecordPoolsWords = 26;
    static constexpr unsigned BitrateSlots = 13;

    cBrzGlb();
    void ItSendMdlCmd() override {}
    void ItGrabMdlInf() override { RecordPoolsInfosGrab(); }

    bool SystemStop();
    bool ShutDown();
    bool TheoreticalBitratesUpdate();
    bool DefHeadRoom(unsigned char headroom);
    bool SetHDSDPhase(unsigned int phase);

    void TheoreticalBitrateSet(unsigned int total) { m_bitrates[0] = total; }
    unsigned int TheoreticalBitrateSet(unsigned int index, unsigned int rate);
    void TheoreticalBitratesReset();
    unsigned int TheoreticalBitrate(unsigned slot) const { return slot < BitrateSlots ? m_bitrates[slot] : 0; }
    // The live record: the real-time thread refreshes it every field.
    UCODE_API_RECORD_POOLS_INFOS* RecordPoolsInfosGet() { return &m_pools; }
    void RecordPoolsInfosGrab();
    void Config(unsigned char, unsigned char) {}

    void RTGrabInfos() { ItGrabAllInf(); }
    void RTSendCmd() { ItSendAllCmd(); }
    void BgTask() { AllBgTask(); }

private:
    UCODE_API_RECORD_POOLS_INFOS m_pools{};
    std::uint32_t m_bitrates[BitrateSlots] = {};
};

class cBrzIo : public cBrzBase {
public:
    cBrzIo();
    void ItSendMdlCmd() override {}
    bool SetLipSync(short delay);
    bool SynchronizedInput(short input);
};

class cBrzSave : public cBrzBase {
public:
    cBrzSave();
    void ItSendMdlCmd() override {}
    // Always 0: the hub waits for the microcode's own end-of-save report.
    int SaveTbl();
};
