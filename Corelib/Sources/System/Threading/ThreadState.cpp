#include "Core/System/Threading/ThreadState.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "Core/System/String.hpp"

namespace Jvx::System::Threading {

namespace {

struct Row {
    int value;
    char const* name;
};

constexpr Row kStates[] = {
    {0, "Running"},  {1, "StopRequested"},  {2, "SuspendRequested"}, {4, "Background"},      {8, "Unstarted"},
    {16, "Stopped"}, {32, "WaitSleepJoin"}, {64, "Suspended"},       {128, "AbortRequested"}, {256, "Aborted"},
};
constexpr int kStateCount = sizeof kStates / sizeof kStates[0];

constexpr Row kPriorities[] = {
    {0, "Lowest"}, {1, "BelowNormal"}, {2, "Normal"}, {3, "AboveNormal"}, {4, "Highest"},
};

bool ParseDecimal(std::string const& text, int& value)
{
    char const* begin = text.c_str();
    while (*begin == ' ') {
        ++begin;
    }
    if (*begin == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(begin, &end, 10);
    while (*end == ' ') {
        ++end;
    }
    if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX || end == begin) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

std::string Trim(std::string const& part)
{
    std::size_t first = part.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return part.substr(first, part.find_last_not_of(' ') - first + 1);
}

} // namespace

ThreadState::~ThreadState() = default;

String ThreadState::ToString() const
{
    if (value_ == 0) {
        return String(kStates[0].name);
    }
    std::string text;
    int remaining = value_;
    for (int i = kStateCount - 1; i > 0; --i) { // highest flag first
        int f = kStates[i].value;
        if ((remaining & f) == f) {
            text = text.empty() ? std::string(kStates[i].name) : std::string(kStates[i].name) + ", " + text;
            remaining -= f;
        }
    }
    if (remaining > 0 || remaining < 0 || text.empty()) {
        return String(std::to_string(value_));
    }
    return String(text);
}

bool ThreadState::IsValid() const noexcept
{
    int remaining = value_;
    for (int i = kStateCount - 1; i > 0; --i) {
        int f = kStates[i].value;
        if ((remaining & f) == f) {
            remaining -= f;
        }
    }
    return remaining == 0;
}

bool ThreadState::TryParse(String const& text, bool ignoreCase, ThreadState& result)
{
    result = ThreadState(0);
    std::string const& whole = text.Text().bytes();
    if (whole.find(',') == std::string::npos) {
        int number = 0;
        if (ParseDecimal(whole, number)) {
            result = ThreadState(number);
            return true;
        }
    }
    int value = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = whole.find(',', start);
        String part(Trim(whole.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        bool matched = false;
        for (Row const& row : kStates) {
            if (String::Compare(part, String(row.name), ignoreCase) == 0) {
                value += row.value;
                matched = true;
                break;
            }
        }
        result = ThreadState(value);
        if (!matched) {
            return false;
        }
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

ThreadPriority::~ThreadPriority() = default;

String ThreadPriority::ToString() const
{
    for (Row const& row : kPriorities) {
        if (row.value == value_) {
            return String(row.name);
        }
    }
    return String(std::to_string(value_));
}

} // namespace Jvx::System::Threading
