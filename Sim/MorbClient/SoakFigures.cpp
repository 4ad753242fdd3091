#include "MorbClient/SoakFigures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

namespace Sim::Morb {

namespace {

// "NAME N" with N a whole number and nothing after it.
bool NumberLine(const std::string& line, const char* name, unsigned long long& value)
{
    const std::string prefix = std::string(name) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0 || line.size() == prefix.size())
        return false;
    unsigned long long n = 0;
    for (std::size_t i = prefix.size(); i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        n = n * 10 + static_cast<unsigned long long>(line[i] - '0');
    }
    value = n;
    return true;
}

} // namespace

RunFiguresFile::Reading RunFiguresFile::Read()
{
    Reading r;
    std::ifstream in(m_path, std::ios::binary);
    if (!in) {
        r.why = Why::NoFile;
        r.reason = "no figures file " + m_path + " (no run writes it)";
        return r;
    }
    bool haveFields = false, haveTooLate = false;
    unsigned long long fields = 0;
    long blanking = 0, command = 0;
    for (std::string line; std::getline(in, line);) {
        haveFields = haveFields || NumberLine(line, "fields", fields);
        if (!haveTooLate)
            haveTooLate = std::sscanf(line.c_str(), "too-late %ld %ld", &blanking, &command) == 2 && blanking >= 0 &&
                          command >= 0;
    }
    if (!haveFields) {
        r.why = Why::NoFieldsLine;
        r.reason = "the figures file " + m_path + " has no \"fields\" line";
        return r;
    }
    const bool first = !m_haveFields;
    const bool moved = m_haveFields && fields != m_fields;
    const unsigned long long before = m_fields;
    m_haveFields = true;
    m_fields = fields;
    if (first) {
        r.why = Why::FirstReading;
        r.reason = "the first reading of " + m_path + ": a figure is taken once its \"fields\" line moves";
    } else if (!moved) {
        r.why = Why::NotMoved;
        r.reason = "the \"fields\" line of " + m_path + " did not move since the last reading (fields " +
                   std::to_string(before) + "): a run that ended or is held";
    } else if (!haveTooLate) {
        r.why = Why::NoTooLateLine;
        r.reason = "the figures file " + m_path + " has no \"too-late\" line";
    } else {
        r.why = Why::Taken;
        r.tooLate = blanking + command;
    }
    return r;
}

std::vector<std::string> FailureWindows(std::vector<Failure> failures, double gapSeconds)
{
    // Answers are told as they end, a request that waited its whole limit
    // after those made later: the windows go by when each was made.
    std::stable_sort(failures.begin(), failures.end(), [](const Failure& a, const Failure& b) { return a.at < b.at; });
    std::vector<std::string> windows;
    std::size_t i = 0;
    while (i < failures.size()) {
        const double start = failures[i].at;
        double end = start;
        std::vector<std::pair<std::string, long>> reasons;
        long count = 0;
        for (; i < failures.size() && failures[i].at - end <= gapSeconds; ++i) {
            end = failures[i].at;
            ++count;
            auto found = std::find_if(reasons.begin(), reasons.end(),
                                      [&](const auto& r) { return r.first == failures[i].why; });
            if (found == reasons.end())
                reasons.emplace_back(failures[i].why, 1);
            else
                ++found->second;
        }
        std::string text;
        for (const auto& [why, n] : reasons)
            text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + why;
        char head[96];
        std::snprintf(head, sizeof head, "%.1f s to %.1f s: %ld failed (", start, end, count);
        windows.push_back(head + text + ")");
    }
    return windows;
}

} // namespace Sim::Morb
