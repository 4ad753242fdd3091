/*
 * Supplies contexts from one process-wide factory: a private one, or the one shared under a pool's
 * name. Public methods take the mutex and private helpers rely on it being held, as locking it
 * again would deadlock.
 */
#include "Qrv/Common/Messaging/ContextFactory.h"

#include "Qrv/Common/Messaging/Context.h"
#include "Qrv/Common/Messaging/Options.h"

namespace Qrv::Common::Messaging {

ContextFactory& ContextFactory::GetInstance()
{
    static ContextFactory instance;
    return instance;
}

// Read only when a pool's context is created; one that is already live keeps its count.
void ContextFactory::SetContextIOThreadsCount(const std::string& contextId, int ioThreadsCount)
{
    std::lock_guard<std::mutex> lock(mutex);
    ioThreadsCounts[contextId] = ioThreadsCount;
}

std::shared_ptr<Context> ContextFactory::DeduceContext(const Options& options)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (options.IsResourceMutualizationEnabled()) {
        return GetContext(options.GetResourcePoolId());
    }
    return CreateContext(defaultIOThreadsCount);
}

void ContextFactory::Keep(const std::string& contextId)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Indexing inserts an empty pointer for a new name, so a second call for the same pool changes
    // nothing.
    if (!kept[contextId]) {
        kept[contextId] = GetContext(contextId);
    }
}

std::shared_ptr<Context> ContextFactory::CreateContext(int ioThreadsCount)
{
    return std::make_shared<Context>(ioThreadsCount);
}

std::shared_ptr<Context> ContextFactory::GetContext(const std::string& contextId)
{
    // The weak entry does not keep the context alive. Once its last holder is gone, lock() yields
    // null and a new context takes the entry.
    std::weak_ptr<Context>& entry = contexts[contextId];
    if (auto live = entry.lock()) {
        return live;
    }
    auto context = CreateContext(GetIOThreadsCount(contextId));
    entry = context;
    return context;
}

int ContextFactory::GetIOThreadsCount(const std::string& contextId) const
{
    const auto it = ioThreadsCounts.find(contextId);
    return it == ioThreadsCounts.end() ? defaultIOThreadsCount : it->second;
}

} // namespace Qrv::Common::Messaging
