/*
 * Takes log records out of a ring in shared RAM and turns them into messages, one per ReadMessage
 * call. Bytes move from the pipe into mCache, where a record stays until all its bytes have come,
 * so a record may arrive over several calls. The board moves the write position and this reader
 * the read position; both are checked against the pipe size before they serve as an index. The
 * pipe methods take a LockedComram, so the caller holds the lock over the whole sequence.
 */
#include "PipeReader.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr unsigned GeneralChannel = 65;

// A word the board may be writing: read until two reads in a row agree.
std::uint32_t ReadStable(const volatile std::uint32_t* word)
{
    std::uint32_t value = *word;
    // After 100 tries without two equal reads the last value is returned, so callers still have to
    // check its range.
    for (int tries = 0; tries < 100; ++tries) {
        const std::uint32_t again = *word;
        if (again == value) {
            break;
        }
        value = again;
    }
    return value;
}

// Builds the value byte by byte, whatever the byte order and alignment here: 00 00 01 02 gives
// 258.
std::uint32_t BigEndian(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Places in the log area, reached by byte offset from the window base
// (the window is page-aligned, every word here is 4-aligned).
constexpr std::size_t ControlOffset = offsetof(_MMAP_COMRAM, SysLog) + offsetof(SYSLOG_DATA, channel);
constexpr std::size_t ReaderAttachedOffset = ControlOffset + offsetof(SYSLOG_CHANNEL_CONTROL, readerAttached);
constexpr std::size_t PipeActiveOffset = ControlOffset + offsetof(SYSLOG_CHANNEL_CONTROL, pipeActive);
constexpr std::size_t WriteOffset = ControlOffset + offsetof(SYSLOG_CHANNEL_CONTROL, writePosition);
constexpr std::size_t ReadOffset = ControlOffset + offsetof(SYSLOG_CHANNEL_CONTROL, readPosition);
constexpr std::size_t PipeOffset = offsetof(_MMAP_COMRAM, SysLog) + offsetof(SYSLOG_DATA, pipe);
static_assert(WriteOffset % 4 == 0 && ReadOffset % 4 == 0);



} // namespace

// Starts with a proxy of its own, so mProxy can be dereferenced before Configure is called.
CPipeReader::CPipeReader() : mProxy(std::make_shared<ComramProxy>()) {}

void CPipeReader::Configure(std::shared_ptr<ComramProxy> proxy)
{
    if (!proxy) {
        return;
    }
    LockedComram lock(*proxy);
    if (lock.Get() == nullptr) {
        return;
    }
    // Reached only when the new proxy gives access to the RAM; otherwise the former one stays in
    // use. The board's flag is set under the same lock.
    mProxy = proxy;
    *ComramByte(lock.Get(), ReaderAttachedOffset) = 1;
}

// Expects mapped RAM, which the callers check first. A valid position clears the flag, so a later
// bad one is reported again; without a notice source the flag is set all the same and that report
// is lost.
bool CPipeReader::ValidWritePosition(LockedComram& lock, unsigned* position)
{
    const std::uint32_t write = ReadStable(ComramWord(lock.Get(), WriteOffset));
    if (write < SYSLOG_PIPE_SIZE) {
        mBadWritePosition_B = false;
        *position = write;
        return true;
    }
    if (!mBadWritePosition_B && mpNotices != nullptr) {
        mpNotices->LogMessage(GeneralChannel, 1, 1, 0, 0,
                              "uCode log pipe inactive: write position %u outside the pipe", write);
    }
    mBadWritePosition_B = true;
    return false;
}

unsigned CPipeReader::PipeGetReadPtr(LockedComram& lock)
{
    if (lock.Get() == nullptr) {
        return 0;
    }
    return ReadStable(ComramWord(lock.Get(), ReadOffset));
}

unsigned CPipeReader::PipeGetWritePtr(LockedComram& lock)
{
    if (lock.Get() == nullptr) {
        return 0;
    }
    return ReadStable(ComramWord(lock.Get(), WriteOffset));
}

unsigned CPipeReader::PipeNbBytesAvail(LockedComram& lock)
{
    if (lock.Get() == nullptr) {
        return 0;
    }
    unsigned write = 0;
    if (!ValidWritePosition(lock, &write)) {
        return 0;
    }
    unsigned read = PipeGetReadPtr(lock);
    if (read >= SYSLOG_PIPE_SIZE) {
        // Our own position was damaged: start again where the board writes.
        *ComramWord(lock.Get(), ReadOffset) = write;
        read = write;
    }
    // Equal positions mean empty. Past the end the count wraps: write 10 and read 2015 in 2020
    // bytes give 15.
    return write >= read ? write - read : write + SYSLOG_PIPE_SIZE - read;
}

bool CPipeReader::PipeReadByte(unsigned char* byte, LockedComram& lock)
{
    if (lock.Get() == nullptr || byte == nullptr || PipeNbBytesAvail(lock) == 0) {
        return false;
    }
    // PipeNbBytesAvail has just brought the read position into range, so it can serve as an index.
    // The byte is copied before the position moves on and gives its place back.
    const unsigned read = PipeGetReadPtr(lock);
    *byte = ComramByte(lock.Get(), PipeOffset)[read];
    *ComramWord(lock.Get(), ReadOffset) = (read + 1) % SYSLOG_PIPE_SIZE;
    return true;
}

void CPipeReader::Flush(LockedComram& lock)
{
    if (lock.Get() != nullptr) {
        unsigned write = 0;
        if (ValidWritePosition(lock, &write)) {
            *ComramWord(lock.Get(), ReadOffset) = write;
        }
    }
    // Cached bytes go too, even without access to the RAM: the start of an old record must not be
    // joined to bytes that come later.
    mCacheSize_U32 = 0;
}

void CPipeReader::CacheAddByte(unsigned char byte)
{
    if (mCacheSize_U32 < CacheCapacity) {
        mCache[mCacheSize_U32++] = byte;
    }
}

void CPipeReader::CacheRemoveBytes(unsigned count)
{
    if (count > mCacheSize_U32) {
        count = mCacheSize_U32;
    }
    // The ranges may overlap, which memmove allows and memcpy does not.
    std::memmove(mCache, mCache + count, mCacheSize_U32 - count);
    mCacheSize_U32 -= count;
}

void CPipeReader::ReadMessage(CSysLogMessage* message)
{
    // Each early return below leaves the message in this initial state.
    message->Init();
    LockedComram lock(*mProxy);
    if (lock.Get() == nullptr || *ComramByte(lock.Get(), PipeActiveOffset) == 0) {
        return;
    }
    unsigned write = 0;
    if (!ValidWritePosition(lock, &write)) {
        return; // inactive until the board writes a position inside the pipe
    }
    // The loop below does not reach the pipe when the cache is already full, so the check is made
    // here as well.
    PipeNbBytesAvail(lock); // brings a damaged read position back into the pipe
    bool ranEmpty = false;
    while (!CacheFull()) {
        unsigned char byte = 0;
        if (!PipeReadByte(&byte, lock)) {
            ranEmpty = true;
            break;
        }
        CacheAddByte(byte);
    }
    if (ranEmpty && mCacheSize_U32 < SYSLOG_PACKET_HEAD_SIZE) {
        return;
    }
    if (mCacheSize_U32 < 4) {
        return;
    }
    const std::uint32_t size = BigEndian(mCache);
    // An impossible size means the start of a record has been lost. Nothing marks the next start,
    // so everything waiting is thrown away.
    if (size == 0 || size > sizeof(SYSLOG_PACKET)) {
        Flush(lock);
        return;
    }
    // The rest is still to come; the bytes stay in the cache for the next call.
    if (mCacheSize_U32 < size) {
        return;
    }
    // Without this check the unsigned text length below would wrap to a huge value.
    if (size < SYSLOG_PACKET_HEAD_SIZE) {
        Flush(lock);
        return;
    }
    char text[SysLog::TextSize];
    unsigned textLength = size - SYSLOG_PACKET_HEAD_SIZE;
    if (textLength > SysLog::TextSize - 1) {
        textLength = SysLog::TextSize - 1;
    }
    std::memcpy(text, mCache + SYSLOG_PACKET_HEAD_SIZE, textLength);
    text[textLength] = '\0';
    message->MakeMessage(BigEndian(mCache + 4), static_cast<unsigned char>(BigEndian(mCache + 8) & 0xFF),
                         BigEndian(mCache + 12), 0, 0, 0, BigEndian(mCache + 16), text);
    // Removes the full record even when its text was cut to fit, so the next record starts at the
    // front of the cache.
    CacheRemoveBytes(size);
}

unsigned char CPipeReader::GiveLoad()
{
    LockedComram lock(*mProxy);
    if (lock.Get() == nullptr) {
        return 0;
    }
    // The fuller of the two stores counts, in percent: 110 of 440 cached bytes are 25, 1010 of
    // 2020 in the pipe are 50, and 50 is returned.
    const unsigned cacheLoad = mCacheSize_U32 * 100u / CacheCapacity;
    const unsigned pipeLoad = PipeNbBytesAvail(lock) * 100u / SYSLOG_PIPE_SIZE;
    return static_cast<unsigned char>(cacheLoad > pipeLoad ? cacheLoad : pipeLoad);
}
