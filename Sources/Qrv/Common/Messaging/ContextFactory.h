#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Qrv::Common::Messaging {

class Context;
class Options;

// Hands out ZeroMQ contexts: a new one for every endpoint object, or the one
// of a named resource pool, which lives as long as some endpoint object holds it
// (or for the whole process once kept).
class ContextFactory
{
public:
    static ContextFactory& GetInstance();

    ContextFactory(const ContextFactory&) = delete;
    ContextFactory& operator=(const ContextFactory&) = delete;

    void SetContextIOThreadsCount(const std::string& contextId, int ioThreadsCount);
    std::shared_ptr<Context> DeduceContext(const Options& options);
    // The pool's context is held from now on (see KeepResourcePool).
    void Keep(const std::string& contextId);

private:
    ContextFactory() = default;

    std::shared_ptr<Context> CreateContext(int ioThreadsCount);
    std::shared_ptr<Context> GetContext(const std::string& contextId);
    int GetIOThreadsCount(const std::string& contextId) const;

    std::map<std::string, std::weak_ptr<Context>> contexts;
    std::map<std::string, std::shared_ptr<Context>> kept;
    std::map<std::string, int> ioThreadsCounts;
    std::mutex mutex;

    static constexpr int defaultIOThreadsCount = 1;
};

} // namespace Qrv::Common::Messaging
