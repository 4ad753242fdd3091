/*
 * Queues byte elements first in, first out, with a read position, a write position and a count of
 * used bytes that must move together. Push writes a length word and the payload, and on an
 * unlocked ring makes room by discarding through PopInto. Pop and Head read through that same
 * routine, Head putting the counters back afterwards. A position may rest at the capacity; it is
 * wrapped to 0 just before its next use.
 */
#include "RingBuffer.h"

#include <cstring>

namespace {
inline std::uint32_t RoundUp4(std::uint32_t v)
{
    return (v + 3u) & ~3u;
}
} // namespace

CRingBuffer::CRingBuffer(unsigned char* area, unsigned size)
    : mData_pU8(area), mNbMaxData_U32(size & ~3u)
{
}

bool CRingBuffer::Push(const unsigned char* bytes, unsigned length)
{
    if (mQueue_U32 >= mNbMaxData_U32) {
        mQueue_U32 = 0;
    }
    // Added in 64 bits so that a length near 0xFFFFFFFF cannot wrap to a small size. The element
    // must stay below the capacity: with 16 bytes, length 12 makes 16 and is refused, while length
    // 11 makes 15 and is accepted.
    const std::uint64_t element = static_cast<std::uint64_t>(length) + 4u;
    if (element >= mNbMaxData_U32) {
        CheckCorruption(true);
        return false;
    }
    if (mLocked_B) {
        if (mUsed_U32 + element > mNbMaxData_U32) {
            return false;
        }
    } else {
        while (mUsed_U32 + element > mNbMaxData_U32 && mUsed_U32 != 0) {
            PopInto(nullptr, nullptr, 0);
        }
    }
    const std::uint32_t word = length;
    std::memcpy(mData_pU8 + mQueue_U32, &word, 4);
    mQueue_U32 += 4;
    mUsed_U32 += 4;
    unsigned remaining = length;
    while (remaining > 0) {
        if (mQueue_U32 >= mNbMaxData_U32) {
            mQueue_U32 = 0;
        }
        const unsigned room = mNbMaxData_U32 - mQueue_U32;
        const unsigned chunk = remaining < room ? remaining : room;
        if (bytes != nullptr) {
            std::memcpy(mData_pU8 + mQueue_U32, bytes + (length - remaining), chunk);
        }
        mQueue_U32 += chunk;
        mUsed_U32 += chunk;
        remaining -= chunk;
    }
    // Padding keeps the next length word on a multiple of 4, so it is never split at the end of
    // the area. With capacity 16 and the write position at 12, a 6-byte payload lands at 0 to 5
    // and the position moves on to 8.
    mQueue_U32 = RoundUp4(mQueue_U32);
    mUsed_U32 = RoundUp4(mUsed_U32);
    ++mNbElems_U32;
    CheckCorruption(true);
    return true;
}

bool CRingBuffer::Pop(unsigned char* out, unsigned* length, unsigned room)
{
    return PopInto(out, length, room);
}

bool CRingBuffer::Head(unsigned char* out, unsigned* length, unsigned room)
{
    // Reading leaves the stored bytes untouched, so restoring these three counters is enough to
    // undo the removal.
    const std::uint32_t head = mHead_U32;
    const std::uint32_t used = mUsed_U32;
    const std::uint32_t elems = mNbElems_U32;
    const bool found = PopInto(out, length, room);
    mHead_U32 = head;
    mUsed_U32 = used;
    mNbElems_U32 = elems;
    return found;
}

unsigned CRingBuffer::GetNextElemSize()
{
    unsigned length = 0;
    Head(nullptr, &length, 0);
    return length;
}

void CRingBuffer::Empty()
{
    mHead_U32 = 0;
    mQueue_U32 = 0;
    mUsed_U32 = 0;
    mNbElems_U32 = 0;
}

bool CRingBuffer::PopInto(unsigned char* out, unsigned* length, unsigned room)
{
    if (length != nullptr) {
        *length = 0;
    }
    if (mHead_U32 >= mNbMaxData_U32) {
        mHead_U32 = 0;
    }
    if (mUsed_U32 == 0 || mNbMaxData_U32 == 0) {
        CheckCorruption(false);
        return false;
    }
    std::uint32_t word = 0;
    std::memcpy(&word, mData_pU8 + mHead_U32, 4);
    mHead_U32 += 4;
    mUsed_U32 = mUsed_U32 >= 4 ? mUsed_U32 - 4 : 0;
    // A length word can never claim more than the ring holds.
    if (word > mUsed_U32) {
        word = mUsed_U32;
    }
    unsigned remaining = word;
    unsigned copied = 0;
    while (remaining > 0) {
        if (mHead_U32 >= mNbMaxData_U32) {
            mHead_U32 = 0;
        }
        const unsigned left = mNbMaxData_U32 - mHead_U32;
        const unsigned chunk = remaining < left ? remaining : left;
        if (out != nullptr && copied < room) {
            const unsigned take = chunk < room - copied ? chunk : room - copied;
            std::memcpy(out + copied, mData_pU8 + mHead_U32, take);
            copied += take;
        }
        mHead_U32 += chunk;
        mUsed_U32 -= chunk;
        remaining -= chunk;
    }
    mHead_U32 = RoundUp4(mHead_U32);
    // Rounding down removes the padding from the count: a lone 6-byte element uses 12, then 8
    // after its length word, 2 after its payload, and 0 here.
    mUsed_U32 &= ~3u;
    if (mNbElems_U32 > 0) {
        --mNbElems_U32;
    }
    if (length != nullptr) {
        *length = word;
    }
    CheckCorruption(false);
    return true;
}

void CRingBuffer::CheckCorruption(bool push)
{
    if (mCorrupt_B) {
        return;
    }
    // A position equal to the capacity is legal, as it wraps later. The first bad state is kept,
    // since later calls return above.
    if (mQueue_U32 > mNbMaxData_U32 || mHead_U32 > mNbMaxData_U32) {
        mCorrupt_B = true;
        mCorruptInPush_B = push;
        mSavedHead_U32 = mHead_U32;
        mSavedQueue_U32 = mQueue_U32;
        mSavedNbMaxData_U32 = mNbMaxData_U32;
    }
}
