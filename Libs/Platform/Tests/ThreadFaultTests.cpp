// A thread body that lets an exception out: caught, told to the hook once
// with the thread's name and the text, the thread ending as it would by
// returning.
#include <ThreadFault.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<std::string> g_faults;

void Record(const char* thread, const char* what)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_faults.push_back(std::string(thread) + ": " + what);
}

std::vector<std::string> Faults()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_faults;
}

class ThreadFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_faults.clear();
        QrvPlatform::SetThreadFaultHook(&Record);
    }
    void TearDown() override { QrvPlatform::SetThreadFaultHook(nullptr); }
};

TEST_F(ThreadFault, WhatABodyLetsOutIsToldOnceInItsThread)
{
    struct Case {
        const char* name;
        std::function<void()> body;
        bool returned;
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"returns", [] {}, true, {}},
        {"standard exception", [] { throw std::runtime_error("the board is gone"); }, false,
         {"worker: the board is gone"}},
        {"a library's", [] { throw std::system_error(std::make_error_code(std::errc::no_such_device), "the port"); },
         false, {"worker: the port: No such device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_faults.clear();
        bool returned = !c.returned;
        std::thread worker([&] { returned = QrvPlatform::RunThreadBody("worker", c.body); });
        worker.join();
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(Faults(), c.told);
    }
}

} // namespace
