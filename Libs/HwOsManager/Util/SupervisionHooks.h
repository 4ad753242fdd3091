#pragma once
// Hooks the time measure and the real-time supervisor into the global lock:
// after the outermost entry and before the last exit, the published ones
// (gpMeasure, GL_pMonitoring_O) are told. Either may be null.
namespace SupervisionHooks {
// Installs the lock's observer once; later calls do nothing.
void Install();

// Holds the global interrupt-exclusion lock for a scope.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};
} // namespace SupervisionHooks
