/*
 * Counts entries to and exits from the global lock and passes both to the time measure, through an
 * observer that Install registers.
 */
#include "SupervisionHooks.h"

#include "Monitoring.h"
#include "TimeMeasure.h"

#include <HwOsBase/GlobalIntLock.h>

#include <mutex>

namespace {

void Entered(const char* file, unsigned line)
{
    // One read into a local keeps the null test and the use on the same pointer.
    if (CMonitoring* monitoring = GL_pMonitoring_O) {
        monitoring->lockEntries.OneWriterAdd(1); // under the lock
    }
    if (CTimeMeasure* measure = gpMeasure) {
        measure->Disable(1, file, static_cast<int>(line));
    }
}

void Leaving(const char*, unsigned)
{
    if (CMonitoring* monitoring = GL_pMonitoring_O) {
        monitoring->lockExits.OneWriterAdd(1); // still under the lock
    }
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

Lock::Lock()
{
    // The file and line are those of this constructor, not of the code that holds the Lock.
    ZoltDisableInterrupt(__FILE__, __LINE__);
}

Lock::~Lock()
{
    ZoltEnableInterrupt(__FILE__, __LINE__);
}

} // namespace SupervisionHooks
