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

/* A thread's cancellation never lands inside either call (the observers
   included), so a thread is cancelled either holding the lock, with its
   depth counted, or not holding it. */
int ZoltDisableInterrupt(const char* file, unsigned line);
int ZoltEnableInterrupt(const char* file, unsigned line);

/* Takes the lock, and gives it back on any way out of the work under it
   that does not pass Leave: an exception the work lets out, and the unwind
   of a thread cancelled inside it (a stop that outlived its grace), which no
   count of uncaught exceptions shows. Whatever thread ends by it, no other
   is left waiting for the lock for ever. The work's own way out is Leave,
   with the place of the exit. With an owner mark, the lock given back
   either way clears the mark first, since nobody holds the lock any more. */
class ZoltHeldLock
{
public:
  ZoltHeldLock(const char* file, unsigned line, RelaxedFigure<uint32_t>* ownerMark = nullptr)
    : m_file(file), m_line(line), m_ownerMark(ownerMark)
  {
    ZoltDisableInterrupt(file, line);
  }
  ~ZoltHeldLock();
  void Leave(const char* file, unsigned line)
  {
    if (m_ownerMark != nullptr)
    {
      *m_ownerMark = 0;
    }
    ZoltEnableInterrupt(file, line);
    m_held = false;
  }
  ZoltHeldLock(const ZoltHeldLock&) = delete;
  ZoltHeldLock& operator=(const ZoltHeldLock&) = delete;

private:
  const char* m_file;
  unsigned m_line;
  RelaxedFigure<uint32_t>* m_ownerMark;
  bool m_held = true;
};

#endif
