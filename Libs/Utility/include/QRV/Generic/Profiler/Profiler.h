/*
 * Measures how long numbered sections take, in elapsed time and in the calling thread's processor
 * time, and keeps running statistics. Profiler locks and then forwards Enter and Leave to the two
 * measurers of a bench. Measurer keeps start times per thread but its totals are common to all
 * threads, so a section must be entered and left on the same thread. Stat is independent of both
 * and summarizes any series of values its owner feeds it.
 */
#pragma once
// Timing of measured sections per thread, and running statistics.
#include <QRV/Generic/Threading.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace QRV::Generic::Profiler {

// Processor time of the calling thread, with the steady clock's time points.
struct PerThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::steady_clock::time_point;
    static constexpr bool is_steady = false;
    // Two threads' readings are unrelated, so only readings taken on the same thread may be
    // subtracted.
    static time_point now() noexcept;
};

// Clock must return steady_clock time points, as PerThreadClock does, because the start times are
// stored in that type. Nothing here locks the totals; Profiler does it for its items.
template <typename Clock>
class Measurer {
public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Measurer() { Stamps().erase(this); }

    void Start() { Stamps()[this] = Clock::now(); }
    void Stop()
    {
        // Read before the map lookup, so the lookup is not part of the measured time.
        const auto now = Clock::now();
        auto it = Stamps().find(this);
        const auto start = it == Stamps().end() ? time_point() : it->second;
        Add(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count());
    }
    // Adds a duration measured elsewhere, in nanoseconds.
    void Add(std::int64_t d)
    {
        ++m_count;
        m_total += static_cast<std::uint64_t>(d);
        m_last = d;
        // The extremes start at the opposite ends of the range, so the first duration replaces
        // both. Adding 500 and then 200 gives minimum 200, maximum 500, total 700 and count 2.
        if (d < m_min) m_min = d;
        if (d > m_max) m_max = d;
    }

    // Back to the state of a measurer that never ran.
    void Reset()
    {
        // Start times are left alone, so a section open during a reset is still counted when it
        // stops.
        m_last = 0;
        m_min = std::numeric_limits<std::int64_t>::max();
        m_max = std::numeric_limits<std::int64_t>::min();
        m_total = 0;
        m_count = 0;
    }

    std::int64_t GetLast() const { return m_last; }
    std::int64_t GetMin() const { return m_min; }
    std::int64_t GetMax() const { return m_max; }
    std::uint64_t GetTotal() const { return m_total; }
    std::uint32_t GetCount() const { return m_count; }

private:
    static std::unordered_map<const void*, time_point>& Stamps()
    {
        // One map per thread, keyed by the measurer's address, lets several threads time the same
        // bench at once without overwriting each other's start.
        thread_local std::unordered_map<const void*, time_point> stamps;
        return stamps;
    }

    std::int64_t m_last = 0;
    std::int64_t m_min = std::numeric_limits<std::int64_t>::max();
    std::int64_t m_max = std::numeric_limits<std::int64_t>::min();
    std::uint64_t m_total = 0;
    std::uint32_t m_count = 0;
};

template <typename Clock = std::chrono::steady_clock, typename Lock = Mutex>
class Profiler {
public:
    struct Item {
        Measurer<Clock> elapsed;
        Measurer<PerThreadClock> processor;
    };

    // The number of benches is fixed here. That keeps the measurers' addresses, which key the
    // start times, stable and lets the range checks run before the lock is taken.
    explicit Profiler(std::uint32_t count) : m_items(count) {}
    virtual ~Profiler() = default;

    void Enter(std::uint32_t bench)
    {
        if (bench >= m_items.size())
            return;
        std::lock_guard<Lock> g(m_lock);
        m_items[bench].elapsed.Start();
        m_items[bench].processor.Start();
    }
    void Leave(std::uint32_t bench)
    {
        if (bench >= m_items.size())
            return;
        std::lock_guard<Lock> g(m_lock);
        m_items[bench].elapsed.Stop();
        m_items[bench].processor.Stop();
    }
    // Adds a duration measured elsewhere to both measurers of a bench.
    void Add(std::uint32_t bench, std::int64_t ns)
    {
        if (bench >= m_items.size())
            return;
        std::lock_guard<Lock> g(m_lock);
        m_items[bench].processor.Add(ns);
        m_items[bench].elapsed.Add(ns);
    }
    void Reset(std::uint32_t bench)
    {
        if (bench >= m_items.size())
            return;
        std::lock_guard<Lock> g(m_lock);
        m_items[bench].elapsed.Reset();
        m_items[bench].processor.Reset();
    }
    // Calls f(item) under the profiler's lock, for a bench below Size().
    template <typename F> void Read(std::uint32_t bench, F&& f)
    {
        // With a non-recursive Lock, f must not call the profiler's locking methods. A bench out
        // of range throws std::out_of_range, unlike Enter and Leave, which ignore it.
        std::lock_guard<Lock> g(m_lock);
        f(static_cast<const Item&>(m_items.at(bench)));
    }
    // Takes no lock; use Read while other threads may be updating the bench.
    const Item& Get(std::uint32_t bench) const { return m_items.at(bench); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_items.size()); }

private:
    Lock m_lock;
    std::vector<Item> m_items;
};

} // namespace QRV::Generic::Profiler

namespace QRV::Generic {

namespace Detail {
template <typename T> struct StatTraits {
    static constexpr T Max() { return std::numeric_limits<T>::max(); }
    // Uses lowest() because min() of a floating-point type is its smallest positive value, which
    // would hide negative maxima.
    static constexpr T Min() { return std::numeric_limits<T>::lowest(); }
    static constexpr std::int64_t Raw(T v) { return static_cast<std::int64_t>(v); }
};
template <typename R, typename P> struct StatTraits<std::chrono::duration<R, P>> {
    using D = std::chrono::duration<R, P>;
    static constexpr D Max() { return D::max(); }
    static constexpr D Min() { return D::min(); }
};
template <typename T> struct SumOf { using type = std::conditional_t<std::is_unsigned_v<T>, std::uint64_t, std::int64_t>; };
template <typename R, typename P> struct SumOf<std::chrono::duration<R, P>> { using type = std::chrono::duration<R, P>; };
} // namespace Detail

// Last, minimum, maximum and mean of a series of values. Not locked: the owner
// serializes updates.
template <typename T, typename Sum = typename Detail::SumOf<T>::type>
class Stat {
public:
    virtual ~Stat() = default;

    void Add(T v)
    {
        m_last = v;
        if (v > m_max) m_max = v;
        if (v < m_min) m_min = v;
        const Sum sv = static_cast<Sum>(v);
        // When the sum would pass its maximum, it restarts from the mean so far, weighted as one
        // sample. From then on m_samples is smaller than m_count.
        if (Overflows(m_sum, sv)) {
            m_sum = static_cast<Sum>(m_mean);
            m_samples = 1;
        } else {
            m_sum += sv;
            ++m_samples;
        }
        ++m_count;
        // The signed cast keeps a negative sum from being converted to unsigned in the division.
        m_mean = static_cast<T>(m_sum / static_cast<std::int64_t>(m_samples));
        m_valid = true;
    }
    void Reset() { *this = Stat(); }

    T GetLast() const { return m_last; }
    T GetMax() const { return m_max; }
    T GetMin() const { return m_min; }
    T GetMean() const { return m_mean; }
    bool HasValue() const { return m_valid; }
    std::uint64_t GetCount() const { return m_count; }
    // The running sum and the number of values in it (the mean is their quotient).
    Sum GetSum() const { return m_sum; }
    std::uint64_t GetSamples() const { return m_samples; }

    // Puts back a statistic saved or received field by field, as it stood.
    void Restore(T last, T max, T min, T mean, bool valid, Sum sum, std::uint64_t samples, std::uint64_t count)
    {
        // The next Add goes on from sum and samples: restored with 30 and 3, adding 10 gives a
        // mean of 40 / 4 = 10.
        m_last = last;
        m_max = max;
        m_min = min;
        m_mean = mean;
        m_valid = valid;
        m_sum = sum;
        m_samples = samples;
        m_count = count;
    }

private:
    static bool Overflows(Sum sum, Sum v)
    {
        // Sum::max() exists for durations and not for plain numbers, which picks the branch.
        // Subtracting from the maximum keeps the test itself from overflowing: with an 8-bit
        // unsigned Sum, 250 and 10 give 250 > 245, so true.
        if constexpr (requires { Sum::max(); })
            return v.count() > 0 && sum.count() > Sum::max().count() - v.count();
        else
            return v > 0 && sum > std::numeric_limits<Sum>::max() - v;
    }

    T m_last{};
    T m_max = Detail::StatTraits<T>::Min();
    T m_min = Detail::StatTraits<T>::Max();
    T m_mean{};
    bool m_valid = false;
    Sum m_sum{};
    std::uint64_t m_samples = 0;
    std::uint64_t m_count = 0;
};

} // namespace QRV::Generic
