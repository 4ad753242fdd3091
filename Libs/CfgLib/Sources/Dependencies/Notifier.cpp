/*
 * Keeps a list of observer pointers under a recursive mutex and calls them in turn when a
 * parameter changes. Copying takes the source's lock, so a list is never read halfway through a
 * change.
 */
#include "Dependencies/Notifier.h"

#include <algorithm>

namespace Qrv::Tavrolix::Configuration {

Notifier::Notifier(const Notifier& other)
{
    std::lock_guard<std::recursive_mutex> lock(other.mutex);
    observers = other.observers;
}

Notifier& Notifier::operator=(const Notifier& other)
{
    if (this != &other) {
        std::vector<IConfigurationObserver*> copy;
        {
            // The source's lock is released before this object's own is taken, so two notifiers
            // assigned to each other on different threads cannot deadlock.
            std::lock_guard<std::recursive_mutex> lock(other.mutex);
            copy = other.observers;
        }
        std::lock_guard<std::recursive_mutex> lock(mutex);
        observers = std::move(copy);
    }
    return *this;
}

void Notifier::Register(IConfigurationObserver& observer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (std::find(observers.begin(), observers.end(), &observer) == observers.end())
        observers.push_back(&observer);
}

void Notifier::Unregister(IConfigurationObserver& observer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    auto it = std::find(observers.begin(), observers.end(), &observer);
    if (it != observers.end())
        observers.erase(it);
}

void NotifierImpl::NotifyParameterValueChanged(CONFIGPARAM id)
{
    // The lock is held throughout the calls, so Unregister on another thread waits until the round
    // is over.
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (IConfigurationObserver* observer : observers)
        if (observer != nullptr)
            observer->OnParameterValueChanged(id);
}

} // namespace Qrv::Tavrolix::Configuration
