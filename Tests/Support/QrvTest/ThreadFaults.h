#pragma once
// The faults threads tell (QrvPlatform::ReportThreadFault) while a test
// looks: taken by the process's one hook, each as "<thread>: <what>".
#include <ThreadFault.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QrvTest {

class ThreadFaults {
public:
    ThreadFaults()
    {
        std::lock_guard<std::mutex> guard(Lock());
        Told().clear();
        QrvPlatform::SetThreadFaultHook(&Take);
    }
    ~ThreadFaults() { QrvPlatform::SetThreadFaultHook(nullptr); }
    ThreadFaults(const ThreadFaults&) = delete;
    ThreadFaults& operator=(const ThreadFaults&) = delete;

    std::vector<std::string> Faults() const
    {
        std::lock_guard<std::mutex> guard(Lock());
        return Told();
    }
    // Waits (bounded) for a first fault; true when one came.
    bool WaitForOne(std::chrono::milliseconds limit = std::chrono::seconds(10)) const
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (Faults().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return !Faults().empty();
    }

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Told()
    {
        static std::vector<std::string> told;
        return told;
    }
    static void Take(const char* thread, const char* what)
    {
        std::lock_guard<std::mutex> guard(Lock());
        Told().push_back(std::string(thread) + ": " + what);
    }
};

} // namespace QrvTest
