/*
 * The global interrupt-exclusion lock: one recursive, priority-inheriting
 * critical section ("GlobalIntLock") that the real-time thread, the serial
 * thread, the clocked thread and the background task take around everything
 * they share. It is created on first use and lives until the process ends,
 * so no thread can ever enter a destroyed lock.
 */
#ifndef HWOSBASE_GLOBALINTLOCK_H
#define HWOSBASE_GLOBALINTLOCK_H

#include <HwOsBase/RelaxedFigure.h>
#include <Wyx/WyxSync.h>

#include <cstdint>
#include <exception>

extern WYX_CRITICAL_SECTION GL_WyxCs_X;
/* Nesting depth in the thread that holds the lock; 0 when free. Written by
   the holder, read by the debug screens without the lock. */
extern RelaxedFigure<uint32_t> GL_WyxCsRefCount_U32;
/* Deepest nesting seen; the hub's monitoring page shows and resets it. */
extern RelaxedFigure<uint32_t> GL_MaxWyxCsRefCount_U32;

/* Observers of the lock: the time measure and the real-time supervisor hook
   in here when they exist. `entered` runs after the outermost entry,
   `leaving` before the last exit, both while the lock is held. */
struct ZoltLockObserver
{
  void (*entered)(const char* file, unsigned line);
  void (*leaving)(const char* file, unsigned line);
};
void ZoltSetLockObserver(const ZoltLockObserver& observer);

/* Creates GL_WyxCs_X under "GlobalIntLock" the first time it is called and
   never again; returns the creation status (0 when the lock exists). */
unsigned ZoltCreateGlobalLock();

int ZoltDisableInterrupt(const char* file, unsigned line);
int ZoltEnableInterrupt(const char* file, unsigned line);

/* Gives the lock back should the work under it let an exception out: the
   thread that ends by it must leave no other thread waiting for ever. Put
   right after the ZoltDisableInterrupt it answers; the work's own
   ZoltEnableInterrupt stays on its way out. */
class ZoltReleaseOnThrow
{
public:
  ZoltReleaseOnThrow(const char* file, unsigned line)
    : m_file(file), m_line(line), m_exceptions(std::uncaught_exceptions())
  {
  }
  ~ZoltReleaseOnThrow()
  {
    if (std::uncaught_exceptions() > m_exceptions)
    {
      ZoltEnableInterrupt(m_file, m_line);
    }
  }
  ZoltReleaseOnThrow(const ZoltReleaseOnThrow&) = delete;
  ZoltReleaseOnThrow& operator=(const ZoltReleaseOnThrow&) = delete;

private:
  const char* m_file;
  unsigned m_line;
  int m_exceptions;
};

#endif
