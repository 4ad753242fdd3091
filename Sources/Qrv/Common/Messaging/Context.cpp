/*
 * Creates, configures and ends one ZeroMQ context. Ending it first wakes blocked socket calls,
 * then terminates.
 */
#include "Qrv/Common/Messaging/Context.h"

namespace Qrv::Common::Messaging {

namespace {
constexpr int kMaxSockets = 1023;
}

void Context::ShutDownableZmqContext::shutdown() noexcept
{
    if (handle() != nullptr) {
        (void)zmq_ctx_shutdown(handle());
    }
}

Context::Context(int io_threads_)
{
    if (context.handle() == nullptr) {
        throw zmq::error_t();
    }
    // ZeroMQ heeds the thread count only before the first socket is created.
    context.set(zmq::ctxopt::io_threads, io_threads_);
    context.set(zmq::ctxopt::max_sockets, kMaxSockets);
}

Context::~Context()
{
    context.shutdown();
    context.close();
}

} // namespace Qrv::Common::Messaging
