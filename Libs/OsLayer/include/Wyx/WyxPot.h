#pragma once
// A fixed pool of records of one type, shared between threads: the tracking
// copies of the settings of every thread and socket, listed by debug screens.
#include <Wyx/WyxSync.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

template <typename T>
class WyxPot {
public:
    // lock: every operation holds the pool's critical section; noZero: records
    // are not zeroed when handed out; magic 0: the in-use state is one byte per
    // record, otherwise the first word of a record in use holds the magic.
    WyxPot(bool lock, bool noZero, unsigned int capacity, std::uint32_t magic = 0)
        : mLock_B(lock), mNoZero_B(noZero), mCapacity_U32(capacity), mMagic_U32(magic),
          mpRecords(new T[capacity]()), mpInUse(new std::uint8_t[capacity]())
    {
        static_assert(sizeof(T) >= sizeof(std::uint32_t));
        static_assert(std::is_trivially_copyable_v<T>);
        if (mLock_B)
            mStatus_U32 = Wyx_CreateCriticalSection(nullptr, &mCriticalSection_h);
    }
    ~WyxPot()
    {
        if (mCriticalSection_h != nullptr)
            Wyx_DestroyCriticalSection(&mCriticalSection_h);
    }
    WyxPot(const WyxPot&) = delete;
    WyxPot& operator=(const WyxPot&) = delete;

    unsigned int GetStatus() const { return mStatus_U32; }
    unsigned int GetCapacity() const { return mCapacity_U32; }

    // The first free record from the rotating start; null when all are in use.
    T* Get()
    {
        Enter();
        T* found = nullptr;
        for (unsigned int i = 0; i < mCapacity_U32 && found == nullptr; ++i) {
            const unsigned int index = (mNext_U32 + i) % mCapacity_U32;
            if (!IsInUse(index)) {
                found = &mpRecords[index];
                if (!mNoZero_B)
                    std::memset(static_cast<void*>(found), 0, sizeof(T));
                MarkInUse(index, true);
                mNext_U32 = (index + 1) % mCapacity_U32;
                ++mNbUsed_U32;
            }
        }
        Leave();
        return found;
    }

    unsigned int Release(T* record)
    {
        if (record == nullptr || record < mpRecords.get() || record >= mpRecords.get() + mCapacity_U32)
            return WYX_ERR_EINVAL;
        Enter();
        const auto index = static_cast<unsigned int>(record - mpRecords.get());
        unsigned int result = WYX_ERR_NO_ERROR;
        if (!IsInUse(index))
            result = WYX_ERR_EINVAL;
        else if (mNbUsed_U32 == 0)
            result = WYX_ERR_OPERATION_FAILED;
        else {
            MarkInUse(index, false);
            --mNbUsed_U32;
        }
        Leave();
        return result;
    }

    // Copies of the records in use, in pool order (for debug screens).
    unsigned int CopyInUse(T* out, unsigned int max)
    {
        Enter();
        unsigned int n = 0;
        for (unsigned int i = 0; i < mCapacity_U32 && n < max; ++i)
            if (IsInUse(i))
                out[n++] = mpRecords[i];
        Leave();
        return n;
    }

    // Runs fn on a record while the pool is locked.
    template <typename Fn>
    void Update(T* record, Fn fn)
    {
        if (record == nullptr)
            return;
        Enter();
        fn(*record);
        Leave();
    }

    unsigned int GetNbUsed()
    {
        Enter();
        const unsigned int n = mNbUsed_U32;
        Leave();
        return n;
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
    bool IsInUse(unsigned int index) const
    {
        if (mMagic_U32 == 0)
            return mpInUse[index] == 0xFF;
        std::uint32_t first = 0;
        std::memcpy(&first, &mpRecords[index], sizeof(first));
        return first == mMagic_U32 || first == ~mMagic_U32;
    }
    void MarkInUse(unsigned int index, bool used)
    {
        if (mMagic_U32 == 0) {
            mpInUse[index] = used ? 0xFF : 0;
            return;
        }
        const std::uint32_t word = used ? mMagic_U32 : 0;
        std::memcpy(&mpRecords[index], &word, sizeof(word));
    }

    bool mLock_B;
    bool mNoZero_B;
    unsigned int mCapacity_U32;
    std::uint32_t mMagic_U32;
    unsigned int mStatus_U32 = 0;
    WYX_CRITICAL_SECTION mCriticalSection_h = nullptr;
    std::unique_ptr<T[]> mpRecords;
    unsigned int mNext_U32 = 0;
    unsigned int mNbUsed_U32 = 0;
    std::unique_ptr<std::uint8_t[]> mpInUse;
};
