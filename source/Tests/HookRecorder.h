#pragma once
// Installs an assertion handler for the life of the object and keeps every
// report it receives.
#include <Assertion.h>

#include <string>
#include <utility>
#include <vector>

class HookRecorder
{
public:
    using Report = std::pair<std::string, int>;

    HookRecorder() { AssertionFailedHandlerSet(&HookRecorder::Handler, reinterpret_cast<std::uintptr_t>(this)); }
    ~HookRecorder() { AssertionFailedHandlerSet(nullptr, 0); }
    HookRecorder(const HookRecorder&) = delete;
    HookRecorder& operator=(const HookRecorder&) = delete;

    std::vector<Report> Take() { return std::exchange(m_Reports, {}); }

private:
    static void Handler(std::uintptr_t context, const char* file, int line)
    {
        reinterpret_cast<HookRecorder*>(context)->m_Reports.emplace_back(file, line);
    }

    std::vector<Report> m_Reports;
};
