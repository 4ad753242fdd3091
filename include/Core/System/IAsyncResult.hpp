/*
 * An abstract view of a running operation. The state object and the wait handle come back by
 * reference, so the implementer must keep both alive while callers use them.
 */
#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System {

class Object;
namespace Threading {
class WaitHandle;
}

// The state of an asynchronous operation.
class IAsyncResult : public Virtual {
public:
    ~IAsyncResult() override = default;
    virtual Object const& AsyncState() const = 0;
    virtual Threading::WaitHandle const& AsyncWaitHandle() const = 0;
    virtual bool CompletedSynchronously() const = 0;
    virtual bool IsCompleted() const = 0;
};

} // namespace Jvx::System
