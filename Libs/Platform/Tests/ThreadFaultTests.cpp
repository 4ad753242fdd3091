// A thread body that lets an exception out: caught, told to the hook once
// with the thread's name and the text, the thread ending as it would by
// returning.
#include <ThreadFault.h>

#include <QrvTest/ThreadFaults.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

TEST(ThreadFault, WhatABodyLetsOutIsToldOnceInItsThread)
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
        const QrvTest::ThreadFaults faults;
        bool returned = !c.returned;
        std::thread worker([&] { returned = QrvPlatform::RunThreadBody("worker", c.body); });
        worker.join();
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(faults.Faults(), c.told);
    }
}

} // namespace
