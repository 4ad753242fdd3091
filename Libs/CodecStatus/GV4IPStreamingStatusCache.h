/*
 * Declares three layers that work together: status classes that hold decoded values, readers that
 * fetch and decode one record, and a cache that keeps one set of status objects for each module.
 * Data flows from a reader's record through Decode into a status object and from there into the
 * cache, where the getters find it. The status classes check their own indexes and the cache
 * checks the module, so readers and requests can stay simple and check nothing. To see fresh
 * values a user sends a refresh request where one exists, later calls the matching read, and then
 * uses the getters.
 */
#pragma once
// The IP status cache of the codec modules that stream over IP: for each of
// eight modules the counters, rates and MAC address of its two SFP
// interfaces, their DHCP state, its video, audio and ancillary-data
// receivers and its PTP clock, read from the copy the main board's
// microcode keeps (codec commands 216 to 221). Refresh requests (command
// 215) ask the microcode to fetch fresh values for a later read.
#include "CodecStatusBlock.h"

#include <cstdint>
#include <optional>
#include <string>

// Forward declarations are enough because the records are used here by reference only. Code that
// builds a record to call Decode must include the header that defines it.
struct UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS;
struct UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS;
struct UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS;
struct UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS;
struct UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS;
struct UCODE_API_VCODEC_READ_GV4_PTP_STATUS;

namespace QRV::WZ::Hardware::GV4IPStreaming::Monitoring {

// Every getter gives 0 (or an empty text) and every setter does nothing for
// an index outside the record.

class IPInterfacesStatus {
public:
    // Sizes the array and bounds the loops. Decode lists the record's two ports by hand, so a
    // change here needs a change there too.
    static constexpr unsigned PortCount = 2;
    // Counts characters without the terminator; the buffers that use it add one byte.
    static constexpr unsigned MacTextLength = 20;

    // The plain counter getters follow resets, while the Raw ones further down give the number
    // last set.
    std::uint32_t getCRCErrors(unsigned port) const;
    std::uint32_t getOverflowErrors(unsigned port) const;
    std::uint32_t getGenericErrors(unsigned port) const;
    std::uint32_t getPacketOKCounter(unsigned port) const;
    std::uint32_t getPauseFrameCounter(unsigned port) const;
    std::uint32_t getHpsRxOverflowErrors(unsigned port) const;
    std::uint32_t getCRCErrorsRaw(unsigned port) const;
    std::uint32_t getOverflowErrorsRaw(unsigned port) const;
    std::uint32_t getGenericErrorsRaw(unsigned port) const;
    std::uint32_t getPacketOKCounterRaw(unsigned port) const;
    std::uint32_t getPauseFrameCounterRaw(unsigned port) const;
    std::uint32_t getHpsRxOverflowErrorsRaw(unsigned port) const;
    std::uint32_t getRxBytesPerSec(unsigned port) const;
    std::uint32_t getTxBytesPerSec(unsigned port) const;
    std::uint64_t getMacAddress(unsigned port) const;
    // Returns a copy, so the text stays valid after the record is changed or destroyed.
    std::string getMacAddressFormatted(unsigned port) const;

    // Counters take a new raw value.
    void setCRCErrors(unsigned port, std::uint32_t raw);
    void setOverflowErrors(unsigned port, std::uint32_t raw);
    void setGenericErrors(unsigned port, std::uint32_t raw);
    void setPacketOKCounter(unsigned port, std::uint32_t raw);
    void setPauseFrameCounter(unsigned port, std::uint32_t raw);
    void setHpsRxOverflowErrors(unsigned port, std::uint32_t raw);
    void setRxBytesPerSec(unsigned port, std::uint32_t value);
    void setTxBytesPerSec(unsigned port, std::uint32_t value);
    void setMacAddress(unsigned port, std::uint64_t value);
    // Up to the first NUL, never more than 20 characters; null clears.
    void setMacAddressFormatted(unsigned port, const char* text);

    // Acts on the counters of one port and leaves its rates and MAC address as they are.
    void resetInterfaceCounters(unsigned port);
    // Counters take the fresh raw values (references kept), the rest is copied.
    void Merge(const IPInterfacesStatus& fresh);

private:
    // The names serve as indexes into the counters array, which is why this is an unscoped enum.
    // CounterCount must stay last: as the entry after six names it has the value 6 and sizes the
    // array. A new counter also needs its setter call in Decode.
    enum Counter { Crc, Overflow, Generic, PacketOk, PauseFrame, HpsRxOverflow, CounterCount };
    struct Port {
        // Each counter keeps its raw value along with what a reset needs, so it has to be updated
        // through Set and not copied from another record.
        CodecStatus::ResettableCounter counters[CounterCount];
        std::uint32_t rxBytesPerSec = 0;
        std::uint32_t txBytesPerSec = 0;
        std::uint64_t macAddress = 0;
        // 21 bytes, zeroed at the start, so the text reads as empty until one is set.
        char macText[MacTextLength + 1] = {};
    };
    struct Values {
        Port ports[PortCount];
    };
    // The public counter methods are thin wrappers around these three, which hold the port check
    // in one place.
    std::uint32_t Current(unsigned port, Counter counter) const;
    std::uint32_t Raw(unsigned port, Counter counter) const;
    void SetCounter(unsigned port, Counter counter, std::uint32_t raw);
    // The values of both ports sit in one block, reached through the arrow operator in getters and
    // setters alike.
    CodecStatus::ValueBlock<Values> m_values;
};

// Plain values without counters, so the cache may replace this record as a whole where it has to
// merge the interface status.
class IPInterfacesDHCPStatus {
public:
    static constexpr unsigned PortCount = 2;

    std::uint32_t getLeaseChange(unsigned port) const;
    std::uint32_t getIPAddress(unsigned port) const;
    std::uint32_t getSubnetMask(unsigned port) const;
    std::uint32_t getDefaultGateway(unsigned port) const;
    void setLeaseChange(unsigned port, std::uint32_t value);
    void setIPAddress(unsigned port, std::uint32_t value);
    void setSubnetMask(unsigned port, std::uint32_t value);
    void setDefaultGateway(unsigned port, std::uint32_t value);

private:
    struct Port {
        // All four start at 0, and a bad port also reads as 0. An address of 0 therefore doesn't
        // show whether a read has taken place.
        std::uint32_t leaseChange = 0, ipAddress = 0, subnetMask = 0, defaultGateway = 0;
    };
    struct Values {
        Port ports[PortCount];
    };
    CodecStatus::ValueBlock<Values> m_values;
};

// The six values of an IP receiver (video and audio records).
template <unsigned Receivers>
class IPReceiversStatus {
public:
    // Makes the template argument available by name, so the decoders can loop over the receivers
    // without repeating the number.
    static constexpr unsigned ReceiverCount = Receivers;

    // Receivers is the first invalid index: with 4 receivers, 0 to 3 reach the array and 4 gives
    // 0.
    std::uint32_t getManagementLogicRunCount(unsigned r) const { return r < Receivers ? m_values->r[r].runCount : 0; }
    std::uint32_t getManagementLogicStatus(unsigned r) const { return r < Receivers ? m_values->r[r].logicStatus : 0; }
    std::uint32_t getReceiverStatus(unsigned r) const { return r < Receivers ? m_values->r[r].receiverStatus : 0; }
    std::uint32_t getReceiverMeanDelay(unsigned r) const { return r < Receivers ? m_values->r[r].meanDelay : 0; }
    std::uint32_t getReceiverInputStreamsValidMask(unsigned r) const { return r < Receivers ? m_values->r[r].validMask : 0; }
    void setManagementLogicRunCount(unsigned r, std::uint32_t v) { if (r < Receivers) m_values->r[r].runCount = v; }
    void setManagementLogicStatus(unsigned r, std::uint32_t v) { if (r < Receivers) m_values->r[r].logicStatus = v; }
    void setReceiverStatus(unsigned r, std::uint32_t v) { if (r < Receivers) m_values->r[r].receiverStatus = v; }
    void setReceiverMeanDelay(unsigned r, std::uint32_t v) { if (r < Receivers) m_values->r[r].meanDelay = v; }
    void setReceiverInputStreamsValidMask(unsigned r, std::uint32_t v) { if (r < Receivers) m_values->r[r].validMask = v; }

protected:
    // Protected because the unit of the delta depends on the kind of receiver. The derived classes
    // publish it under a name that says which unit is meant.
    std::int32_t Delta(unsigned r) const { return r < Receivers ? m_values->r[r].delta : 0; }
    void SetDelta(unsigned r, std::int32_t v)
    {
        // The same range rule as in the public setters; the derived setters rely on it and do no
        // check of their own.
        if (r < Receivers)
            m_values->r[r].delta = v;
    }

private:
    struct Receiver {
        std::uint32_t runCount = 0, logicStatus = 0, receiverStatus = 0, meanDelay = 0, validMask = 0;
        // The one signed value of a receiver, so it can lie on either side of 0.
        std::int32_t delta = 0;
    };
    struct Values {
        Receiver r[Receivers];
    };
    CodecStatus::ValueBlock<Values> m_values;
};

// Four receivers, with the delta published in microseconds.
class VideoIPInputsStatus : public IPReceiversStatus<4> {
public:
    std::int32_t getReceiverInputStreamsDeltaUs(unsigned r) const { return Delta(r); }
    void setReceiverInputStreamsDeltaUs(unsigned r, std::int32_t v) { SetDelta(r, v); }
};

// Sixteen receivers, with the delta published in samples. The stored number is the same kind of
// integer as for video; only the name of the accessor keeps the units apart.
class AudioIPInputsStatus : public IPReceiversStatus<16> {
public:
    std::int32_t getReceiverInputStreamsDeltaSamples(unsigned r) const { return Delta(r); }
    void setReceiverInputStreamsDeltaSamples(unsigned r, std::int32_t v) { SetDelta(r, v); }
};

// Kept apart from the receiver template because mask and delta exist once for each of two streams
// here, and there is no mean delay.
class MetadatasIPInputsStatus {
public:
    static constexpr unsigned ReceiverCount = 4;
    // Bounds the second index of mask and delta. Decode fills the two streams by hand, so a larger
    // number would leave the added ones at 0.
    static constexpr unsigned StreamCount = 2;

    std::uint32_t getManagementLogicRunCount(unsigned r) const;
    std::uint32_t getManagementLogicStatus(unsigned r) const;
    std::uint32_t getReceiverStatus(unsigned r) const;
    std::uint32_t getReceiverInputStreamsValidMask(unsigned r, unsigned stream) const;
    std::int32_t getReceiverInputStreamsDeltaUs(unsigned r, unsigned stream) const;
    void setManagementLogicRunCount(unsigned r, std::uint32_t v);
    void setManagementLogicStatus(unsigned r, std::uint32_t v);
    void setReceiverStatus(unsigned r, std::uint32_t v);
    void setReceiverInputStreamsValidMask(unsigned r, unsigned stream, std::uint32_t v);
    void setReceiverInputStreamsDeltaUs(unsigned r, unsigned stream, std::int32_t v);

private:
    struct Receiver {
        std::uint32_t runCount = 0, logicStatus = 0, receiverStatus = 0;
        // The same stream index must be used for mask and delta, since the two arrays describe the
        // same streams.
        std::uint32_t validMask[StreamCount] = {};
        std::int32_t delta[StreamCount] = {};
    };
    struct Values {
        Receiver r[ReceiverCount];
    };
    CodecStatus::ValueBlock<Values> m_values;
};

// A module has one such record with no port or receiver, so these methods take no index and need
// no range check.
class PTPStatus {
public:
    std::uint64_t getGrandMasterClockID() const { return m_values->grandMaster; }
    std::uint64_t getClockValue() const { return m_values->clock; }
    std::uint8_t getStatus() const { return m_values->status; }
    bool isLocked() const { return m_values->locked; }
    void setGrandMasterClockID(std::uint64_t v) { m_values->grandMaster = v; }
    void setClockValue(std::uint64_t v) { m_values->clock = v; }
    void setStatus(std::uint8_t v) { m_values->status = v; }
    void setLocked(bool v) { m_values->locked = v; }

private:
    struct Values {
        std::uint64_t grandMaster = 0;
        std::uint64_t clock = 0;
        std::uint8_t status = 0;
        // Starts as false, so a module that has not been read counts as not locked.
        bool locked = false;
    };
    CodecStatus::ValueBlock<Values> m_values;
};

// ---- Readers: one codec command each; nothing when the microcode refused
// the command or left it pending past its time.

class IPInterfacesStatusCacheReader {
public:
    // The module number is stored without a check. StatusCache tests the range before it makes a
    // reader, and other users have to do so themselves.
    explicit IPInterfacesStatusCacheReader(std::uint8_t module) : m_module(module) {}
    // Each call sends a new command; the reader keeps no result. An empty optional means that
    // there is nothing to use, not that the values are zero.
    std::optional<IPInterfacesStatus> Read() const;
    // Static and free of any toolbox call, so a record from another source, such as random bytes,
    // can be decoded without the microcode.
    static IPInterfacesStatus Decode(const UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS& record);

private:
    std::uint8_t m_module;
};

class IPInterfacesDHCPStatusCacheReader {
public:
    explicit IPInterfacesDHCPStatusCacheReader(std::uint8_t module) : m_module(module) {}
    std::optional<IPInterfacesDHCPStatus> Read() const;
    static IPInterfacesDHCPStatus Decode(const UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS& record);

private:
    std::uint8_t m_module;
};

class VideoIPInputsStatusCacheReader {
public:
    explicit VideoIPInputsStatusCacheReader(std::uint8_t module) : m_module(module) {}
    std::optional<VideoIPInputsStatus> Read() const;
    static VideoIPInputsStatus Decode(const UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS& record);

private:
    std::uint8_t m_module;
};

// Video and audio readers differ in the record and the command they use, and share the decoding of
// the common receiver values.
class AudioIPInputsStatusCacheReader {
public:
    explicit AudioIPInputsStatusCacheReader(std::uint8_t module) : m_module(module) {}
    std::optional<AudioIPInputsStatus> Read() const;
    static AudioIPInputsStatus Decode(const UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS& record);

private:
    std::uint8_t m_module;
};

class MetadatasIPInputsStatusCacheReader {
public:
    explicit MetadatasIPInputsStatusCacheReader(std::uint8_t module) : m_module(module) {}
    std::optional<MetadatasIPInputsStatus> Read() const;
    static MetadatasIPInputsStatus Decode(const UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS& record);

private:
    std::uint8_t m_module;
};

// The PTP record is reached through a reader like the others, but there is no refresh kind for it.
class PTPStatusCacheReader {
public:
    explicit PTPStatusCacheReader(std::uint8_t module) : m_module(module) {}
    std::optional<PTPStatus> Read() const;
    static PTPStatus Decode(const UCODE_API_VCODEC_READ_GV4_PTP_STATUS& record);

private:
    std::uint8_t m_module;
};

// ---- Refresh requests: the microcode fetches the module's values of one
// kind for a later read. The answer is not examined: a lost request is
// followed by the next cycle's.

enum RefreshKind : std::uint8_t {
    // These numbers go to the microcode in the request, so existing ones must not be renumbered or
    // reordered. DHCP is 4 here although the cache reads it second; the numbers do not follow the
    // order of the reads.
    RefreshInterfaces = 0,
    RefreshVideoReceivers = 1,
    RefreshAudioReceivers = 2,
    RefreshMetadatasReceivers = 3,
    RefreshDHCP = 4,
};

// The kind is part of the type and the module is the only runtime value, so a request cannot be
// made with a kind outside the enum by mistake. The aliases below give each kind its own name.
template <RefreshKind Kind>
class IPStatusCacheRefreshRequest {
public:
    explicit IPStatusCacheRefreshRequest(std::uint8_t module) : m_module(module) {}
    // Defined in the source file, which also creates the code for each kind listed there.
    void Send() const;

private:
    std::uint8_t m_module;
};

using IPInterfacesStatusCacheRefreshRequest = IPStatusCacheRefreshRequest<RefreshInterfaces>;
using VideoIPInputsStatusCacheRefreshRequest = IPStatusCacheRefreshRequest<RefreshVideoReceivers>;
using AudioIPInputsStatusCacheRefreshRequest = IPStatusCacheRefreshRequest<RefreshAudioReceivers>;
using MetadatasIPInputsStatusCacheRefreshRequest = IPStatusCacheRefreshRequest<RefreshMetadatasReceivers>;
using IPInterfacesDHCPStatusCacheRefreshRequest = IPStatusCacheRefreshRequest<RefreshDHCP>;

class StatusCache {
public:
    // Allocates the records of all modules at once, so no read needs to allocate a module's entry
    // later.
    StatusCache();
    ~StatusCache();
    // The object owns its array through a raw pointer. A copy would share that pointer, and both
    // destructors would then delete the same memory.
    StatusCache(const StatusCache&) = delete;
    StatusCache& operator=(const StatusCache&) = delete;

    // Refresh requests and reads of one module; a module above 7 sends
    // nothing, and a read that fails keeps the record the cache had.
    void RequestSFPInterfaceInfosUpdate(std::uint8_t module);
    void RequestSFPInterfaceDHCPInfosUpdate(std::uint8_t module);
    void RequestVideoReceiverInfosUpdate(std::uint8_t module);
    void RequestAudioReceiverInfosUpdate(std::uint8_t module);
    void RequestMetadatasReceiverInfosUpdate(std::uint8_t module);
    // Blocks until the command has been answered or has failed, and returns nothing. A caller sees
    // no sign of a failure except that the values stay as they were.
    void ReadSFPInterfaceInfos(std::uint8_t module);
    void ReadSFPInterfaceDHCPInfos(std::uint8_t module);
    void ReadVideoReceiverInfos(std::uint8_t module);
    void ReadAudioReceiverInfos(std::uint8_t module);
    void ReadMetadatasReceiverInfos(std::uint8_t module);
    // Has no matching request above, so it can be called without one.
    void ReadPTPInfos(std::uint8_t module);
    // The six reads of modules 0 to 7; no refresh request.
    void ReadInfos();

    // Concerns the cached counters of one port: the plain getters are affected, and the rates, the
    // MAC address and the DHCP values are not.
    void SFPInterfaceResetCounters(unsigned module, unsigned port);
    void SFPInterfaceResetAllCounters();

    // The getters take the module first and send no command. A 0 may be a real value, a module not
    // read yet or an index out of range, so callers who must tell these apart have to check the
    // index themselves.
    std::uint32_t SFPInterfaceCRCErrors(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfacePacketOkCounter(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfacePauseFrameCounter(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceOverflowErrors(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceHpsRxOverflowErrors(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceCRCErrorsRaw(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfacePacketOkCounterRaw(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfacePauseFrameCounterRaw(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceOverflowErrorsRaw(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceHpsRxOverflowErrorsRaw(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceRxBytesPerSec(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceTxBytesPerSec(unsigned module, unsigned port) const;
    std::uint64_t SFPInterfaceMacAddress(unsigned module, unsigned port) const;
    std::string SFPInterfaceMacAddressFormatted(unsigned module, unsigned port) const;

    std::uint32_t SFPInterfaceDHCPLeaseChange(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceDHCPIPAddress(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceDHCPSubnetMask(unsigned module, unsigned port) const;
    std::uint32_t SFPInterfaceDHCPDefaultGateway(unsigned module, unsigned port) const;

    std::uint32_t VideoReceiverManagementLogicRunCount(unsigned module, unsigned receiver) const;
    std::uint32_t VideoReceiverManagementLogicStatus(unsigned module, unsigned receiver) const;
    std::uint32_t VideoReceiverStatus(unsigned module, unsigned receiver) const;
    std::uint32_t VideoReceiverMeanDelay(unsigned module, unsigned receiver) const;
    std::uint32_t VideoReceiverInputStreamsValidMask(unsigned module, unsigned receiver) const;
    // Video gives microseconds and audio, further down, gives samples, so the two results need
    // converting before they can be compared.
    std::int32_t VideoReceiverInputStreamsDeltaUs(unsigned module, unsigned receiver) const;

    std::uint32_t AudioReceiverManagementLogicRunCount(unsigned module, unsigned receiver) const;
    std::uint32_t AudioReceiverManagementLogicStatus(unsigned module, unsigned receiver) const;
    std::uint32_t AudioReceiverStatus(unsigned module, unsigned receiver) const;
    std::uint32_t AudioReceiverMeanDelay(unsigned module, unsigned receiver) const;
    std::uint32_t AudioReceiverInputStreamsValidMask(unsigned module, unsigned receiver) const;
    std::int32_t AudioReceiverInputStreamsDeltaSamples(unsigned module, unsigned receiver) const;

    std::uint32_t MetadatasReceiverManagementLogicRunCount(unsigned module, unsigned receiver) const;
    std::uint32_t MetadatasReceiverManagementLogicStatus(unsigned module, unsigned receiver) const;
    std::uint32_t MetadatasReceiverStatus(unsigned module, unsigned receiver) const;
    // The stream is 0 or 1, and it selects the mask and the delta of the same stream when both
    // getters are given the same number.
    std::uint32_t MetadatasReceiverInputStreamsValidMask(unsigned module, unsigned receiver, unsigned stream) const;
    std::int32_t MetadatasReceiverInputStreamsDeltaUs(unsigned module, unsigned receiver, unsigned stream) const;

    std::uint64_t PTPGrandMasterClockID(unsigned module) const;
    std::uint64_t PTPClockValue(unsigned module) const;
    // Within this class the method hides the status class of the same name, which is why the
    // record below is declared with its namespace.
    std::uint8_t PTPStatus(unsigned module) const;
    bool PTPLocked(unsigned module) const;

private:
    // One entry per module. The records are filled by separate commands, so they may come from
    // different moments, and one may still be empty when another is filled.
    struct ModuleRecords {
        // The one record with state of its own besides the microcode's values, namely the counter
        // references. It must be merged and not assigned.
        IPInterfacesStatus interfaces;
        IPInterfacesDHCPStatus dhcp;
        VideoIPInputsStatus video;
        AudioIPInputsStatus audio;
        MetadatasIPInputsStatus metadatas;
        Monitoring::PTPStatus ptp;
    };
    // The module's records; a module out of range reads as a fresh, empty one.
    const ModuleRecords& At(unsigned module) const;
    // Points to ModuleCount entries made in the constructor. Methods that index it directly must
    // check the module first; the getters go through At.
    ModuleRecords* m_modules;
    // Has to be a member because At returns a reference that must outlive the call. No method may
    // write to it, or modules out of range would begin to show values.
    ModuleRecords m_empty;
};

} // namespace QRV::WZ::Hardware::GV4IPStreaming::Monitoring
