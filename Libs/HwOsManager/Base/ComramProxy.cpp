#include "HwOsBase/ComramProxy.h"

#include <sched.h>

ComramProxy::LockedComram::LockedComram(ComramProxy& proxy) : m_Proxy(proxy)
{
  while (m_Proxy.m_Lock.exchange(1, std::memory_order_acquire) == 1)
  {
    sched_yield();
  }
}

ComramProxy::LockedComram::~LockedComram()
{
  m_Proxy.m_Lock.store(0, std::memory_order_release);
}
