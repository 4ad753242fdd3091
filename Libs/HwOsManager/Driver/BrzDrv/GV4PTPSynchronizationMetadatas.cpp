// The PTP metadata cache requests, each through a temporary toolbox.
#include "GV4PTPSynchronizationMetadatas.h"

#include "BrzToolBoxRecords.h"

namespace QRV::WZ::Hardware::GV4PTP {

// The module number lives in a heap cell of the request's own, read by Send and freed by the
// destructor.
SynchronizationMetadatasCacheRefreshRequest::SynchronizationMetadatasCacheRefreshRequest(unsigned int module)
    : m_module(new unsigned int(module))
{
}

SynchronizationMetadatasCacheRefreshRequest::~SynchronizationMetadatasCacheRefreshRequest()
{
    delete m_module;
}

void SynchronizationMetadatasCacheRefreshRequest::Send()
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    // The braces zero the whole record, so whatever is not set below goes to the toolbox as 0.
    UCODE_API_VCODEC_REFRESH_GV4_PTP_SYNC_METADATAS record{};
    record.f0 = *m_module;
    toolbox.RefreshGV4PTPSyncMetadatas(&record);
}

bool SynchronizationMetadatasCacheReader::Read(SynchronizationMetadatas& metadatas)
{
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_UNKNOWN);
    UCODE_API_VCODEC_READ_GV4_PTP_SYNC_METADATAS record{};
    // Both refusals come before the first setter, so on false the caller's object keeps exactly
    // what it held; a nonzero result means the record is not looked at.
    if (toolbox.ReadGV4PTPSyncMetadatas(&record) != 0 || record.valid == 0)
        return false;
    metadatas.setDefaultSystemFrameRate(
        {record.defaultSystemFrameRateNumerator, record.defaultSystemFrameRateDenominator});
    const std::uint8_t locking = record.masterLockingStatus;
    // The raw byte is cast only when it names an enumerator: 3 becomes Status3, while 0, 5 or 255
    // all become NotLocked. Without the check the enum could carry a value no switch over it
    // expects.
    metadatas.setMasterLockingStatus(locking >= 1 && locking <= 4
                                         ? static_cast<SynchronizationMetadatas::masterLockingStatus>(locking)
                                         : SynchronizationMetadatas::NotLocked);
    metadatas.setTimeAddressFlags(record.timeAddressFlags);
    metadatas.setCurrentLocalOffset(record.currentLocalOffset);
    metadatas.setJumpSeconds(record.jumpSeconds);
    metadatas.setTimeOfNextJump(record.timeOfNextJump);
    metadatas.setTimeOfNextJam(record.timeOfNextJam);
    metadatas.setTimeOfPreviousJam(record.timeOfPreviousJam);
    metadatas.setPreviousJamLocalOffset(record.previousJamLocalOffset);
    metadatas.setDaylightSaving(record.daylightSaving);
    metadatas.setLeapSecondJump(record.leapSecondJump);
    return true;
}

} // namespace QRV::WZ::Hardware::GV4PTP
