#pragma once
// What a soak run reads of the run it drives and how it tells its failures:
// the interrupts too late, from the run's figures file, taken only while
// that file moves; the counts of its log lines, taken only from the files
// it still writes; the failed requests, in windows in time order.
#include <string>
#include <vector>

namespace Sim::Morb {

// The figures file of a simulated run, which appcore --simulate rewrites
// whole every second ("fields F", "too-late B C", ...). A file that a run
// killed outright left behind, or that of a run that is held, keeps its
// "fields" line: its figures are not taken.
class RunFiguresFile {
public:
    enum class Why { Taken, NoFile, NoFieldsLine, FirstReading, NotMoved, NoTooLateLine };
    struct Reading {
        long tooLate = -1; // blanking + command; -1 when not taken
        Why why = Why::NoFile;
        std::string reason; // why not taken ("" when taken)
    };

    explicit RunFiguresFile(std::string path) : m_path(std::move(path)) {}
    // A reading now: the figure only when the "fields" line moved since the
    // last reading that had one.
    Reading Read();

private:
    std::string m_path;
    bool m_haveFields = false;
    unsigned long long m_fields = 0;
};

// The run's log files (*.log in its log folder), which the run appends to:
// how many lines hold each of a few texts. The counts are taken only from
// the files the run still writes: a folder removed or made anew since the
// first reading, or a log file of the folder that the run holds open but
// that was removed, gives no counts but the reason (the run's lines then
// go where no reader finds them, and a count of what is left would pass for
// a clean run).
class RunLogs {
public:
    enum class Why { Taken, NoFolder, FolderReplaced, LogRemoved, WriterUnreadable, NoLogFile };
    struct Reading {
        std::vector<long> counts; // one a text; empty when not taken
        Why why = Why::NoFolder;
        std::string reason; // why not taken ("" when taken)
    };

    // `writer`: the run's process, whose open files tell whether it still
    // writes into the folder's files (0: not looked at).
    RunLogs(std::string folder, std::vector<std::string> texts, int writer = 0);
    ~RunLogs();
    RunLogs(const RunLogs&) = delete;
    RunLogs& operator=(const RunLogs&) = delete;
    Reading Read();

private:
    std::string m_folder;
    std::vector<std::string> m_texts;
    int m_writer;
    // The folder of the first reading, held open: once removed it has no
    // link left, whatever is at its path then.
    int m_held = -1;
    std::string m_canonical;
};

// The trend of a run's memory over the samples after its warm-up: the
// least-squares line through them, its slope and the growth it makes over
// their span, and their lowest and highest. A finding when the slope is
// above `limitMbPerHour` or the growth above `limitMb`: a short run judges
// its slope, a long one whether it stayed flat within the limit.
struct MemoryTrend {
    double mbPerHour = 0;
    double growthMb = 0;
    double lowMb = 0, highMb = 0;
    bool finding = false;
};
MemoryTrend JudgeMemory(const std::vector<double>& hours, const std::vector<double>& mb, double limitMbPerHour,
                        double limitMb);

struct Failure {
    double at = 0;   // seconds since the start, when the request was made
    std::string why; // "keepalive: status 0xC0090201"
};

// Failures less than `gapSeconds` apart make one window; the windows in
// time order, each "735.2 s to 737.2 s: 3 failed (2 keepalive: ..., 1 link
// open: ...)" with its reasons in the order first met.
std::vector<std::string> FailureWindows(std::vector<Failure> failures, double gapSeconds);

} // namespace Sim::Morb
