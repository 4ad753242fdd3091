/*
 * Takes the figures of a long soak from what a running process leaves on disk, and judges the
 * series gathered. The two readers answer with either a figure or a cause and a sentence telling
 * why there is none, so that a missing number is not mistaken for zero. Both keep state from one
 * reading to the next, the last "fields" value in one and an open folder descriptor in the other,
 * so the same object has to serve a whole soak. The memory trend and the failure windows are plain
 * functions of their arguments.
 */
#include "MorbClient/SoakFigures.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

namespace Sim::Morb {

namespace {

// "NAME N" with N a whole number and nothing after it.
bool NumberLine(const std::string& line, const char* name, unsigned long long& value)
{
    // The space belongs to the prefix, so "fields 4242" gives 4242, while "fieldset 1", "fields "
    // and "fields 12x" are refused. A refused line leaves value as it was.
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

// A figure needs two readings with different "fields" values: after 4242, a second 4242 gives
// NotMoved and 4252 lets the figure through.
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
        // The first line that parses wins; the short circuit keeps later ones from overwriting it.
        haveFields = haveFields || NumberLine(line, "fields", fields);
        if (!haveTooLate)
            haveTooLate = std::sscanf(line.c_str(), "too-late %ld %ld", &blanking, &command) == 2 && blanking >= 0 &&
                          command >= 0;
    }
    // Returning before m_fields is touched keeps the last good value as the base for the next
    // comparison.
    if (!haveFields) {
        r.why = Why::NoFieldsLine;
        r.reason = "the figures file " + m_path + " has no \"fields\" line";
        return r;
    }
    const bool first = !m_haveFields;
    // Any difference counts as movement, a smaller number included.
    const bool moved = m_haveFields && fields != m_fields;
    const unsigned long long before = m_fields;
    m_haveFields = true;
    // Stored whatever the outcome below, so each comparison is with the reading just before, not
    // with the last figure taken.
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
        // The two numbers of the line are added: "too-late 2 3" gives 5.
        r.tooLate = blanking + command;
    }
    return r;
}

namespace {

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The first log file of the folder that process `pid` holds open but that
// is no longer in it ("" when none); nothing when its open files cannot be
// read, which cannot tell.
std::optional<std::string> RemovedLogHeldBy(int pid, const std::string& folder)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr)
        return std::nullopt;
    std::string removed;
    const std::string deleted = " (deleted)";
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        char target[PATH_MAX];
        // readlink writes no terminating zero; the length it returns bounds the string built
        // below.
        const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        std::string path(target, static_cast<std::size_t>(n));
        if (!EndsWith(path, deleted))
            continue;
        // Linux appends " (deleted)" to the link of an unlinked file: "/r/log/a.log (deleted)"
        // becomes "/r/log/a.log" before it is matched.
        path.resize(path.size() - deleted.size());
        // The slash after the folder keeps "/r/log2/a.log" out of "/r/log", and a further slash
        // means a subfolder, which is not counted below either.
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && EndsWith(path, ".log") &&
            path.find('/', folder.size() + 1) == std::string::npos) {
            removed = path;
            break;
        }
    }
    ::closedir(d);
    return removed;
}

} // namespace

RunLogs::RunLogs(std::string folder, std::vector<std::string> texts, int writer)
    : m_folder(std::move(folder)), m_texts(std::move(texts)), m_writer(writer)
{
    // Paths are built as folder + "/" + name, so "/r/log//" becomes "/r/log"; a lone "/" stays.
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

RunLogs::~RunLogs()
{
    if (m_held >= 0)
        ::close(m_held);
}

// Every check that the logs on disk are still the ones being written comes before the counting,
// since a removed or replaced log would otherwise give a low count that looks good.
RunLogs::Reading RunLogs::Read()
{
    Reading r;
    if (m_held < 0) {
        // The descriptor stays open between readings and pins the first folder seen, so one made
        // later under the same name cannot pass for it.
        m_held = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_held < 0) {
            r.why = Why::NoFolder;
            r.reason = "the log folder " + m_folder + " is not there";
            return r;
        }
        char canonical[PATH_MAX];
        // The links under /proc show resolved paths, so the comparison needs the folder without
        // symbolic links.
        m_canonical = ::realpath(m_folder.c_str(), canonical) != nullptr ? canonical : m_folder;
    }
    struct stat held {};
    // A removed directory has no links left, though its descriptor still works.
    if (::fstat(m_held, &held) != 0 || held.st_nlink == 0) {
        struct stat now {};
        const bool there = ::stat(m_folder.c_str(), &now) == 0;
        r.why = there ? Why::FolderReplaced : Why::NoFolder;
        r.reason = there ? "the log folder " + m_folder +
                               " was made anew since the first reading: the run writes into the one removed"
                         : "the log folder " + m_folder + " is gone (removed while the run went on)";
        return r;
    }
    // A writer of 0 or less skips this check.
    if (m_writer > 0) {
        const std::optional<std::string> removed = RemovedLogHeldBy(m_writer, m_canonical);
        if (!removed) {
            r.why = Why::WriterUnreadable;
            r.reason = "the files the run holds open cannot be read (/proc/" + std::to_string(m_writer) + "/fd)";
            return r;
        }
        if (!removed->empty()) {
            r.why = Why::LogRemoved;
            r.reason = "the run writes into " + *removed + ", which was removed";
            return r;
        }
    }
    // One total per text, in the order of m_texts, counted afresh over whole files at each
    // reading.
    std::vector<long> counts(m_texts.size(), 0);
    bool any = false;
    if (DIR* d = ::opendir(m_folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() < 5 || !EndsWith(name, ".log"))
                continue;
            std::ifstream in(m_folder + "/" + name, std::ios::binary);
            if (!in)
                continue;
            // An empty log still counts as a file, so its zeros are a real figure, unlike a folder
            // without logs.
            any = true;
            std::stringstream all;
            all << in.rdbuf();
            const std::string text = all.str();
            // The search resumes one character on, so overlapping matches count: "aa" is twice in
            // "aaa".
            for (std::size_t k = 0; k < m_texts.size(); ++k)
                for (std::size_t at = text.find(m_texts[k]); at != std::string::npos; at = text.find(m_texts[k], at + 1))
                    ++counts[k];
        }
        ::closedir(d);
    }
    if (!any) {
        r.why = Why::NoLogFile;
        r.reason = "no log file in " + m_folder;
        return r;
    }
    r.why = Why::Taken;
    r.counts = std::move(counts);
    return r;
}

// The slope is a least-squares line through all samples. Hours 0, 1, 2 with 100, 102, 104 MB give
// d = 3*5 - 3*3 = 6 and (3*310 - 3*306) / 6 = 2 MB per hour, a growth of 4 MB.
MemoryTrend JudgeMemory(const std::vector<double>& hours, const std::vector<double>& mb, double limitMbPerHour,
                        double limitMb)
{
    MemoryTrend trend;
    // Samples without a partner in the other list are left out.
    const std::size_t n = std::min(hours.size(), mb.size());
    if (n == 0)
        return trend;
    trend.lowMb = *std::min_element(mb.begin(), mb.begin() + static_cast<std::ptrdiff_t>(n));
    trend.highMb = *std::max_element(mb.begin(), mb.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < 2)
        return trend;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += hours[i];
        sy += mb[i];
        sxx += hours[i] * hours[i];
        sxy += hours[i] * mb[i];
    }
    const double count = static_cast<double>(n);
    const double d = count * sxx - sx * sx;
    // d is 0 when all samples share one time, which has no slope.
    trend.mbPerHour = d == 0 ? 0 : (count * sxy - sx * sy) / d;
    // Growth follows the fitted line from first to last sample, so hours must be in time order.
    trend.growthMb = trend.mbPerHour * (hours[n - 1] - hours[0]);
    // Either limit is enough, and a value equal to its limit is no finding.
    trend.finding = trend.mbPerHour > limitMbPerHour || trend.growthMb > limitMb;
    return trend;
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
        // The gap runs from the latest failure, not the window's start: with a gap of 10, failures
        // at 0, 8, 16 and 30 make windows 0 to 16 and 30 to 30. gapSeconds must not be negative,
        // or the first failure would not enter its own window and i would never advance.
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
        // Reasons stand in order of first appearance, as in "0.0 s to 16.0 s: 3 failed (2 timeout,
        // 1 refused)".
        for (const auto& [why, n] : reasons)
            text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + why;
        char head[96];
        std::snprintf(head, sizeof head, "%.1f s to %.1f s: %ld failed (", start, end, count);
        windows.push_back(head + text + ")");
    }
    return windows;
}

} // namespace Sim::Morb
