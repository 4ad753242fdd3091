/*
 * Offers two separate queues: a raw one for messages of varying length, set up from a parameter
 * record, and a template for items of one type. The template keeps a read index and a count and
 * works out the write slot from them. When full it refuses a new item instead of overwriting an
 * old one. Push, Pop, GetCount and Clear each hold the optional critical section throughout, so
 * index and count are seen to change together.
 */
#pragma once
// A byte ring of whole elements (messages), each behind a 4-byte big-endian
// length header, optionally locked for one producer and one consumer.
#include <Wyx/WyxSync.h>

#include <cstdint>

// Holds a pointer: a process-local record.
struct WYXRAWCIRCULARBUFFERPARAM {
    bool MultiThreadAware_B;
    std::uint32_t BufferSizeInByte_U32;
    std::uint32_t NbMaxBuffer_U32;
    std::uint8_t* pData_U8;
    std::uint32_t Status_U32;
};

class WyxRawCircularBuffer {
public:
    explicit WyxRawCircularBuffer(WYXRAWCIRCULARBUFFERPARAM* param);
    ~WyxRawCircularBuffer();
    // The object holds a raw data pointer and a lock handle, which a memberwise copy would share
    // between two owners.
    WyxRawCircularBuffer(const WyxRawCircularBuffer&) = delete;
    WyxRawCircularBuffer& operator=(const WyxRawCircularBuffer&) = delete;

    unsigned int GetNbFreeElement();
    unsigned int PushBuffer(unsigned int size, const unsigned char* data);
    unsigned int PopBuffer(unsigned int* size, unsigned char* buffer);
    unsigned int Peek(unsigned int index, unsigned int* size, unsigned char* buffer);
    unsigned int Skip();
    unsigned int Reset();
    unsigned int LockBuffer(unsigned int size, unsigned int* size1, unsigned char** data1, unsigned int* size2,
                            unsigned char** data2);
    unsigned int UnlockBuffer(const unsigned char* data, unsigned int size);

    unsigned int GetNbElement();
    unsigned int GetNbByteUsed();
    unsigned int GetPeak();
    // A slot size of 0 marks the mode without fixed slots.
    bool IsFixedMode() const { return mSlotSize_U32 != 0; }

private:
    static constexpr std::uint32_t RESERVED = 0x80000000u;
    void Enter();
    void Leave();
    bool Fits(unsigned int size) const;
    std::uint32_t ReadHeader(std::uint32_t position) const;
    void WriteHeader(std::uint32_t position, std::uint32_t value);
    std::uint32_t Advance(std::uint32_t position, std::uint32_t count) const;
    void CopyOut(std::uint32_t position, unsigned char* out, std::uint32_t size) const;
    void CopyIn(std::uint32_t position, const unsigned char* in, std::uint32_t size);
    unsigned int Remove(bool copy, unsigned int* size, unsigned char* buffer);
    // After an element of `size` bytes was placed at the write position (its
    // payload at `payload`): moves the write position on, counts the element
    // and raises the peak.
    void Commit(std::uint32_t payload, std::uint32_t size);
    // Position of the header that precedes a payload position.
    std::uint32_t HeaderBefore(std::uint32_t payload) const;

    std::uint32_t mNbElement_U32 = 0;
    std::uint32_t mNbMaxElement_U32 = 0;
    std::uint32_t mSlotSize_U32 = 0;
    bool mLock_B = false;
    bool mExternal_B = false;
    std::uint8_t* mpData_U8 = nullptr;
    std::uint32_t mWrite_U32 = 0;
    std::uint32_t mRead_U32 = 0;
    std::uint32_t mSize_U32 = 0;
    std::uint32_t mUsed_U32 = 0;
    std::uint32_t mPeak_U32 = 0;
    WYX_CRITICAL_SECTION mCriticalSection_h = nullptr;
    bool mUsable_B = false;
};

// A ring of fixed-size elements of one type, optionally locked.
template <typename T>
class WyxCircularBuffer {
public:
    // A capacity of 0 is raised to 1, so the modulo in Push and Pop never divides by zero. T needs
    // a default constructor and copy assignment.
    WyxCircularBuffer(unsigned int capacity, bool lock)
        : mpItems(new T[capacity > 0 ? capacity : 1]), mCapacity_U32(capacity > 0 ? capacity : 1)
    {
        // Without a lock the handle stays null and Enter and Leave do nothing; such a ring must
        // not be shared between threads.
        if (lock)
            Wyx_CreateCriticalSection(nullptr, &mCriticalSection_h);
    }
    ~WyxCircularBuffer()
    {
        // No lock is taken here, so every user must be finished with the ring before it is
        // destroyed.
        delete[] mpItems;
        if (mCriticalSection_h != nullptr)
            Wyx_DestroyCriticalSection(&mCriticalSection_h);
    }
    WyxCircularBuffer(const WyxCircularBuffer&) = delete;
    WyxCircularBuffer& operator=(const WyxCircularBuffer&) = delete;

    // Returns false on a full ring and leaves the stored items as they were; the caller keeps the
    // item and decides whether to retry.
    bool Push(const T& item)
    {
        Enter();
        const bool ok = mCount_U32 < mCapacity_U32;
        if (ok) {
            // The write slot follows the last stored item: with capacity 4, read index 3 and count
            // 2 it is (3 + 2) % 4 = 1.
            mpItems[(mRead_U32 + mCount_U32) % mCapacity_U32] = item;
            ++mCount_U32;
        }
        Leave();
        return ok;
    }
    // Returns false on an empty ring and leaves `item` untouched. The slot keeps its old value
    // until a later Push overwrites it, so whatever a T owns may live on there.
    bool Pop(T& item)
    {
        Enter();
        const bool ok = mCount_U32 > 0;
        if (ok) {
            item = mpItems[mRead_U32];
            mRead_U32 = (mRead_U32 + 1) % mCapacity_U32;
            --mCount_U32;
        }
        Leave();
        return ok;
    }
    // A snapshot: in a shared ring another thread may change the count before the caller uses it.
    // Rely on the results of Push and Pop instead.
    unsigned int GetCount()
    {
        Enter();
        const unsigned int n = mCount_U32;
        Leave();
        return n;
    }
    // Needs no lock because the capacity is fixed at construction.
    unsigned int GetCapacity() const { return mCapacity_U32; }
    // Forgets the items without resetting or destroying them; the slots are reused by later
    // pushes.
    void Clear()
    {
        Enter();
        mCount_U32 = 0;
        mRead_U32 = 0;
        Leave();
    }

private:
    void Enter()
    {
        if (mCriticalSection_h != nullptr)
            Wyx_EnterCriticalSection(&mCriticalSection_h);
    }
    void Leave()
    {
        if (mCriticalSection_h != nullptr)
            Wyx_LeaveCriticalSection(&mCriticalSection_h);
    }
    T* mpItems;
    unsigned int mCapacity_U32;
    unsigned int mRead_U32 = 0;
    // Tells a full ring from an empty one, which a read and a write index alone could not, as they
    // coincide in both cases.
    unsigned int mCount_U32 = 0;
    WYX_CRITICAL_SECTION mCriticalSection_h = nullptr;
};
