#pragma once

#include "Core/System/IComparable.hpp"
#include "Core/System/IHashable.hpp"
#include "Core/System/Object.hpp"

namespace Jvx::System {

class String;

// A signed interval of 100-ns ticks. Sums and differences wrap without a report.
class TimeSpan : public Object, public IComparable, public IHashable {
public:
    static constexpr long long TicksPerMillisecond = 10000LL;
    static constexpr long long TicksPerSecond = 10000000LL;
    static constexpr long long TicksPerMinute = 600000000LL;
    static constexpr long long TicksPerHour = 36000000000LL;
    static constexpr long long TicksPerDay = 864000000000LL;

    TimeSpan() noexcept = default;
    TimeSpan(long long ticks) noexcept : ticks_(ticks) {}
    TimeSpan(TimeSpan const& other);
    TimeSpan& operator=(TimeSpan const& other);
    ~TimeSpan() override;

    long long Ticks() const noexcept { return ticks_; }

    TimeSpan& operator+=(TimeSpan const& other);
    TimeSpan& operator-=(TimeSpan const& other);
    TimeSpan operator+(TimeSpan const& other) const;
    TimeSpan operator-(TimeSpan const& other) const;
    TimeSpan& operator++();
    TimeSpan& operator--();
    TimeSpan operator++(int);
    TimeSpan operator--(int);

    TimeSpan Add(TimeSpan const& other) const;
    // The absolute value; the most negative tick count: OverflowException.
    TimeSpan Duration() const;
    // Rounded to whole milliseconds (halves up); beyond the tick range:
    // OverflowException.
    static TimeSpan FromMilliseconds(double milliseconds);

    bool Equals(Object const& obj) const override;
    bool Equals(TimeSpan const& other) const;
    static bool Equals(TimeSpan const& a, TimeSpan const& b);
    int CompareTo(IComparable const& obj) const override;
    int CompareTo(TimeSpan const& other) const;
    static int Compare(TimeSpan const& a, TimeSpan const& b);
    int GetHashCode() const override;

    // [-][d.]hh:mm:ss[.fffffff]
    String ToString() const override;
    // Reads the fields between '-', ':', '.' and NUL by their count.
    static TimeSpan Parse(String const& text);
    static bool TryParse(String const& text, TimeSpan& result);

private:
    long long ticks_ = 0;
};

} // namespace Jvx::System
