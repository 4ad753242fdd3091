/*
 * Turns log calls from any thread into records in a ring and hands them back one at a time to the
 * reader. VLogMessage filters and formats first, then numbers and pushes the record; ReadMessage
 * pops one, checks its length and then runs the corruption report, so a logging call does no file
 * work. One critical section guards the ring, the sequence counters and the report flag.
 */
#include "SysLogTavrolixSource.h"

#include "SysLogServer.h"

#include <CriticalSection.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

CSysLogTavrolixSource::CSysLogTavrolixSource(CSysLogServer& server, const char* directory)
    : mStorage(new unsigned char[RingSize]()),
      mpLock(CritSectCreate()),
      mRing(mStorage.get(), RingSize),
      mReportPath(std::string(directory != nullptr ? directory : "") + "ringbuffercorruption.log"),
      mServer(server)
{
}

CSysLogTavrolixSource::~CSysLogTavrolixSource()
{
    CritSectDestroy(mpLock);
}

void CSysLogTavrolixSource::LogMessage(unsigned channel, unsigned char criticity, short code,
                                       short value, unsigned char flag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VLogMessage(channel, criticity, code, value, flag, format, args);
    va_end(args);
}

void CSysLogTavrolixSource::VLogMessage(unsigned channel, unsigned char criticity, short code,
                                        short value, unsigned char flag, const char* format,
                                        va_list args)
{
    if (channel >= SysLog::ChannelCount || !mServer.IsEnabled()) {
        return;
    }
    // Threshold 2 lets criticity 1 and 2 through and drops 3. A dropped message returns before a
    // sequence number is taken, so it leaves no gap in the numbering.
    if (criticity == SysLog::NoLog || criticity > mServer.GetThreshold(channel)) {
        return;
    }
    char text[SysLog::TextSize] = {};
    // Formatted before the lock is taken to keep the critical section short; longer text is cut
    // and still terminated.
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);

    CritSectEnter(mpLock);
    // Taken under the same lock as the push, so the records of one channel enter the ring in
    // number order.
    const std::uint32_t sequence = mSequence_U32[channel]++;
    CSysLogMessage message;
    const unsigned length = message.MakeMessage(channel, criticity, mServer.GetFieldStamp(), code,
                                                value, flag, sequence, text);
    mRing.Push(reinterpret_cast<const unsigned char*>(&message), SysLog::HeadSize + length);
    CritSectLeave(mpLock);
}

void CSysLogTavrolixSource::ReadMessage(CSysLogMessage* message)
{
    CritSectEnter(mpLock);
    message->Init();
    unsigned length = 0;
    // The limit keeps the last byte of the record out of Pop's reach, which leaves room for the
    // terminator set below.
    mRing.Pop(reinterpret_cast<unsigned char*>(message), &length, sizeof(CSysLogMessage) - 1);
    // The record's own length byte is trusted only as far as the bytes read.
    if (length < SysLog::HeadSize) {
        message->Init();
    } else {
        const unsigned textLength = length - SysLog::HeadSize;
        if (message->mTextLength_U8 > textLength) {
            message->mTextLength_U8 = static_cast<std::uint8_t>(textLength);
        }
        message->mText[message->mTextLength_U8] = '\0';
    }
    CritSectLeave(mpLock);
    LogRingBufferCorruption();
}

unsigned char CSysLogTavrolixSource::GiveLoad()
{
    if (!mServer.IsEnabled()) {
        return 0;
    }
    CritSectEnter(mpLock);
    const unsigned capacity = mRing.Capacity();
    // The division rounds down: 1999 used of 100000 gives 1.
    const unsigned load =
        capacity == 0 ? 0 : static_cast<unsigned>(static_cast<std::uint64_t>(mRing.Used()) * 100u / capacity);
    CritSectLeave(mpLock);
    return static_cast<unsigned char>(load);
}

unsigned CSysLogTavrolixSource::NbElems()
{
    CritSectEnter(mpLock);
    const unsigned n = mRing.NbElems();
    CritSectLeave(mpLock);
    return n;
}

void CSysLogTavrolixSource::LogRingBufferCorruption()
{
    CritSectEnter(mpLock);
    // Tested and set under the lock, so one caller alone reports; the figures are copied to locals
    // so that the file is written with the lock free.
    const bool report = mRing.IsCorrupt() && !mCorruptionReported_B;
    if (report) {
        mCorruptionReported_B = true;
    }
    const bool push = mRing.CorruptInPush();
    const unsigned head = mRing.SavedHead();
    const unsigned queue = mRing.SavedQueue();
    const unsigned capacity = mRing.SavedCapacity();
    CritSectLeave(mpLock);
    if (!report) {
        return;
    }
    std::FILE* file = std::fopen(mReportPath.c_str(), "ae");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file,
                 "RingBuffer corrupted: during push: %s, mHead_U32: %d, mQueue_U32: %d, mNbMaxData_U32: %d\n",
                 push ? "true" : "false", static_cast<int>(head), static_cast<int>(queue),
                 static_cast<int>(capacity));
    std::fclose(file);
}
