#include "SupervisionHooks.h"

#include "TimeMeasure.h"

#include <HwOsBase/GlobalIntLock.h>

#include <mutex>

namespace {

void Entered(const char* file, unsigned line)
{
    if (CTimeMeasure* measure = gpMeasure) {
        measure->Disable(1, file, static_cast<int>(line));
    }
}

void Leaving(const char*, unsigned)
{
    if (CTimeMeasure* measure = gpMeasure) {
        measure->Enable(0);
    }
}

} // namespace

namespace SupervisionHooks {

void Install()
{
    static std::once_flag once;
    std::call_once(once, [] { ZoltSetLockObserver(ZoltLockObserver{&Entered, &Leaving}); });
}

} // namespace SupervisionHooks
