#include "HwOsBase/GlobalIntLock.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <pthread.h>

WYX_CRITICAL_SECTION GL_WyxCs_X = nullptr;
RelaxedFigure<uint32_t> GL_WyxCsRefCount_U32{0};
RelaxedFigure<uint32_t> GL_MaxWyxCsRefCount_U32{0};

namespace {

std::once_flag g_lockCreated;
unsigned g_creationStatus = 0;
std::atomic<void (*)(const char*, unsigned)> g_entered{nullptr};
std::atomic<void (*)(const char*, unsigned)> g_leaving{nullptr};

// Holds the calling thread's cancellation back for its lifetime.
class NoCancellation
{
public:
  NoCancellation() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_previous); }
  ~NoCancellation() { pthread_setcancelstate(m_previous, nullptr); }
  NoCancellation(const NoCancellation&) = delete;
  NoCancellation& operator=(const NoCancellation&) = delete;

private:
  int m_previous = PTHREAD_CANCEL_ENABLE;
};

} // namespace

void ZoltSetLockObserver(const ZoltLockObserver& observer)
{
  g_entered.store(observer.entered);
  g_leaving.store(observer.leaving);
}

unsigned ZoltCreateGlobalLock()
{
  std::call_once(g_lockCreated, [] {
    g_creationStatus = Wyx_CreateCriticalSection("GlobalIntLock", &GL_WyxCs_X);
    if (g_creationStatus != 0 || GL_WyxCs_X == nullptr)
    {
      /* A runtime that cannot exclude its interrupt work must not run. The
         log server sits above this layer and may not be up: say it on the
         process's error output, where the service manager keeps it. */
      std::fprintf(stderr, "CRITICAL: GlobalIntLock could not be created (status %u)\n", g_creationStatus);
      std::abort();
    }
  });
  return g_creationStatus;
}

int ZoltDisableInterrupt(const char* file, unsigned line)
{
  ZoltCreateGlobalLock();
  const NoCancellation noCancellation;
  if (GL_WyxCs_X != nullptr)
  {
    Wyx_EnterCriticalSection(&GL_WyxCs_X);
  }
  GL_WyxCsRefCount_U32.OneWriterAdd(1); /* under the lock */
  if (GL_WyxCsRefCount_U32 > GL_MaxWyxCsRefCount_U32)
  {
    GL_MaxWyxCsRefCount_U32 = GL_WyxCsRefCount_U32;
  }
  if (GL_WyxCsRefCount_U32 == 1)
  {
    if (auto entered = g_entered.load())
    {
      entered(file, line);
    }
  }
  return 0;
}

int ZoltEnableInterrupt(const char* file, unsigned line)
{
  const NoCancellation noCancellation;
  if (GL_WyxCsRefCount_U32 == 1)
  {
    if (auto leaving = g_leaving.load())
    {
      leaving(file, line);
    }
  }
  if (GL_WyxCsRefCount_U32 > 0)
  {
    GL_WyxCsRefCount_U32.OneWriterSubtract(1);
  }
  if (GL_WyxCs_X != nullptr)
  {
    Wyx_LeaveCriticalSection(&GL_WyxCs_X);
  }
  return 0;
}
