/*
 * Keeps the error counts of the codec modules' SDI inputs and shows them relative to the last
 * reset. A read sends one microcode command, decodes the reply into a temporary record and merges
 * that record's raw counts into the cached one. The reset references live in the cached record and
 * so outlast later reads. When the command fails there is no temporary record, and the merge is
 * skipped. Module and input indexes are checked separately, one in the cache and the other in the
 * record.
 */
#include "VCodecStatusCache.h"

#include <HwOsBase/BrzToolBox.h>
#include <UcodeApiCodecRecords.h>

namespace QRV::WZ::Hardware::VCodec::Monitoring {

std::uint32_t SDIInputsStatus::getCRCErrors(unsigned input) const
{
    return input < InputCount ? m_values->crc[input].current : 0;
}

std::uint32_t SDIInputsStatus::getRawCRCErrors(unsigned input) const
{
    return input < InputCount ? m_values->crc[input].raw : 0;
}

std::uint32_t SDIInputsStatus::getPVidErrors(unsigned input) const
{
    return input < InputCount ? m_values->pvid[input].current : 0;
}

std::uint32_t SDIInputsStatus::getRawPVidErrors(unsigned input) const
{
    return input < InputCount ? m_values->pvid[input].raw : 0;
}

void SDIInputsStatus::setCRCErrors(unsigned input, std::uint32_t raw)
{
    if (input < InputCount)
        m_values->crc[input].Set(raw);
}

void SDIInputsStatus::setPVidErrors(unsigned input, std::uint32_t raw)
{
    if (input < InputCount)
        m_values->pvid[input].Set(raw);
}

void SDIInputsStatus::ResetSDIInputsCounters()
{
    for (unsigned i = 0; i < InputCount; ++i) {
        m_values->crc[i].Reset();
        m_values->pvid[i].Reset();
    }
}

// Assigning the whole record would also bring in the zero references of the new one and undo the
// last reset. With a reference of 100 and a new raw count of 130, the current count becomes 30.
void SDIInputsStatus::Merge(const SDIInputsStatus& fresh)
{
    for (unsigned i = 0; i < InputCount; ++i) {
        setCRCErrors(i, fresh.getRawCRCErrors(i));
        setPVidErrors(i, fresh.getRawPVidErrors(i));
    }
}

SDIInputsStatus SDIInputsStatusCacheReader::Decode(const UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS& record)
{
    SDIInputsStatus status;
    for (unsigned i = 0; i < SDIInputsStatus::InputCount; ++i) {
        status.setCRCErrors(i, record.f4.f0[i].crcErrors);
        status.setPVidErrors(i, record.f4.f0[i].pvidErrors);
    }
    return status;
}

std::optional<SDIInputsStatus> SDIInputsStatusCacheReader::Read() const
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS record{};
    record.moduleIndex = m_module;
    // Any result other than 0 ends here, so a zeroed or half-filled record does not reach the
    // cache.
    if (toolbox.ReadVCodecSDIInputsStatus(&record) != 0)
        return std::nullopt;
    return Decode(record);
}

StatusCache::StatusCache() : m_records(new SDIInputsStatus[CodecStatus::ModuleCount]) {}

StatusCache::~StatusCache()
{
    delete[] m_records;
}

void StatusCache::ReadInfos(std::uint8_t module)
{
    if (module >= CodecStatus::ModuleCount)
        return;
    if (auto fresh = SDIInputsStatusCacheReader(module).Read())
        m_records[module].Merge(*fresh);
}

void StatusCache::ReadInfos()
{
    for (unsigned m = 0; m < CodecStatus::ModuleCount; ++m)
        ReadInfos(static_cast<std::uint8_t>(m));
}

std::uint32_t StatusCache::SDIInputCRCErrors(unsigned module, unsigned input) const
{
    return module < CodecStatus::ModuleCount ? m_records[module].getCRCErrors(input) : 0;
}

std::uint32_t StatusCache::SDIInputPVidErrors(unsigned module, unsigned input) const
{
    return module < CodecStatus::ModuleCount ? m_records[module].getPVidErrors(input) : 0;
}

void StatusCache::ResetSDIAllCounters()
{
    for (unsigned m = 0; m < CodecStatus::ModuleCount; ++m)
        m_records[m].ResetSDIInputsCounters();
}

const SDIInputsStatus& StatusCache::Module(unsigned module) const
{
    // A reference has to refer to something, so an index out of range falls back to module 0.
    return m_records[module < CodecStatus::ModuleCount ? module : 0];
}

} // namespace QRV::WZ::Hardware::VCodec::Monitoring
