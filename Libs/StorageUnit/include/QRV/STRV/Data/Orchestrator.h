#pragma once
// The storage unit's records of its own state: traffic statistics, cache and
// host figures, SFP counters, enclosure expanders (the orchestrator record),
// and its log channels.
#include <QRV/STRV/Data/Collection.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QRV::STRV::Data {

namespace BrzImpl {

// One traffic class of a data channel.
class ChannelStats : public Helpers::ISerializableWithParams<ChannelStats> {
public:
    std::uint32_t Bandwidth = 0; // bytes per second
    std::uint32_t NbInQueue = 0;
    std::uint8_t UsageRatio = 0; // percent

    void Clear() override { *this = ChannelStats(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

class Stats : public Helpers::ISerializableWithParams<Stats> {
public:
    ChannelStats Read;
    ChannelStats Write;
    ChannelStats Rebuild;

    // Bandwidth and queue summed over the three classes (32-bit), the usage
    // ratios summed modulo 256.
    ChannelStats GetTotal() const;

    void Clear() override { *this = Stats(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

// The statistics of one data channel.
class Brz : public Helpers::ISerializableWithParams<Brz> {
public:
    BrzImpl::Stats Stats;

    void Clear() override { Stats.Clear(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

} // namespace BrzImpl

namespace ZUQ {

// The counters of one SFP port of the storage board.
class XGbe : public Helpers::ISerializableWithParams<XGbe> {
public:
    std::uint32_t CrcError = 0;
    std::uint32_t OverflowError = 0;
    std::uint32_t GenError = 0;
    std::uint32_t PacketCounter = 0;
    std::uint32_t PauseCoutner = 0; // pause frames; the unit spells the key so
    std::uint32_t LinkStatus = 0;

    void Clear() override { *this = XGbe(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

class Zuq : public Helpers::ISerializableWithParams<Zuq> {
public:
    std::vector<XGbe> SFPs;            // in port order
    std::int32_t FpgaTemperature = -1; // thousandths of a degree Celsius; -1 when not known

    void Clear() override
    {
        SFPs.clear();
        FpgaTemperature = -1;
    }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

} // namespace ZUQ

namespace Expander {

// One SAS expander of the drive enclosure.
class ExpanderInfo : public Helpers::ISerializableWithParams<ExpanderInfo> {
public:
    std::uint32_t Id = 0xFFFFFFFFu;
    std::vector<bool> Fans; // one state flag per fan
    std::vector<bool> Psus; // one state flag per power supply
    std::string Vendor;
    std::string Model;
    std::string Revision;

    void Clear() override { *this = ExpanderInfo(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

} // namespace Expander

namespace OrchestratorImpl {

class CacheInfo : public Helpers::ISerializableWithParams<CacheInfo> {
public:
    std::uint32_t Free = 0;
    std::uint32_t Used = 0;
    std::uint32_t TotalItems = 0;
    std::uint64_t BaseAddress = 0;
    std::uint32_t AllocationUnit = 0;
    std::uint64_t Size = 0;

    void Clear() override { *this = CacheInfo(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

class SystemInfo : public Helpers::ISerializableWithParams<SystemInfo> {
public:
    std::uint64_t UsedMemory = 0;  // bytes
    std::uint64_t TotalMemory = 0; // bytes
    std::uint8_t GlobalCpuUsage = 0;
    std::uint8_t ProcessCpuUsage = 0;
    std::uint32_t UpTime = 0; // seconds

    void Clear() override { *this = SystemInfo(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

// The whole state record of the storage controller.
class Orchestrator : public Helpers::ISerializableWithParams<Orchestrator> {
public:
    Orchestrator() { Clear(); }

    BrzImpl::Brz Brz;      // host side: the channel to the video I/O board
    BrzImpl::Brz DiskInfo; // drive side
    OrchestratorImpl::CacheInfo CacheInfo;
    OrchestratorImpl::SystemInfo SystemInfo;
    ZUQ::Zuq Zuq;
    bool OperationEnabled = false;
    bool WaitAllDisks = false;
    std::uint32_t NbInQueue = 0;
    std::uint32_t NbNotifInQueue = 0;
    std::uint32_t Timeout = 0;        // milliseconds, in force
    std::uint32_t DefaultTimeout = 0; // milliseconds
    std::vector<Expander::ExpanderInfo> Expanders;

    void Clear() override;
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

} // namespace OrchestratorImpl

// One log channel of the storage unit. Levels 0 trace, 1 debug, 2 info, 3 warn,
// 4 err, 5 critical, 6 off; any other value is kept as it is.
class LogChannel : public Helpers::ISerializableWithParams<LogChannel> {
public:
    LogChannel() = default;
    LogChannel(std::string name, std::uint32_t level) : Name(std::move(name)), Level(level) {}

    std::string Name;
    std::uint32_t Level = 0;

    // "trace" ... "off", and "???????" for a level outside 0..6.
    static const char* LevelName(std::uint32_t level);

    void Clear() override { *this = LogChannel(); }
    void DoSerialize(Helpers::KLVSerializer& klv) const;
    bool DoDeserialize(const Helpers::KLVSerializer& klv);
};

} // namespace QRV::STRV::Data
