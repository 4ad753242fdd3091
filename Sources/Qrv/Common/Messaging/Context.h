#pragma once

// One ZeroMQ context. Internal to the library (includes the ZeroMQ binding).

#include <zmq.hpp>

namespace Qrv::Common::Messaging {

class Context
{
public:
    // A context that can be shut down from any thread: every blocking call on
    // its sockets then returns with ETERM.
    class ShutDownableZmqContext : public zmq::context_t
    {
    public:
        void shutdown() noexcept;
    };

    explicit Context(int io_threads_);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    // Wakes every blocking call on the context's sockets (thread-safe).
    void ShutDown() noexcept { context.shutdown(); }

    operator zmq::context_t&() { return context; }
    operator const zmq::context_t&() const { return context; }

private:
    ShutDownableZmqContext context;
};

} // namespace Qrv::Common::Messaging
