#pragma once
// A figure that one thread writes while others read it (the supervisor's
// records, read by the debug screens, the reports and the watchdog): a
// relaxed atomic that reads and assigns like the plain value. Each read and
// each store is one plain move on the processors the server runs on, so the
// real-time thread pays nothing for it.
//
// A change that depends on the value comes in two kinds, and each use names
// the one it is:
// - OneWriter...: a load, then a store. For a figure that has one writer (a
//   thread, or whoever holds the one lock every writer takes): a store by
//   another thread between the two would be lost.
// - Atomic...: one locked read-modify-write. For a figure that more than one
//   thread writes, such as a counter another thread resets: the reset (an
//   AtomicExchange, which also gives the count taken, or a store) is never
//   undone by an addition that read the value before it.
//
// The thread checker cannot see a one-writer change meet another thread's
// write of the same figure (each access is atomic on its own), so under it a
// figure also keeps a plain byte: each one-writer change writes it, and every
// other change reads it. A second writer that is not ordered with the one
// writer (by the lock they share, or a thread's start) is then reported as a
// data race on that byte, naming both. Other builds have no such byte.
#include <atomic>
#include <cstddef>

template <typename T> class RelaxedFigure {
public:
    constexpr RelaxedFigure(T value = T{}) noexcept : m_value(value) {}
    RelaxedFigure(const RelaxedFigure& other) noexcept : m_value(other.load()) {}
    RelaxedFigure& operator=(const RelaxedFigure& other) noexcept
    {
        store(other.load());
        return *this;
    }
    RelaxedFigure& operator=(T value) noexcept
    {
        store(value);
        return *this;
    }

    T load() const noexcept { return m_value.load(std::memory_order_relaxed); }
    void store(T value) noexcept
    {
        OtherWrite();
        m_value.store(value, std::memory_order_relaxed);
    }
    operator T() const noexcept { return load(); }

    // The one writer's changes; each gives the value after it.
    T OneWriterAdd(T by) noexcept { return OneWriterSet(static_cast<T>(load() + by)); }
    T OneWriterSubtract(T by) noexcept { return OneWriterSet(static_cast<T>(load() - by)); }
    T OneWriterOr(T bits) noexcept { return OneWriterSet(static_cast<T>(load() | bits)); }
    T OneWriterAnd(T bits) noexcept { return OneWriterSet(static_cast<T>(load() & bits)); }

    // The locked changes of a figure with several writers: the value after
    // the addition; the value before the exchange.
    T AtomicAdd(T by) noexcept
    {
        OtherWrite();
        return static_cast<T>(m_value.fetch_add(by, std::memory_order_relaxed) + by);
    }
    T AtomicExchange(T value) noexcept
    {
        OtherWrite();
        return m_value.exchange(value, std::memory_order_relaxed);
    }

private:
    T OneWriterSet(T value) noexcept
    {
#if defined(__SANITIZE_THREAD__)
        m_oneWriter = 0;
#endif
        m_value.store(value, std::memory_order_relaxed);
        return value;
    }
    void OtherWrite() const noexcept
    {
#if defined(__SANITIZE_THREAD__)
        (void)*static_cast<const volatile unsigned char*>(&m_oneWriter);
#endif
    }

    std::atomic<T> m_value;
#if defined(__SANITIZE_THREAD__)
    unsigned char m_oneWriter = 0;
#endif
};

// Every element of an array of figures set to `value`.
template <typename T, std::size_t N> void StoreAll(RelaxedFigure<T> (&figures)[N], T value = T{}) noexcept
{
    for (RelaxedFigure<T>& figure : figures)
        figure.store(value);
}
