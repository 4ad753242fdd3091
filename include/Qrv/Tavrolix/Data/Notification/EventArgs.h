#pragma once
// Root of the arguments of the application's events, and the ordered list of
// handlers of one event.
#include <functional>
#include <utility>
#include <vector>

namespace Qrv::Tavrolix::Notification {

class EventArgs {
public:
    EventArgs() = default;
    EventArgs(const EventArgs&) = default;
    EventArgs& operator=(const EventArgs&) = default;
    virtual ~EventArgs();
};

template <class Signature>
class Delegate;

// Handlers are called once each, in the order they were added, on the
// caller's thread. A handler that throws (an empty one throws
// std::bad_function_call) ends the delivery and the exception reaches the
// caller.
template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    using Handler = std::function<R(Args...)>;

    void Add(Handler handler) { handlers.push_back(std::move(handler)); }
    void Clear() noexcept { handlers.clear(); }
    bool Empty() const noexcept { return handlers.empty(); }
    std::size_t Size() const noexcept { return handlers.size(); }

    void Invoke(Args... args) const
    {
        for (const Handler& handler : handlers)
            handler(args...);
    }

    std::vector<Handler> handlers;
};

} // namespace Qrv::Tavrolix::Notification
