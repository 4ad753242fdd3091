#pragma once
// A bounded FIFO ring with its own lock: the clip handler's ticket queue and
// its pool of free progress records. Allocated once; Enqueue and Dequeue
// never touch the heap.
#include <CriticalSection.h>

#include <cstdint>

template <typename T>
class CQueue {
public:
    explicit CQueue(std::uint32_t capacity) : m_pElements(new T[capacity > 0 ? capacity : 1]()), m_Capacity_U32(capacity)
    {
        m_Lock.Init();
    }
    ~CQueue() { delete[] m_pElements; }
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    // False when full.
    bool Enqueue(const T& value)
    {
        Hold hold(m_Lock);
        if (m_Count_U32 >= m_Capacity_U32)
            return false;
        if (m_Count_U32 == 0) {
            m_Last_U32 = 0;
            m_Read_U32 = 0;
        } else {
            m_Last_U32 = (m_Last_U32 + 1) % m_Capacity_U32;
        }
        m_pElements[m_Last_U32] = value;
        ++m_Count_U32;
        if (m_Count_U32 > m_High_U32)
            m_High_U32 = m_Count_U32;
        return true;
    }
    // False when empty; the element is handed out when `value` is not null.
    bool Dequeue(T* value)
    {
        Hold hold(m_Lock);
        if (m_Count_U32 == 0)
            return false;
        if (value != nullptr)
            *value = m_pElements[m_Read_U32];
        m_Read_U32 = (m_Read_U32 + 1) % m_Capacity_U32;
        --m_Count_U32;
        if (m_Count_U32 < m_Low_U32)
            m_Low_U32 = m_Count_U32;
        return true;
    }
    std::uint32_t Count() const { return m_Count_U32; }
    std::uint32_t Capacity() const { return m_Capacity_U32; }
    std::uint32_t HighWater() const { return m_High_U32; }
    std::uint32_t LowWater() const { return m_Low_U32; }

private:
    struct Hold {
        explicit Hold(CCriticalSection& lock) : m_Lock(lock) { m_Lock.Enter(); }
        ~Hold() { m_Lock.Leave(); }
        CCriticalSection& m_Lock;
    };
    T* m_pElements;
    std::uint32_t m_Capacity_U32;
    std::uint32_t m_Last_U32 = 0;
    std::uint32_t m_Read_U32 = 0;
    std::uint32_t m_Count_U32 = 0;
    std::uint32_t m_High_U32 = 0;
    std::uint32_t m_Low_U32 = 0xFFFFFFFFu;
    CCriticalSection m_Lock;
};
