#pragma once
// The in-process log source: any thread logs into a 2 MiB ring under a short
// critical section; the log server's task takes the messages out. The
// logging call never touches a file and allocates nothing.
#include "RingBuffer.h"
#include "SysLogSource.h"

#include <memory>
#include <string>

class CCriticalSection;
class CSysLogServer;

class CSysLogTavrolixSource : public CSysLogSource {
public:
    static constexpr unsigned RingSize = 2097152;

    CSysLogTavrolixSource(CSysLogServer& server, const char* directory);
    ~CSysLogTavrolixSource() override;

    void LogMessage(unsigned channel, unsigned char criticity, short code, short value,
                    unsigned char flag, const char* format, ...) override
        __attribute__((format(printf, 7, 8)));
    void VLogMessage(unsigned channel, unsigned char criticity, short code, short value,
                     unsigned char flag, const char* format, va_list args);
    void ReadMessage(CSysLogMessage* message) override;
    unsigned char GiveLoad() override;
    // Writes the one-time ring corruption report, when there is one.
    void LogRingBufferCorruption();

    unsigned NbElems();
    const std::string& CorruptionReportPath() const { return mReportPath; }

private:
    std::unique_ptr<unsigned char[]> mStorage;
    CCriticalSection* mpLock;
    CRingBuffer mRing;
    bool mCorruptionReported_B = false;
    std::uint32_t mSequence_U32[SysLog::ChannelCount] = {};
    std::string mReportPath;
    CSysLogServer& mServer;
};
