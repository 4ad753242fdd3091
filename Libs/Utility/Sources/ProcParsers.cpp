/*
 * Turns the text of Linux per-thread stat and status files into numbers. PidStatParser reads one
 * line from left to right with a cursor that SkipSpace and Number advance, storing numeric fields
 * under their position in the line, and D later converts a stored tick count to time.
 * PidStatusParser instead looks for four labelled lines in any order. Both return false on failure
 * but may already have overwritten some members, so results count only after true.
 */
#include <QRV/Generic/ProcParsers.h>
#include <QRV/Generic/StringHelpers.h>

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <charconv>
#include <cstring>

namespace QRV::Generic {

IPidStatsInfo::~IPidStatsInfo() = default;
IPidStatusInfo::~IPidStatusInfo() = default;

namespace {
std::uint64_t TicksFromSystem()
{
    const long t = sysconf(_SC_CLK_TCK);
    return t > 0 ? static_cast<std::uint64_t>(t) : 100;
}

// Conversion of each numeric field (3..52 after the name): 'd' signed 32-bit,
// 'u' unsigned 32-bit, 'l' signed long, 'L' unsigned long / long long.
constexpr char kKinds[] =
    "   c"                // 0..2 (pid and name handled apart), 3 state
    "ddddd"               // 4..8
    "u"                   // 9
    "LLLLLL"              // 10..15
    "llllll"              // 16..21
    "L"                   // 22
    "L"                   // 23
    "l"                   // 24
    "LLLLLLLLLLLLL"       // 25..37
    "dd"                  // 38, 39
    "uu"                  // 40, 41
    "LL"                  // 42, 43
    "l"                   // 44
    "LLLLLLL"             // 45..51
    "d";                  // 52
// One letter per index from 0 to kFields, plus the string's terminator, makes kFields + 2.
static_assert(sizeof(kKinds) == PidStatParser::kFields + 2);

bool SkipSpace(const char*& p, const char* end)
{
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p < end;
}

template <typename T>
bool Number(const char*& p, const char* end, T& out)
{
    if (!SkipSpace(p, end))
        return false;
    const char* start = p;
    if constexpr (std::is_unsigned_v<T>) {
        // Like scanf's unsigned conversions, accept a leading sign.
        if (*p == '-' || *p == '+') {
            // Parsing as signed and then casting makes -1 the largest value of T, as wrapping does
            // in scanf.
            std::int64_t v;
            auto r = std::from_chars(p + (*p == '+'), end, v);
            if (r.ec != std::errc() || r.ptr == start + 1)
                return false;
            out = static_cast<T>(v);
            p = r.ptr;
            return true;
        }
    } else if (*p == '+') {
        ++p;
    }
    auto r = std::from_chars(p, end, out);
    if (r.ec != std::errc())
        return false;
    p = r.ptr;
    return true;
}
} // namespace

std::uint64_t PidStatParser::TicksPerSeconds_U64 = TicksFromSystem();

// Ticks are multiplied by the whole nanoseconds per tick: at 100 ticks per second a tick is
// 10,000,000 ns, so 250 ticks give 2.5 s.
std::chrono::nanoseconds PidStatParser::D(int field) const
{
    const std::uint64_t tps = TicksPerSeconds_U64;
    if (tps == 0)
        return std::chrono::nanoseconds(0);
    std::int64_t ns;
    // Tick counts come from outside text: a product beyond 64 bits saturates.
    if (__builtin_mul_overflow(m_values[field], static_cast<std::int64_t>(1000000000ull / tps), &ns))
        ns = m_values[field] < 0 ? INT64_MIN : INT64_MAX;
    return std::chrono::nanoseconds(ns);
}

bool PidStatParser::Parse(const std::string& line)
{
    const char* p = line.data();
    const char* end = p + line.size();
    std::int32_t pid;
    if (!Number(p, end, pid))
        return false;
    m_values[1] = pid;
    if (!SkipSpace(p, end) || *p != '(')
        return false;
    ++p;
    const char* nameStart = p;
    // The name may take 15 characters at most and ends at the first closing bracket; a 16th
    // character fails the check below.
    while (p < end && *p != ')' && p - nameStart < 15)
        ++p;
    if (p == nameStart || p >= end || *p != ')')
        return false;
    m_name.assign(nameStart, p);
    ++p;
    if (!SkipSpace(p, end))
        return false;
    m_state = *p++;
    for (int f = 4; f <= kFields; ++f) {
        bool ok = false;
        switch (kKinds[f]) {
        case 'd': { std::int32_t v = 0; ok = Number(p, end, v); m_values[f] = v; break; }
        case 'u': { std::uint32_t v = 0; ok = Number(p, end, v); m_values[f] = v; break; }
        case 'l': { std::int64_t v = 0; ok = Number(p, end, v); m_values[f] = v; break; }
        // Values above INT64_MAX keep their bits but read as negative in the signed array.
        default: { std::uint64_t v = 0; ok = Number(p, end, v); m_values[f] = static_cast<std::int64_t>(v); break; }
        }
        if (!ok)
            return false;
    }
    return true;
}

// Expands a list such as "0-2,5" to 0, 1, 2, 5. A blank text or a malformed field gives false, and
// out then holds just the fields read before it.
bool PidStatusParser::ParseListOfInt(const std::string& text, std::vector<int>& out)
{
    // Processor and memory-node numbers, and the whole list, stay below 65,536.
    constexpr int kLargest = 65535;
    out.clear();
    const std::string t = Trim(text);
    if (t.empty())
        return false;
    for (const std::string& field : Split(t, ',')) {
        const char* p = field.data();
        const char* end = p + field.size();
        int lo, hi;
        if (!Number(p, end, lo))
            return false;
        hi = lo;
        if (p < end && *p == '-') {
            ++p;
            if (!Number(p, end, hi))
                return false;
        }
        // The bounds on lo and hi come first so that hi - lo cannot overflow, and the size test
        // runs before the loop so that repeated wide ranges cannot grow the list past 65,536
        // entries.
        if (p != end || lo < 0 || hi < lo || hi > kLargest ||
            out.size() + static_cast<std::size_t>(hi - lo) + 1 > static_cast<std::size_t>(kLargest) + 1)
            return false;
        for (int v = lo; v <= hi; ++v)
            out.push_back(v);
    }
    return true;
}

bool PidStatusParser::Parse(const std::string& content)
{
    int matched = 0;
    bool ok = true;
    for (const std::string& line : SplitLines(content)) {
        // Matches at the start of the line only, so a nonvoluntary line does not pass for a
        // voluntary one.
        auto after = [&line](const char* prefix) -> const char* {
            const std::size_t n = std::strlen(prefix);
            return line.compare(0, n, prefix) == 0 ? line.c_str() + n : nullptr;
        };
        if (const char* v = after("voluntary_ctxt_switches:")) {
            m_voluntary = std::strtoll(v, nullptr, 10);
            ++matched;
        } else if (const char* v = after("nonvoluntary_ctxt_switches:")) {
            m_involuntary = std::strtoll(v, nullptr, 10);
            ++matched;
        } else if (const char* v = after("Cpus_allowed_list:")) {
            // A bad list clears ok without ending the loop, so later lines are still read.
            ok &= ParseListOfInt(v, m_cpus);
            ++matched;
        } else if (const char* v = after("Mems_allowed_list:")) {
            ok &= ParseListOfInt(v, m_mems);
            ++matched;
        }
    }
    return ok && matched == 4;
}

} // namespace QRV::Generic
