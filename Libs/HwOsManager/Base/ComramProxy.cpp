/*
 * Spin lock held for an object's lifetime: it yields while the lock is busy, or gives up without
 * wait, and just an owner releases it.
 */
#include "HwOsBase/ComramProxy.h"

#include <sched.h>

ComramProxy::LockedComram::LockedComram(ComramProxy& proxy, bool wait) : m_Proxy(proxy), m_Owns(true)
{
  while (m_Proxy.m_Lock.exchange(1, std::memory_order_acquire) == 1)
  {
    if (!wait)
    {
      m_Owns = false;
      return;
    }
    sched_yield();
  }
}

ComramProxy::LockedComram::~LockedComram()
{
  if (m_Owns)
    m_Proxy.m_Lock.store(0, std::memory_order_release);
}
