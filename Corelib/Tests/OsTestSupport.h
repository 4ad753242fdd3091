#pragma once
// Helpers shared by the tests of the operating-system layer.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <QrvTest/TempFolder.h>

namespace OsTest {

// A name that carries the process id, so parallel test runs do not collide.
inline std::string UniqueName(char const* stem)
{
    return std::string(stem) + "." + std::to_string(getpid());
}

// Runs `body` in a child process and returns its exit status (the value the
// body returns), or -1 when the child did not end within `timeoutMs` (it is
// then killed) or ended abnormally.
inline int RunInChild(std::function<int()> const& body, int timeoutMs = 10000)
{
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        _exit(code);
    }
    if (pid < 0)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets an environment variable for the life of the object and restores the
// previous value afterwards.
class ScopedEnv
{
public:
    ScopedEnv(char const* name, char const* value) : name_(name)
    {
        char const* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// A temporary folder removed with everything in it at the end of the test.
class TempDir
{
public:
    TempDir() : folder_("qrv-os-test-") {}
    std::string const& Path() const { return folder_.Path(); }
    std::string operator/(std::string const& name) const { return folder_.Path() + "/" + name; }

private:
    QrvTest::TempFolder folder_;
};

} // namespace OsTest
