/*
 * Reads the per-module IP status records from the microcode, decodes them and keeps the latest
 * values for the getters. A StatusCache read checks the module number, builds a reader that sends
 * one toolbox command, and on success gets a decoded status object back. Interface status is
 * merged into the cached record so that counter references survive, while the other kinds replace
 * their cached record whole. The getters go through At and then a bounds-checked status getter, so
 * they send no command and show what the last successful read left. Refresh requests are separate:
 * they change nothing in the cache, and their effect is seen only through a later read.
 */
#include "GV4IPStreamingStatusCache.h"

#include <HwOsBase/BrzToolBox.h>
#include <UcodeApiCodecRecords.h>

#include <cstring>

namespace QRV::WZ::Hardware::GV4IPStreaming::Monitoring {

namespace {

// One read command of the codec zone for the module: the record when the
// microcode answered 0, nothing otherwise.
template <class Record>
bool ReadRecord(std::uint8_t module, Record& record, int (CBrzToolBox::*read)(Record*))
{
    // The toolbox is made anew for this one command, so nothing is carried from one read to the
    // next here. The command itself arrives as a pointer to a toolbox method, which lets the six
    // readers share this function.
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    // The record is cleared before the module number goes in. The other order would wipe the
    // number, and the command would no longer ask for the caller's module.
    record = Record{};
    record.moduleIndex = module;
    // An answer other than 0 makes this false, and the caller must then leave the record alone,
    // since it may hold no valid values.
    return (toolbox.*read)(&record) == 0;
}

} // namespace

// ------------------------------------------------------------ interfaces

std::uint32_t IPInterfacesStatus::Current(unsigned port, Counter counter) const
{
    // The port is tested before the array is touched, so port 2 gives 0 and not a read past the
    // two entries. The counter is not tested: the enum is private and the callers here pass named
    // counters, never CounterCount.
    return port < PortCount ? m_values->ports[port].counters[counter].current : 0;
}

// Gives the count as it was last set. Merge takes this same field from a fresh record, so raw must
// stay the microcode's own number and not one adjusted by a reset.
std::uint32_t IPInterfacesStatus::Raw(unsigned port, Counter counter) const
{
    // A port outside the record gives 0, which a caller can't tell from a counter that really
    // stands at 0.
    return port < PortCount ? m_values->ports[port].counters[counter].raw : 0;
}

// The six counter setters meet here. The value goes through Set and is not written to the raw
// field directly, so the counter itself keeps raw and current in step.
void IPInterfacesStatus::SetCounter(unsigned port, Counter counter, std::uint32_t raw)
{
    // Without this test a bad port would write outside the ports array; with it the value is
    // dropped and the caller is not told.
    if (port < PortCount)
        m_values->ports[port].counters[counter].Set(raw);
}

// The getters up to the raw ones each fix one counter name and leave the range check to Current. A
// counter paired with the wrong getter would still compile, so check the name on both sides when
// adding one.
std::uint32_t IPInterfacesStatus::getCRCErrors(unsigned port) const { return Current(port, Crc); }
std::uint32_t IPInterfacesStatus::getOverflowErrors(unsigned port) const { return Current(port, Overflow); }
std::uint32_t IPInterfacesStatus::getGenericErrors(unsigned port) const { return Current(port, Generic); }
std::uint32_t IPInterfacesStatus::getPacketOKCounter(unsigned port) const { return Current(port, PacketOk); }
std::uint32_t IPInterfacesStatus::getPauseFrameCounter(unsigned port) const { return Current(port, PauseFrame); }
std::uint32_t IPInterfacesStatus::getHpsRxOverflowErrors(unsigned port) const { return Current(port, HpsRxOverflow); }
// The raw variants take the same counter names through Raw, so a reset counter can still be
// compared with the number the microcode gave.
std::uint32_t IPInterfacesStatus::getCRCErrorsRaw(unsigned port) const { return Raw(port, Crc); }
std::uint32_t IPInterfacesStatus::getOverflowErrorsRaw(unsigned port) const { return Raw(port, Overflow); }
std::uint32_t IPInterfacesStatus::getGenericErrorsRaw(unsigned port) const { return Raw(port, Generic); }
std::uint32_t IPInterfacesStatus::getPacketOKCounterRaw(unsigned port) const { return Raw(port, PacketOk); }
std::uint32_t IPInterfacesStatus::getPauseFrameCounterRaw(unsigned port) const { return Raw(port, PauseFrame); }
std::uint32_t IPInterfacesStatus::getHpsRxOverflowErrorsRaw(unsigned port) const { return Raw(port, HpsRxOverflow); }

// Rates are plain values with no reference: a counter reset leaves them alone and Merge simply
// overwrites them.
std::uint32_t IPInterfacesStatus::getRxBytesPerSec(unsigned port) const
{
    return port < PortCount ? m_values->ports[port].rxBytesPerSec : 0;
}

std::uint32_t IPInterfacesStatus::getTxBytesPerSec(unsigned port) const
{
    return port < PortCount ? m_values->ports[port].txBytesPerSec : 0;
}

// The number and the text of the MAC address are stored separately. Neither is derived from the
// other, so a caller that sets one must set the other too if they are to agree.
std::uint64_t IPInterfacesStatus::getMacAddress(unsigned port) const
{
    return port < PortCount ? m_values->ports[port].macAddress : 0;
}

std::string IPInterfacesStatus::getMacAddressFormatted(unsigned port) const
{
    // The string is built up to the first NUL, which setMacAddressFormatted guarantees within the
    // 21 bytes. The caller gets its own copy, which a later Merge does not change.
    return port < PortCount ? std::string(m_values->ports[port].macText) : std::string();
}

// These setters take the raw count from the microcode, not a difference since the last read.
// Decode calls them on a new status object, and Merge then carries the raw values to the cached
// one.
void IPInterfacesStatus::setCRCErrors(unsigned port, std::uint32_t raw) { SetCounter(port, Crc, raw); }
void IPInterfacesStatus::setOverflowErrors(unsigned port, std::uint32_t raw) { SetCounter(port, Overflow, raw); }
void IPInterfacesStatus::setGenericErrors(unsigned port, std::uint32_t raw) { SetCounter(port, Generic, raw); }
void IPInterfacesStatus::setPacketOKCounter(unsigned port, std::uint32_t raw) { SetCounter(port, PacketOk, raw); }
void IPInterfacesStatus::setPauseFrameCounter(unsigned port, std::uint32_t raw) { SetCounter(port, PauseFrame, raw); }
void IPInterfacesStatus::setHpsRxOverflowErrors(unsigned port, std::uint32_t raw)
{
    SetCounter(port, HpsRxOverflow, raw);
}

void IPInterfacesStatus::setRxBytesPerSec(unsigned port, std::uint32_t value)
{
    if (port < PortCount)
        m_values->ports[port].rxBytesPerSec = value;
}

void IPInterfacesStatus::setTxBytesPerSec(unsigned port, std::uint32_t value)
{
    if (port < PortCount)
        m_values->ports[port].txBytesPerSec = value;
}

void IPInterfacesStatus::setMacAddress(unsigned port, std::uint64_t value)
{
    if (port < PortCount)
        m_values->ports[port].macAddress = value;
}

// Copies the text into a fixed buffer and closes it. A text of 17 characters such as
// 00:11:22:33:44:55 gives n = 17 and a NUL at index 17; one of 30 characters is cut to n = 20 with
// the NUL at index 20, the last byte.
void IPInterfacesStatus::setMacAddressFormatted(unsigned port, const char* text)
{
    if (port >= PortCount)
        return;
    char* out = m_values->ports[port].macText;
    // strnlen stops after 20 characters, so a text with no NUL in reach is not read further. Since
    // n is at most 20, the terminator still fits in the buffer of 21.
    const std::size_t n = text == nullptr ? 0 : strnlen(text, MacTextLength);
    // memcpy needs a valid source pointer even for zero bytes, so a null text is swapped for a
    // literal while n is 0.
    std::memcpy(out, text == nullptr ? "" : text, n);
    // Bytes behind the terminator may still hold part of an older, longer text. That does no harm
    // to the getter, which stops at the NUL, but the buffer should not be compared byte by byte.
    out[n] = '\0';
}

// Resets the six counters of one port. Rates and MAC address stay, because they describe the
// present state and do not accumulate.
void IPInterfacesStatus::resetInterfaceCounters(unsigned port)
{
    if (port >= PortCount)
        return;
    for (auto& counter : m_values->ports[port].counters)
        counter.Reset();
}

// Brings this record up to date from a newly decoded one without losing the counter references
// held here. The fresh record is only read.
void IPInterfacesStatus::Merge(const IPInterfacesStatus& fresh)
{
    for (unsigned p = 0; p < PortCount; ++p) {
        Port& mine = m_values->ports[p];
        const Port& theirs = fresh.m_values->ports[p];
        // Set receives just the raw number. Assigning the whole counter would bring in the fresh
        // object's reference as well and so undo an earlier reset. The loop runs to CounterCount,
        // so a counter added to the enum before that entry is merged without a change here.
        for (unsigned c = 0; c < CounterCount; ++c)
            mine.counters[c].Set(theirs.counters[c].raw);
        mine.rxBytesPerSec = theirs.rxBytesPerSec;
        mine.txBytesPerSec = theirs.txBytesPerSec;
        mine.macAddress = theirs.macAddress;
        // The full 21 bytes are copied, terminator included, so the copied text is closed just as
        // the source is.
        std::memcpy(mine.macText, theirs.macText, sizeof mine.macText);
    }
}

// ------------------------------------------------------------ DHCP

#define QRV_DHCP_FIELD(Getter, Setter, field)                                                                        \
    std::uint32_t IPInterfacesDHCPStatus::Getter(unsigned port) const                                                \
    {                                                                                                                \
        return port < PortCount ? m_values->ports[port].field : 0;                                                   \
    }                                                                                                                \
    void IPInterfacesDHCPStatus::Setter(unsigned port, std::uint32_t value)                                          \
    {                                                                                                                \
        if (port < PortCount)                                                                                        \
            m_values->ports[port].field = value;                                                                     \
    }
// Each line defines a getter and a setter with the same port check, for names that the class must
// declare. The values pass as 32-bit words with no change of byte order, so addresses keep the
// form in which the microcode's record holds them.
QRV_DHCP_FIELD(getLeaseChange, setLeaseChange, leaseChange)
QRV_DHCP_FIELD(getIPAddress, setIPAddress, ipAddress)
QRV_DHCP_FIELD(getSubnetMask, setSubnetMask, subnetMask)
QRV_DHCP_FIELD(getDefaultGateway, setDefaultGateway, defaultGateway)
#undef QRV_DHCP_FIELD

// ------------------------------------------------------------ ancillary data

std::uint32_t MetadatasIPInputsStatus::getManagementLogicRunCount(unsigned r) const
{
    return r < ReceiverCount ? m_values->r[r].runCount : 0;
}

std::uint32_t MetadatasIPInputsStatus::getManagementLogicStatus(unsigned r) const
{
    return r < ReceiverCount ? m_values->r[r].logicStatus : 0;
}

std::uint32_t MetadatasIPInputsStatus::getReceiverStatus(unsigned r) const
{
    return r < ReceiverCount ? m_values->r[r].receiverStatus : 0;
}

std::uint32_t MetadatasIPInputsStatus::getReceiverInputStreamsValidMask(unsigned r, unsigned stream) const
{
    // Both indexes must be in range, as the && is evaluated before the choice. Receiver 3 with
    // stream 1 is the last valid pair; receiver 4 or stream 2 gives 0 without touching the arrays.
    return r < ReceiverCount && stream < StreamCount ? m_values->r[r].validMask[stream] : 0;
}

std::int32_t MetadatasIPInputsStatus::getReceiverInputStreamsDeltaUs(unsigned r, unsigned stream) const
{
    // The delta is signed, so 0 is an ordinary value in the middle of its range as well as the
    // answer for a bad index.
    return r < ReceiverCount && stream < StreamCount ? m_values->r[r].delta[stream] : 0;
}

void MetadatasIPInputsStatus::setManagementLogicRunCount(unsigned r, std::uint32_t v)
{
    if (r < ReceiverCount)
        m_values->r[r].runCount = v;
}

void MetadatasIPInputsStatus::setManagementLogicStatus(unsigned r, std::uint32_t v)
{
    if (r < ReceiverCount)
        m_values->r[r].logicStatus = v;
}

void MetadatasIPInputsStatus::setReceiverStatus(unsigned r, std::uint32_t v)
{
    if (r < ReceiverCount)
        m_values->r[r].receiverStatus = v;
}

void MetadatasIPInputsStatus::setReceiverInputStreamsValidMask(unsigned r, unsigned stream, std::uint32_t v)
{
    // A wrong stream is refused just like a wrong receiver. Without the second test, stream 2
    // would write past the two masks into the neighbouring data.
    if (r < ReceiverCount && stream < StreamCount)
        m_values->r[r].validMask[stream] = v;
}

void MetadatasIPInputsStatus::setReceiverInputStreamsDeltaUs(unsigned r, unsigned stream, std::int32_t v)
{
    if (r < ReceiverCount && stream < StreamCount)
        m_values->r[r].delta[stream] = v;
}

// ------------------------------------------------------------ readers

IPInterfacesStatus IPInterfacesStatusCacheReader::Decode(const UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS& record)
{
    IPInterfacesStatus status;
    // The record holds its two ports as separate members and not as an array, so this table makes
    // them loopable. Its order fixes the numbering: f0 is port 0 and f60 is port 1. It must have
    // PortCount entries, or the loop would run past its end.
    const UCODE_API_VCODEC_MODULE_IP_INTERFACE_STATUS* ports[] = {&record.f4.f0, &record.f4.f60};
    for (unsigned p = 0; p < IPInterfacesStatus::PortCount; ++p) {
        const auto& in = *ports[p];
        // These counts go into a brand-new status object. Its own counter references don't matter
        // to the cache, since Merge takes the raw values alone.
        status.setCRCErrors(p, in.crcErrors);
        status.setOverflowErrors(p, in.overflowErrors);
        status.setGenericErrors(p, in.genericErrors);
        status.setPacketOKCounter(p, in.packetOkCounter);
        status.setPauseFrameCounter(p, in.pauseFrameCounter);
        status.setHpsRxOverflowErrors(p, in.hpsRxOverflowErrors);
        status.setRxBytesPerSec(p, in.rxBytesPerSec);
        status.setTxBytesPerSec(p, in.txBytesPerSec);
        status.setMacAddress(p, in.macAddress);
        // The text field need not end with a NUL: copied into one that does.
        char text[IPInterfacesStatus::MacTextLength + 1] = {};
        // Takes all 20 bytes, also those behind an early NUL. The setter then cuts the text at the
        // first NUL, and the zero left in the last byte of the local buffer closes a field that is
        // full.
        std::memcpy(text, in.macAddressFormatted, IPInterfacesStatus::MacTextLength);
        status.setMacAddressFormatted(p, text);
    }
    return status;
}

std::optional<IPInterfacesStatus> IPInterfacesStatusCacheReader::Read() const
{
    // Declared without values because ReadRecord clears it before use. It is decoded only after
    // that call has succeeded.
    UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS record;
    // The method pointer must belong to the same record type, which the compiler checks through
    // the template parameter. A failure becomes an empty optional, so the caller can tell it from
    // a record of zeros.
    if (!ReadRecord(m_module, record, &CBrzToolBox::ReadGV4IPInterfacesStatus))
        return std::nullopt;
    return Decode(record);
}

IPInterfacesDHCPStatus IPInterfacesDHCPStatusCacheReader::Decode(
    const UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS& record)
{
    IPInterfacesDHCPStatus status;
    // As with the interface status, the table turns two named members into ports 0 and 1, and its
    // length must match PortCount.
    const UCODE_API_VCODEC_MODULE_IP_INTERFACE_DHCP_STATUS* ports[] = {&record.f4.f0, &record.f4.f16};
    for (unsigned p = 0; p < IPInterfacesDHCPStatus::PortCount; ++p) {
        status.setLeaseChange(p, ports[p]->leaseChange);
        status.setIPAddress(p, ports[p]->ipAddress);
        status.setSubnetMask(p, ports[p]->subnetMask);
        status.setDefaultGateway(p, ports[p]->defaultGateway);
    }
    return status;
}

std::optional<IPInterfacesDHCPStatus> IPInterfacesDHCPStatusCacheReader::Read() const
{
    // Follows the same path as the interface read: clear, ask, then decode if the answer was 0.
    UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS record;
    if (!ReadRecord(m_module, record, &CBrzToolBox::ReadGV4IPInterfacesDHCPStatus))
        return std::nullopt;
    return Decode(record);
}

namespace {

// Copies the five values that video and audio receivers share, relying on both record blocks using
// the same field names. The delta is left to the callers because its setter has a different name
// for each kind. The caller must pass a count no larger than the record's array.
template <class Status, class Block>
void DecodeReceivers(Status& status, const Block* receivers, unsigned count)
{
    for (unsigned r = 0; r < count; ++r) {
        status.setManagementLogicRunCount(r, receivers[r].managementLogicRunCount);
        status.setManagementLogicStatus(r, receivers[r].managementLogicStatus);
        status.setReceiverStatus(r, receivers[r].receiverStatus);
        status.setReceiverMeanDelay(r, receivers[r].receiverMeanDelay);
        status.setReceiverInputStreamsValidMask(r, receivers[r].receiverInputStreamsValidMask);
    }
}

} // namespace

VideoIPInputsStatus VideoIPInputsStatusCacheReader::Decode(const UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS& record)
{
    VideoIPInputsStatus status;
    // The array decays to a pointer here, so its length is lost and ReceiverCount has to match the
    // number of receivers in the record.
    DecodeReceivers(status, record.f4.f0, VideoIPInputsStatus::ReceiverCount);
    // Adds the sixth value, which the shared function does not copy. Without this loop the video
    // deltas would stay 0.
    for (unsigned r = 0; r < VideoIPInputsStatus::ReceiverCount; ++r)
        status.setReceiverInputStreamsDeltaUs(r, record.f4.f0[r].receiverInputStreamsDelta);
    return status;
}

std::optional<VideoIPInputsStatus> VideoIPInputsStatusCacheReader::Read() const
{
    UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS record;
    if (!ReadRecord(m_module, record, &CBrzToolBox::ReadGV4VideoIPInputsStatus))
        return std::nullopt;
    return Decode(record);
}

AudioIPInputsStatus AudioIPInputsStatusCacheReader::Decode(const UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS& record)
{
    AudioIPInputsStatus status;
    // Audio uses the same shared copy with 16 receivers, where video has 4.
    DecodeReceivers(status, record.f4.f0, AudioIPInputsStatus::ReceiverCount);
    // The field is called the same as in the video record, but the value is kept under a setter
    // that counts samples. No conversion takes place, so video and audio deltas must not be
    // compared as numbers.
    for (unsigned r = 0; r < AudioIPInputsStatus::ReceiverCount; ++r)
        status.setReceiverInputStreamsDeltaSamples(r, record.f4.f0[r].receiverInputStreamsDelta);
    return status;
}

std::optional<AudioIPInputsStatus> AudioIPInputsStatusCacheReader::Read() const
{
    UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS record;
    if (!ReadRecord(m_module, record, &CBrzToolBox::ReadGV4AudioIPInputsStatus))
        return std::nullopt;
    return Decode(record);
}

// Ancillary data has its own decoder because a receiver carries two streams and no mean delay,
// which the shared function would ask for.
MetadatasIPInputsStatus MetadatasIPInputsStatusCacheReader::Decode(
    const UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS& record)
{
    MetadatasIPInputsStatus status;
    for (unsigned r = 0; r < MetadatasIPInputsStatus::ReceiverCount; ++r) {
        const auto& in = record.f4.f0[r];
        status.setManagementLogicRunCount(r, in.managementLogicRunCount);
        status.setManagementLogicStatus(r, in.managementLogicStatus);
        status.setReceiverStatus(r, in.receiverStatus);
        // The streams are two named members: f3 becomes stream 0 and f8 stream 1. Mask and delta
        // of one stream must come from the same member, or they would describe different streams.
        status.setReceiverInputStreamsValidMask(r, 0, in.f3.receiverInputStreamsValidMask);
        status.setReceiverInputStreamsDeltaUs(r, 0, in.f3.receiverInputStreamsDelta);
        status.setReceiverInputStreamsValidMask(r, 1, in.f8.receiverInputStreamsValidMask);
        status.setReceiverInputStreamsDeltaUs(r, 1, in.f8.receiverInputStreamsDelta);
    }
    return status;
}

std::optional<MetadatasIPInputsStatus> MetadatasIPInputsStatusCacheReader::Read() const
{
    UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS record;
    if (!ReadRecord(m_module, record, &CBrzToolBox::ReadGV4MetadatasIPInputsStatus))
        return std::nullopt;
    return Decode(record);
}

PTPStatus PTPStatusCacheReader::Decode(const UCODE_API_VCODEC_READ_GV4_PTP_STATUS& record)
{
    // The microcode sends the clock value first, the grand master second.
    PTPStatus status;
    // Fields are matched by name, so the order of these calls is free. Both clock numbers are 64
    // bits wide, so the compiler would not notice if they were swapped.
    status.setClockValue(record.f4.clockValue);
    status.setGrandMasterClockID(record.f4.grandMasterClockId);
    status.setStatus(record.f4.status);
    // Turns the microcode's number into a bool: 0 is not locked, and other values such as 1 or 2
    // count as locked.
    status.setLocked(record.f4.locked != 0);
    return status;
}

std::optional<PTPStatus> PTPStatusCacheReader::Read() const
{
    UCODE_API_VCODEC_READ_GV4_PTP_STATUS record;
    if (!ReadRecord(m_module, record, &CBrzToolBox::ReadGV4PTPStatus))
        return std::nullopt;
    return Decode(record);
}

// One body serves all refresh kinds; the template argument ends up in the record and tells the
// microcode which values to fetch.
template <RefreshKind Kind>
void IPStatusCacheRefreshRequest<Kind>::Send() const
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    // Clearing the record first gives the fields that are not set below a defined value.
    UCODE_API_VCODEC_REFRESH_GV4_IP_STATUS record{};
    record.moduleIndex = m_module;
    record.statusKind = Kind;
    toolbox.RefreshGV4IPStatus(&record);
}

// The body of Send is in this source file, so these lines create the code that other files link
// against. A new refresh kind needs its own line here, or its use elsewhere fails to link.
template class IPStatusCacheRefreshRequest<RefreshInterfaces>;
template class IPStatusCacheRefreshRequest<RefreshVideoReceivers>;
template class IPStatusCacheRefreshRequest<RefreshAudioReceivers>;
template class IPStatusCacheRefreshRequest<RefreshMetadatasReceivers>;
template class IPStatusCacheRefreshRequest<RefreshDHCP>;

// ------------------------------------------------------------ the cache

StatusCache::StatusCache() : m_modules(new ModuleRecords[CodecStatus::ModuleCount]) {}

// Releases the array made with new[] in the constructor, so it has to be delete[]. Copying is
// disabled in the class, which keeps this object the single owner.
StatusCache::~StatusCache()
{
    delete[] m_modules;
}

// The one place where the getters turn a module number into a record. It returns a reference to
// the stored record, so a caller here always sees the present values.
const StatusCache::ModuleRecords& StatusCache::At(unsigned module) const
{
    // Module 7 gives the last array entry; module 8 and above give the empty record, whose getters
    // return 0 or an empty text. Port and receiver are checked later, by the status object.
    return module < CodecStatus::ModuleCount ? m_modules[module] : m_empty;
}

void StatusCache::RequestSFPInterfaceInfosUpdate(std::uint8_t module)
{
    // The check comes before the request is built, because the request object itself accepts
    // whatever number it is given.
    if (module < CodecStatus::ModuleCount)
        IPInterfacesStatusCacheRefreshRequest(module).Send();
}

void StatusCache::RequestSFPInterfaceDHCPInfosUpdate(std::uint8_t module)
{
    if (module < CodecStatus::ModuleCount)
        IPInterfacesDHCPStatusCacheRefreshRequest(module).Send();
}

void StatusCache::RequestVideoReceiverInfosUpdate(std::uint8_t module)
{
    if (module < CodecStatus::ModuleCount)
        VideoIPInputsStatusCacheRefreshRequest(module).Send();
}

void StatusCache::RequestAudioReceiverInfosUpdate(std::uint8_t module)
{
    if (module < CodecStatus::ModuleCount)
        AudioIPInputsStatusCacheRefreshRequest(module).Send();
}

void StatusCache::RequestMetadatasReceiverInfosUpdate(std::uint8_t module)
{
    if (module < CodecStatus::ModuleCount)
        MetadatasIPInputsStatusCacheRefreshRequest(module).Send();
}

// Reads the interfaces and merges them. It is the one read that does not replace the record, since
// a plain assignment would throw away the references of reset counters.
void StatusCache::ReadSFPInterfaceInfos(std::uint8_t module)
{
    if (module >= CodecStatus::ModuleCount)
        return;
    // The condition tests whether the optional holds a value, not what the values are: a
    // successful record full of zeros is merged like others.
    if (auto fresh = IPInterfacesStatusCacheReader(module).Read())
        m_modules[module].interfaces.Merge(*fresh);
}

void StatusCache::ReadSFPInterfaceDHCPInfos(std::uint8_t module)
{
    if (module >= CodecStatus::ModuleCount)
        return;
    // DHCP values carry no history, so the whole record is replaced and no part of the older one
    // remains.
    if (auto fresh = IPInterfacesDHCPStatusCacheReader(module).Read())
        m_modules[module].dhcp = *fresh;
}

void StatusCache::ReadVideoReceiverInfos(std::uint8_t module)
{
    if (module >= CodecStatus::ModuleCount)
        return;
    // Replaces all four receivers at once, so the values of one cached video record come from a
    // single answer.
    if (auto fresh = VideoIPInputsStatusCacheReader(module).Read())
        m_modules[module].video = *fresh;
}

void StatusCache::ReadAudioReceiverInfos(std::uint8_t module)
{
    if (module >= CodecStatus::ModuleCount)
        return;
    // All 16 audio receivers come in one record and are replaced together.
    if (auto fresh = AudioIPInputsStatusCacheReader(module).Read())
        m_modules[module].audio = *fresh;
}

void StatusCache::ReadMetadatasReceiverInfos(std::uint8_t module)
{
    if (module >= CodecStatus::ModuleCount)
        return;
    if (auto fresh = MetadatasIPInputsStatusCacheReader(module).Read())
        m_modules[module].metadatas = *fresh;
}

void StatusCache::ReadPTPInfos(std::uint8_t module)
{
    if (module >= CodecStatus::ModuleCount)
        return;
    if (auto fresh = PTPStatusCacheReader(module).Read())
        m_modules[module].ptp = *fresh;
}

// Sends up to six commands for each of the eight modules, 48 in all, one after the other. A read
// that fails does not stop those that follow, so after one pass the records may differ in age.
void StatusCache::ReadInfos()
{
    // Counts in unsigned and narrows for the calls, because the read methods take an 8-bit module
    // number.
    for (unsigned m = 0; m < CodecStatus::ModuleCount; ++m) {
        const auto module = static_cast<std::uint8_t>(m);
        ReadSFPInterfaceInfos(module);
        ReadSFPInterfaceDHCPInfos(module);
        ReadVideoReceiverInfos(module);
        ReadAudioReceiverInfos(module);
        ReadMetadatasReceiverInfos(module);
        ReadPTPInfos(module);
    }
}

// Checks the module here and leaves the port to resetInterfaceCounters, so a bad value in either
// does nothing. It works on the cached counters and asks the microcode for nothing.
void StatusCache::SFPInterfaceResetCounters(unsigned module, unsigned port)
{
    if (module < CodecStatus::ModuleCount)
        m_modules[module].interfaces.resetInterfaceCounters(port);
}

void StatusCache::SFPInterfaceResetAllCounters()
{
    // Covers 8 modules with 2 ports each, so 16 port records. The indexes come from the same
    // constants that size the arrays and need no further check.
    for (unsigned m = 0; m < CodecStatus::ModuleCount; ++m)
        for (unsigned p = 0; p < IPInterfacesStatus::PortCount; ++p)
            m_modules[m].interfaces.resetInterfaceCounters(p);
}

// clang-format off
std::uint32_t StatusCache::SFPInterfaceCRCErrors(unsigned m, unsigned p) const { return At(m).interfaces.getCRCErrors(p); }
// These getters chain two range checks, the module in At and the second index in the status
// object, so a bad number in either place gives 0.
std::uint32_t StatusCache::SFPInterfacePacketOkCounter(unsigned m, unsigned p) const { return At(m).interfaces.getPacketOKCounter(p); }
std::uint32_t StatusCache::SFPInterfacePauseFrameCounter(unsigned m, unsigned p) const { return At(m).interfaces.getPauseFrameCounter(p); }
std::uint32_t StatusCache::SFPInterfaceOverflowErrors(unsigned m, unsigned p) const { return At(m).interfaces.getOverflowErrors(p); }
std::uint32_t StatusCache::SFPInterfaceHpsRxOverflowErrors(unsigned m, unsigned p) const { return At(m).interfaces.getHpsRxOverflowErrors(p); }
std::uint32_t StatusCache::SFPInterfaceCRCErrorsRaw(unsigned m, unsigned p) const { return At(m).interfaces.getCRCErrorsRaw(p); }
std::uint32_t StatusCache::SFPInterfacePacketOkCounterRaw(unsigned m, unsigned p) const { return At(m).interfaces.getPacketOKCounterRaw(p); }
std::uint32_t StatusCache::SFPInterfacePauseFrameCounterRaw(unsigned m, unsigned p) const { return At(m).interfaces.getPauseFrameCounterRaw(p); }
std::uint32_t StatusCache::SFPInterfaceOverflowErrorsRaw(unsigned m, unsigned p) const { return At(m).interfaces.getOverflowErrorsRaw(p); }
std::uint32_t StatusCache::SFPInterfaceHpsRxOverflowErrorsRaw(unsigned m, unsigned p) const { return At(m).interfaces.getHpsRxOverflowErrorsRaw(p); }
std::uint32_t StatusCache::SFPInterfaceRxBytesPerSec(unsigned m, unsigned p) const { return At(m).interfaces.getRxBytesPerSec(p); }
std::uint32_t StatusCache::SFPInterfaceTxBytesPerSec(unsigned m, unsigned p) const { return At(m).interfaces.getTxBytesPerSec(p); }
std::uint64_t StatusCache::SFPInterfaceMacAddress(unsigned m, unsigned p) const { return At(m).interfaces.getMacAddress(p); }
std::string StatusCache::SFPInterfaceMacAddressFormatted(unsigned m, unsigned p) const { return At(m).interfaces.getMacAddressFormatted(p); }

// The DHCP values are as old as the last successful DHCP read, which may differ from that of the
// interface counters.
std::uint32_t StatusCache::SFPInterfaceDHCPLeaseChange(unsigned m, unsigned p) const { return At(m).dhcp.getLeaseChange(p); }
std::uint32_t StatusCache::SFPInterfaceDHCPIPAddress(unsigned m, unsigned p) const { return At(m).dhcp.getIPAddress(p); }
std::uint32_t StatusCache::SFPInterfaceDHCPSubnetMask(unsigned m, unsigned p) const { return At(m).dhcp.getSubnetMask(p); }
std::uint32_t StatusCache::SFPInterfaceDHCPDefaultGateway(unsigned m, unsigned p) const { return At(m).dhcp.getDefaultGateway(p); }

std::uint32_t StatusCache::VideoReceiverManagementLogicRunCount(unsigned m, unsigned r) const { return At(m).video.getManagementLogicRunCount(r); }
std::uint32_t StatusCache::VideoReceiverManagementLogicStatus(unsigned m, unsigned r) const { return At(m).video.getManagementLogicStatus(r); }
std::uint32_t StatusCache::VideoReceiverStatus(unsigned m, unsigned r) const { return At(m).video.getReceiverStatus(r); }
std::uint32_t StatusCache::VideoReceiverMeanDelay(unsigned m, unsigned r) const { return At(m).video.getReceiverMeanDelay(r); }
std::uint32_t StatusCache::VideoReceiverInputStreamsValidMask(unsigned m, unsigned r) const { return At(m).video.getReceiverInputStreamsValidMask(r); }
// The video delta comes back signed, so it must not be put into an unsigned variable before its
// sign is examined.
std::int32_t StatusCache::VideoReceiverInputStreamsDeltaUs(unsigned m, unsigned r) const { return At(m).video.getReceiverInputStreamsDeltaUs(r); }

std::uint32_t StatusCache::AudioReceiverManagementLogicRunCount(unsigned m, unsigned r) const { return At(m).audio.getManagementLogicRunCount(r); }
std::uint32_t StatusCache::AudioReceiverManagementLogicStatus(unsigned m, unsigned r) const { return At(m).audio.getManagementLogicStatus(r); }
std::uint32_t StatusCache::AudioReceiverStatus(unsigned m, unsigned r) const { return At(m).audio.getReceiverStatus(r); }
std::uint32_t StatusCache::AudioReceiverMeanDelay(unsigned m, unsigned r) const { return At(m).audio.getReceiverMeanDelay(r); }
std::uint32_t StatusCache::AudioReceiverInputStreamsValidMask(unsigned m, unsigned r) const { return At(m).audio.getReceiverInputStreamsValidMask(r); }
std::int32_t StatusCache::AudioReceiverInputStreamsDeltaSamples(unsigned m, unsigned r) const { return At(m).audio.getReceiverInputStreamsDeltaSamples(r); }

std::uint32_t StatusCache::MetadatasReceiverManagementLogicRunCount(unsigned m, unsigned r) const { return At(m).metadatas.getManagementLogicRunCount(r); }
std::uint32_t StatusCache::MetadatasReceiverManagementLogicStatus(unsigned m, unsigned r) const { return At(m).metadatas.getManagementLogicStatus(r); }
std::uint32_t StatusCache::MetadatasReceiverStatus(unsigned m, unsigned r) const { return At(m).metadatas.getReceiverStatus(r); }
// Three indexes are checked in turn: the module by At, then receiver and stream together in the
// status object.
std::uint32_t StatusCache::MetadatasReceiverInputStreamsValidMask(unsigned m, unsigned r, unsigned s) const { return At(m).metadatas.getReceiverInputStreamsValidMask(r, s); }
std::int32_t StatusCache::MetadatasReceiverInputStreamsDeltaUs(unsigned m, unsigned r, unsigned s) const { return At(m).metadatas.getReceiverInputStreamsDeltaUs(r, s); }

std::uint64_t StatusCache::PTPGrandMasterClockID(unsigned m) const { return At(m).ptp.getGrandMasterClockID(); }
std::uint64_t StatusCache::PTPClockValue(unsigned m) const { return At(m).ptp.getClockValue(); }
std::uint8_t StatusCache::PTPStatus(unsigned m) const { return At(m).ptp.getStatus(); }
// False also stands for a module out of range or one not read yet, so it doesn't prove that a
// clock was seen unlocked.
bool StatusCache::PTPLocked(unsigned m) const { return At(m).ptp.isLocked(); }
// clang-format on

} // namespace QRV::WZ::Hardware::GV4IPStreaming::Monitoring
