#pragma once
// A figure that one thread writes while others read it (the supervisor's
// records, read by the debug screens, the reports and the watchdog): a
// relaxed atomic that reads and assigns like the plain value. Each read and
// each store is one plain move on the processors the server runs on, so the
// real-time thread pays nothing for it. The operators that change it (++,
// +=, |=, ...) read and then store, without a locked instruction: for a
// figure written by one thread at a time (or under one lock). Add is the
// locked addition, for a counter that another thread may reset meanwhile:
// the reset is never undone by an addition that read the value before it.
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
    void store(T value) noexcept { m_value.store(value, std::memory_order_relaxed); }
    operator T() const noexcept { return load(); }

    RelaxedFigure& operator+=(T by) noexcept
    {
        store(static_cast<T>(load() + by));
        return *this;
    }
    RelaxedFigure& operator-=(T by) noexcept
    {
        store(static_cast<T>(load() - by));
        return *this;
    }
    RelaxedFigure& operator|=(T bits) noexcept
    {
        store(static_cast<T>(load() | bits));
        return *this;
    }
    RelaxedFigure& operator&=(T bits) noexcept
    {
        store(static_cast<T>(load() & bits));
        return *this;
    }
    T operator++() noexcept
    {
        const T next = static_cast<T>(load() + 1);
        store(next);
        return next;
    }
    T operator++(int) noexcept
    {
        const T before = load();
        store(static_cast<T>(before + 1));
        return before;
    }
    T operator--() noexcept
    {
        const T next = static_cast<T>(load() - 1);
        store(next);
        return next;
    }

    // The locked addition; the value after it.
    T Add(T by) noexcept { return static_cast<T>(m_value.fetch_add(by, std::memory_order_relaxed) + by); }

private:
    std::atomic<T> m_value;
};

// Every element of an array of figures set to `value`.
template <typename T, std::size_t N> void StoreAll(RelaxedFigure<T> (&figures)[N], T value = T{}) noexcept
{
    for (RelaxedFigure<T>& figure : figures)
        figure.store(value);
}
