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
#include <Wyx/WyxHeld.h>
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

/* The lock held around a piece of work, given back on any way out of it
   (Wyx/WyxHeld.h): the work's own by Leave, with the place of the exit, an
   exception the work lets out, or the unwind of a thread cancelled inside
   it. With an owner mark, the lock given back clears the mark first, since
   nobody holds the lock any more. */
struct ZoltLockHold
{
  using Owner = RelaxedFigure<uint32_t>*; /* the owner mark, or null */
  static void Take(Owner, const char* file, unsigned line) { ZoltDisableInterrupt(file, line); }
  static void GiveBack(Owner ownerMark, const char* file, unsigned line)
  {
    if (ownerMark != nullptr)
    {
      *ownerMark = 0;
    }
    ZoltEnableInterrupt(file, line);
  }
};

class ZoltHeldLock : public WyxHeld<ZoltLockHold>
{
public:
  ZoltHeldLock(const char* file, unsigned line, RelaxedFigure<uint32_t>* ownerMark = nullptr)
    : WyxHeld<ZoltLockHold>(ownerMark, file, line)
  {
  }
};

#endif
