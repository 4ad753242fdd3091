#pragma once
// Whether another thread gets through a step that waits on what an ended
// thread may have left held (a lock taken and given back), for the tests of
// what a thread gives back however it ends.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace QrvTest {

// True when `step` ends on a thread of its own within `bound`. A thread
// still inside it then is left to wait for good (detached), so that the
// test goes on to say what was held.
inline bool EndsOnAnotherThread(std::function<void()> step,
                                std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread other([step = std::move(step), ended] {
        step();
        *ended = true;
    });
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!ended->load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool done = ended->load();
    if (done)
        other.join();
    else
        other.detach();
    return done;
}

} // namespace QrvTest
