#pragma once
// A ring of variable-length elements over a caller-owned byte area. An
// element is a u32 length in host order and that many bytes; positions are
// multiples of 4. Not thread-safe: its users lock around it.
#include <cstdint>

class CRingBuffer {
public:
    CRingBuffer(unsigned char* area, unsigned size);

    void Lock(bool locked) { mLocked_B = locked; }
    // Stores one element; a full ring drops its oldest elements unless locked.
    bool Push(const unsigned char* bytes, unsigned length);
    // Removes the oldest element into out (when given, at most the element's
    // length) and its length into *length (0 when nothing was removed).
    // room is the size of out: bytes of a longer element beyond it are skipped.
    bool Pop(unsigned char* out, unsigned* length, unsigned room = 0xFFFFFFFFu);
    bool Head(unsigned char* out, unsigned* length, unsigned room = 0xFFFFFFFFu);
    unsigned GetNextElemSize();
    void Empty();
    unsigned NbElems() const { return mNbElems_U32; }
    unsigned Used() const { return mUsed_U32; }
    unsigned Capacity() const { return mNbMaxData_U32; }

    bool IsCorrupt() const { return mCorrupt_B; }
    bool CorruptInPush() const { return mCorruptInPush_B; }
    unsigned SavedHead() const { return mSavedHead_U32; }
    unsigned SavedQueue() const { return mSavedQueue_U32; }
    unsigned SavedCapacity() const { return mSavedNbMaxData_U32; }

private:
    bool PopInto(unsigned char* out, unsigned* length, unsigned room);
    void CheckCorruption(bool push);

    unsigned char* mData_pU8;
    std::uint32_t mHead_U32 = 0;
    std::uint32_t mQueue_U32 = 0;
    std::uint32_t mUsed_U32 = 0;
    std::uint32_t mNbMaxData_U32;
    std::uint32_t mNbElems_U32 = 0;
    bool mLocked_B = false;
    bool mCorrupt_B = false;
    bool mCorruptInPush_B = false;
    std::uint32_t mSavedHead_U32 = 0;
    std::uint32_t mSavedQueue_U32 = 0;
    std::uint32_t mSavedNbMaxData_U32 = 0;
};
