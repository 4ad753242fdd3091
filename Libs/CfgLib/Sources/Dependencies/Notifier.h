#pragma once
// The observers of one parameter controller. Observers are not owned.

#include <mutex>
#include <vector>

#include "Dependencies/IConfigurationObserver.h"

namespace Qrv::Tavrolix::Configuration {

class Notifier
{
public:
    Notifier() = default;
    // A copy of the other's observer list with a lock of its own.
    Notifier(const Notifier& other);
    // Replaces the list by a copy of the other's; the lock is not copied.
    Notifier& operator=(const Notifier& other);
    virtual ~Notifier() = default;

    // Appends the observer unless it is registered already.
    void Register(IConfigurationObserver& observer);
    // Removes the first entry of that observer; nothing when it is absent.
    void Unregister(IConfigurationObserver& observer);

protected:
    std::vector<IConfigurationObserver*> observers;
    // Recursive: an observer may write the controller, which notifies again.
    mutable std::recursive_mutex mutex;
};

class NotifierImpl : public Notifier
{
public:
    NotifierImpl() = default;

    // Calls every observer in registration order, on the calling thread. The
    // list is walked as it stands: observers do not (un)register during the
    // call.
    void NotifyParameterValueChanged(CONFIGPARAM id);
};

} // namespace Qrv::Tavrolix::Configuration
