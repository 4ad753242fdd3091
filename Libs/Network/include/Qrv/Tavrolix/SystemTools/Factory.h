#pragma once
// Hands out an instance of `Interface` for one operation and takes it back:
// a new `Production` each time, or the test instance when one is installed.
// Every instance handed out is recorded with whether the factory owns it;
// Release deletes owned ones and leaves the rest (and unknown pointers) alone.
//
// Safe from any thread; production code never installs a test instance.

#include <map>
#include <mutex>
#include <new>

namespace Qrv::Tavrolix::SystemTools {

template <class Interface, class Production>
class Factory
{
public:
    // The instance for one operation; null only when no production instance
    // can be made.
    static Interface* Acquire()
    {
        std::lock_guard<std::mutex> lock(Lock());
        Interface* instance = S_mpTestInstance_O;
        bool owned = false;
        if (instance == nullptr) {
            try {
                instance = new Production();
                owned = true;
            } catch (...) {
                return nullptr;
            }
        }
        S_mpPtr_O[instance] = owned;
        return instance;
    }

    static void Release(Interface* instance)
    {
        bool owned = false;
        {
            std::lock_guard<std::mutex> lock(Lock());
            auto const found = S_mpPtr_O.find(instance);
            if (found == S_mpPtr_O.end())
                return;
            owned = found->second;
            S_mpPtr_O.erase(found);
        }
        if (owned)
            delete instance;
    }

    // Installs (or, with null, removes) the instance handed out in place of
    // new production ones. The caller keeps it alive while installed.
    static void SetTestInstance(Interface* instance)
    {
        std::lock_guard<std::mutex> lock(Lock());
        S_mpTestInstance_O = instance;
    }

    // Number of instances handed out and not yet released.
    static std::size_t Outstanding()
    {
        std::lock_guard<std::mutex> lock(Lock());
        return S_mpPtr_O.size();
    }

    // Installs a test instance for its own lifetime (tests).
    class ScopedTestInstance
    {
    public:
        explicit ScopedTestInstance(Interface& instance) { SetTestInstance(&instance); }
        ~ScopedTestInstance() { SetTestInstance(nullptr); }
        ScopedTestInstance(const ScopedTestInstance&) = delete;
        ScopedTestInstance& operator=(const ScopedTestInstance&) = delete;
    };

    // Acquires on construction, releases on destruction.
    class Lease
    {
    public:
        Lease() : instance(Acquire()) {}
        ~Lease() { Release(instance); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Interface* operator->() const { return instance; }
        explicit operator bool() const { return instance != nullptr; }

    private:
        Interface* instance;
    };

private:
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }

    static inline Interface* S_mpTestInstance_O = nullptr;
    static inline std::map<Interface*, bool> S_mpPtr_O;
};

} // namespace Qrv::Tavrolix::SystemTools
