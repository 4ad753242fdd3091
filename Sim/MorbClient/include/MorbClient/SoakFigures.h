#pragma once
// What a soak run reads of the run it drives and how it tells its failures:
// the interrupts too late, from the run's figures file, taken only while
// that file moves; the failed requests, in windows in time order.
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

struct Failure {
    double at = 0;   // seconds since the start, when the request was made
    std::string why; // "keepalive: status 0xC0090201"
};

// Failures less than `gapSeconds` apart make one window; the windows in
// time order, each "735.2 s to 737.2 s: 3 failed (2 keepalive: ..., 1 link
// open: ...)" with its reasons in the order first met.
std::vector<std::string> FailureWindows(std::vector<Failure> failures, double gapSeconds);

} // namespace Sim::Morb
