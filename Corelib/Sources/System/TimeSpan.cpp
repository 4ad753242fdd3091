/*
 * Implements a time span held as one signed 64-bit count of ticks, with arithmetic, comparison,
 * hashing and conversion to and from text. Addition and subtraction wrap around on overflow, while
 * FromMilliseconds throws. ToString and Parse share one text form, [-][d.]hh:mm:ss[.fffffff], so
 * what the first writes the second can read. Null references are tested explicitly in comparisons,
 * where null sorts before any value.
 */
#include "Core/System/TimeSpan.hpp"

#include <vector>

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Double.hpp"
#include "Core/System/Exception.hpp"
#include "Core/System/FormatException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Math.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/OverflowException.hpp"
#include "Core/System/Ref.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"
#include "NoProvider.hpp"

namespace Jvx::System {

namespace {

// Signed overflow is undefined in C++, unsigned overflow is not. Sum and Difference therefore
// compute on unsigned values and convert back, so the largest value plus 1 becomes the smallest.
unsigned long long Wrap(long long v)
{
    return static_cast<unsigned long long>(v);
}

long long Sum(long long a, long long b)
{
    return static_cast<long long>(Wrap(a) + Wrap(b));
}

long long Difference(long long a, long long b)
{
    return static_cast<long long>(Wrap(a) - Wrap(b));
}

// Drops the sign, because ToString writes the minus once in front. The parts of a negative span
// are themselves negative or zero, since division truncates toward zero.
String Field(long long value, char const* format)
{
    long long const magnitude = value < 0 ? -value : value;
    return Int32(static_cast<int>(magnitude)).ToString(String(format));
}

} // namespace

TimeSpan::TimeSpan(TimeSpan const& other) : Object(other), IComparable(other), IHashable(other)
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentNullException);
    }
    ticks_ = other.ticks_;
}

TimeSpan& TimeSpan::operator=(TimeSpan const& other)
{
    ticks_ = other.ticks_;
    return *this;
}

TimeSpan::~TimeSpan() = default;

TimeSpan& TimeSpan::operator+=(TimeSpan const& other)
{
    ticks_ = Sum(ticks_, other.ticks_);
    return *this;
}

TimeSpan& TimeSpan::operator-=(TimeSpan const& other)
{
    ticks_ = Difference(ticks_, other.ticks_);
    return *this;
}

TimeSpan TimeSpan::operator+(TimeSpan const& other) const
{
    return TimeSpan(Sum(ticks_, other.ticks_));
}

TimeSpan TimeSpan::operator-(TimeSpan const& other) const
{
    return TimeSpan(Difference(ticks_, other.ticks_));
}

TimeSpan& TimeSpan::operator++()
{
    ticks_ = Sum(ticks_, 1);
    return *this;
}

TimeSpan& TimeSpan::operator--()
{
    ticks_ = Difference(ticks_, 1);
    return *this;
}

TimeSpan TimeSpan::operator++(int)
{
    TimeSpan before(ticks_);
    ++*this;
    return before;
}

TimeSpan TimeSpan::operator--(int)
{
    TimeSpan before(ticks_);
    --*this;
    return before;
}

TimeSpan TimeSpan::Add(TimeSpan const& other) const
{
    if (IsNullRef(other)) {
        JVX_THROW(ArgumentNullException);
    }
    return TimeSpan(Sum(ticks_, other.ticks_));
}

TimeSpan TimeSpan::Duration() const
{
    return TimeSpan(Math::Abs(ticks_));
}

// The argument becomes an integer before it is scaled, so the result is always a whole number of
// milliseconds. The multiplication is checked and throws OverflowException instead of wrapping.
TimeSpan TimeSpan::FromMilliseconds(double milliseconds)
{
    long long const whole = Double(milliseconds).ToInt64(Detail::NoProvider());
    long long ticks;
    if (__builtin_mul_overflow(whole, TicksPerMillisecond, &ticks)) {
        JVX_THROW(OverflowException);
    }
    return TimeSpan(ticks);
}

bool TimeSpan::Equals(TimeSpan const& other) const
{
    return !IsNullRef(other) && ticks_ == other.ticks_;
}

bool TimeSpan::Equals(Object const& obj) const
{
    if (IsNullRef(obj)) {
        return false;
    }
    auto const* t = dynamic_cast<TimeSpan const*>(&obj);
    return t != nullptr && Equals(*t);
}

// Two nulls are equal. If only b is null, the member function returns false.
bool TimeSpan::Equals(TimeSpan const& a, TimeSpan const& b)
{
    if (IsNullRef(a)) {
        return IsNullRef(b);
    }
    return a.Equals(b);
}

int TimeSpan::CompareTo(TimeSpan const& other) const
{
    if (IsNullRef(other)) {
        return 1;
    }
    return ticks_ < other.ticks_ ? -1 : (ticks_ > other.ticks_ ? 1 : 0);
}

// An object of another type is treated like null: this span counts as the greater one.
int TimeSpan::CompareTo(IComparable const& obj) const
{
    if (IsNullRef(obj)) {
        return 1;
    }
    auto const* t = dynamic_cast<TimeSpan const*>(&obj);
    return t == nullptr ? 1 : CompareTo(*t);
}

int TimeSpan::Compare(TimeSpan const& a, TimeSpan const& b)
{
    if (IsNullRef(a)) {
        return IsNullRef(b) ? 0 : -1;
    }
    if (IsNullRef(b)) {
        return 1;
    }
    return a.CompareTo(b);
}

// Folds the upper 32 bits into the lower ones, so large spans that differ only in the upper half
// still get different codes. Unequal values can collide: 1 and 2^32 both give 1.
int TimeSpan::GetHashCode() const
{
    auto const bits = static_cast<unsigned long long>(ticks_);
    return static_cast<int>(static_cast<unsigned>(bits) ^ static_cast<unsigned>(bits >> 32));
}

String TimeSpan::ToString() const
{
    std::string text;
    if (ticks_ < 0) {
        text += "-";
    }
    long long const days = ticks_ / TicksPerDay;
    long long const inDay = ticks_ % TicksPerDay;
    if (days != 0) {
        text += Field(days, "d").c_str();
        text += ".";
    }
    text += Field(inDay / TicksPerHour, "d2").c_str();
    text += ":";
    text += Field(inDay % TicksPerHour / TicksPerMinute, "d2").c_str();
    text += ":";
    text += Field(inDay % TicksPerHour % TicksPerMinute / TicksPerSecond, "d2").c_str();
    // Written as seven digits, three for milliseconds and four for the ticks below them, or left
    // out when zero. A span of -1.5 s has a fraction of -5000000, giving 500 and 0, and the text
    // is -00:00:01.5000000.
    long long const fraction = ticks_ % TicksPerSecond;
    if (fraction != 0) {
        text += ".";
        text += Field(fraction / TicksPerMillisecond, "d3").c_str();
        text += Field(fraction % TicksPerMillisecond, "d4").c_str();
    }
    return String(text);
}

TimeSpan TimeSpan::Parse(String const& text)
{
    if (IsNullRef(text)) {
        JVX_THROW(ArgumentNullException);
    }
    // Fields between the separators, empty ones dropped; code-point positions
    // of the last '-', ':' and '.'.
    std::vector<String> fields;
    std::vector<char32> current;
    int lastDash = -1, lastColon = -1, lastPoint = -1;
    int index = 0;
    // Ends the current field. Nothing is added when no characters were collected, so a leading
    // minus or two separators in a row produce no empty field.
    auto flush = [&]() {
        if (!current.empty()) {
            fields.emplace_back(current.data(), static_cast<int>(current.size()));
            current.clear();
        }
    };
    for (unsigned cp : text.Text()) {
        if (cp == '-' || cp == ':' || cp == '.' || cp == 0) {
            flush();
            if (cp == '-') {
                lastDash = index;
            } else if (cp == ':') {
                lastColon = index;
            } else if (cp == '.') {
                lastPoint = index;
            }
        } else {
            current.push_back(char32(cp));
        }
        // Counts separators too, so the recorded positions refer to the whole text.
        ++index;
    }
    flush();
    std::size_t const n = fields.size();
    if (n >= 6) {
        JVX_THROW(FormatException);
    }
    // A fraction of exactly seven digits after the last '.' is read as such
    // also without days: h:m:s.fffffff, the form that ToString writes.
    bool fractionWithoutDays = n == 4 && lastPoint > lastColon && lastColon >= 0 && fields[3].Length() == 7;
    // With five fields the last is the fraction, and its digits count as ticks only if there are
    // exactly seven.
    if (n == 5 && fields[4].Length() != 7) {
        JVX_THROW(FormatException);
    }
    long long days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
    std::size_t i = 0;
    // Consumes the fields from left to right, so the order of the calls in each case below decides
    // which unit a field belongs to.
    auto next = [&]() { return static_cast<long long>(Int32::Parse(fields[i++])); };
    // The number of fields picks the units: 5 is five days, 1:30 is one hour and thirty minutes,
    // 1:30:15 adds seconds. Four fields are days to seconds, unless the last was recognised as a
    // fraction. No field at all leaves everything zero.
    switch (n) {
    case 0:
        break;
    case 1:
        days = next();
        break;
    case 2:
        hours = next();
        minutes = next();
        break;
    case 3:
        hours = next();
        minutes = next();
        seconds = next();
        break;
    case 4:
        if (fractionWithoutDays) {
            hours = next();
            minutes = next();
            seconds = next();
            fraction = next();
        } else {
            days = next();
            hours = next();
            minutes = next();
            seconds = next();
        }
        break;
    default:
        days = next();
        hours = next();
        minutes = next();
        seconds = next();
        fraction = next();
        break;
    }
    // A minus is accepted only as the very first character. Since the last one is recorded, a
    // second minus anywhere is caught as well.
    if (lastDash > 0) {
        JVX_THROW(FormatException);
    }
    // The fraction has to follow a point, so 1.2:3:4:5000000 is refused.
    if (n == 5 && lastColon > lastPoint) {
        JVX_THROW(FormatException);
    }
    // Splits the seven digits into milliseconds and single ticks: 0012345 gives 1 and 2345.
    long long const milliseconds = fraction / 10000;
    long long const remainder = fraction % 10000;
    // The cast turns a negative value into a huge one, so a single comparison covers both ends of
    // the range.
    auto beyond = [](long long v, unsigned long long limit) { return static_cast<unsigned long long>(v) > limit; };
    if (beyond(hours, 24) || beyond(minutes, 60) || beyond(milliseconds, 999) || beyond(seconds, 60)) {
        JVX_THROW(OverflowException);
    }
    unsigned long long ticks = Wrap(days) * Wrap(TicksPerDay) + Wrap(hours) * Wrap(TicksPerHour) +
                               Wrap(minutes) * Wrap(TicksPerMinute) + Wrap(seconds) * Wrap(TicksPerSecond) +
                               Wrap(milliseconds) * Wrap(TicksPerMillisecond) + Wrap(remainder);
    // Negating the unsigned total lets the smallest span survive a round trip: its magnitude,
    // 2^63, doesn't fit a signed 64-bit integer.
    if (text.Length() > 0 && text[0] == char32('-')) {
        ticks = 0ULL - ticks;
    }
    return TimeSpan(static_cast<long long>(ticks));
}

// Parses into a local first, so result keeps its old value when Parse throws.
bool TimeSpan::TryParse(String const& text, TimeSpan& result)
{
    try {
        TimeSpan parsed = Parse(text);
        result = parsed;
        return true;
    } catch (Exception const&) {
        return false;
    }
}

} // namespace Jvx::System
