#pragma once
// A fixed ring of entries. The writer checks the held count before it
// stores; the position moves before each store, so the first entry lands in
// the second slot. Only the held count changes under the global
// interrupt-exclusion lock.
#include <HwOsBase/GlobalIntLock.h>

#include <cstdint>
#include <memory>

template <typename T>
class cBuf {
public:
    explicit cBuf(std::uint16_t capacity)
        : m_storage(new T[capacity]()), m_end(m_storage.get() + capacity), m_write(m_storage.get()),
          m_read(m_storage.get()), m_capacity(capacity)
    {
    }
    cBuf(const cBuf&) = delete;
    cBuf& operator=(const cBuf&) = delete;

    std::uint16_t Held() const { return m_held; }
    std::uint16_t Capacity() const { return m_capacity; }
    std::uint16_t Written() const { return m_written; }
    std::uint16_t Created() const { return m_created; }
    bool HasRoom() const { return m_held < m_capacity; }
    const T* Storage() const { return m_storage.get(); }

    // Drops the entry when the ring is full.
    void Write(T value)
    {
        if (!HasRoom())
            return;
        if (++m_write >= m_end)
            m_write = m_storage.get();
        *m_write = value;
        ++m_written;
        ZoltDisableInterrupt(__FILE__, __LINE__);
        ++m_held;
        ZoltEnableInterrupt(__FILE__, __LINE__);
    }

private:
    std::unique_ptr<T[]> m_storage;
    T* m_end;
    T* m_write;
    T* m_read;
    std::uint16_t m_held = 0;
    std::uint16_t m_capacity;
    std::uint16_t m_written = 0;
    std::uint16_t m_spare = 0;
    std::uint16_t m_created = 1;
};
