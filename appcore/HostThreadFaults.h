#pragma once
// A thread of the hub or of the simulated board that let an exception out
// (told through QrvPlatform::ReportThreadFault): its one line goes to the
// run's log at once, and the run ends in order with status 1, by the next
// background pass, or, when the run is already ending, by its exit status.
#include <stdexcept>
#include <string>

// Takes the faults for as long as it lives (from the run's log on).
class HostThreadFaults {
public:
    HostThreadFaults();
    ~HostThreadFaults();
    HostThreadFaults(const HostThreadFaults&) = delete;
    HostThreadFaults& operator=(const HostThreadFaults&) = delete;

    // The first fault's line ("appcore: the thread <name> stopped: <what>"),
    // empty while none came.
    static std::string First();
    // Throws a HostThreadFault with the first fault's line, if one came.
    static void ThrowIfAny();
};

// The run ended by a thread's fault; its line is in the run's log already.
class HostThreadFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
