#pragma once
// The log server's second source: reads the microcode's big-endian log
// records out of the 2,020-byte pipe in shared RAM through a local cache.
// Positions the board writes are checked before use: a write position
// outside the pipe makes the pipe inactive (reported once) and is never
// used as an index.
#include "SysLogSource.h"

#include <HwOsBase/ComramProxy.h>

#include <memory>

class CPipeReader : public CSysLogSource {
public:
    static constexpr unsigned CacheCapacity = 440;
    using LockedComram = ComramProxy::LockedComram;

    CPipeReader();
    ~CPipeReader() override = default;

    void Configure(std::shared_ptr<ComramProxy> proxy);
    void ReadMessage(CSysLogMessage* message) override;
    unsigned char GiveLoad() override;
    void LogMessage(unsigned, unsigned char, short, short, unsigned char, const char*, ...) override
        __attribute__((format(printf, 7, 8)))
    {
    }

    unsigned PipeNbBytesAvail(LockedComram& lock);
    unsigned PipeGetReadPtr(LockedComram& lock);
    unsigned PipeGetWritePtr(LockedComram& lock);
    bool PipeReadByte(unsigned char* byte, LockedComram& lock);
    void Flush(LockedComram& lock);

    unsigned CacheSize() const { return mCacheSize_U32; }
    bool CacheFull() const { return mCacheSize_U32 >= CacheCapacity; }
    void CacheAddByte(unsigned char byte);
    void CacheRemoveBytes(unsigned count);

    // Where the reader reports a write position outside the pipe: the
    // in-process source of the server; none drops the report.
    void SetNoticeSource(CSysLogSource* source) { mpNotices = source; }
    // Whether the last pass found the write position outside the pipe.
    bool WritePositionInvalid() const { return mBadWritePosition_B; }
    std::shared_ptr<ComramProxy> Proxy() const { return mProxy; }

private:
    // The write position when it lies in the pipe; reports it once when not.
    bool ValidWritePosition(LockedComram& lock, unsigned* position);

    unsigned char mCache[CacheCapacity] = {};
    std::uint32_t mCacheSize_U32 = 0;
    std::shared_ptr<ComramProxy> mProxy;
    CSysLogSource* mpNotices = nullptr;
    bool mBadWritePosition_B = false;
};
