/*
 * The address of the shared RAM window behind a spin lock, shared by
 * std::shared_ptr between the driver front end and the log server. Every
 * holder reaches the window only through a LockedComram, so that the window
 * is never used after the front end cleared the address.
 */
#ifndef HWOSBASE_COMRAMPROXY_H
#define HWOSBASE_COMRAMPROXY_H

#include "HwOsBase/ComRam.h"

#include <atomic>
#include <cstdint>

class ComramProxy
{
public:
  explicit ComramProxy(_MMAP_COMRAM* base = nullptr) : m_Base(base) {}
  ComramProxy(const ComramProxy&) = delete;
  ComramProxy& operator=(const ComramProxy&) = delete;

  /* Scoped holder of the lock: takes it at construction (yielding the
     processor while another holder has it), releases it at its end. With
     `wait` false it tries once: a real-time thread must not spin on a lock
     that a thread of lower priority holds; Owns() says whether it got it. */
  class LockedComram
  {
  public:
    explicit LockedComram(ComramProxy& proxy, bool wait = true);
    ~LockedComram();
    bool Owns() const { return m_Owns; }
    LockedComram(const LockedComram&) = delete;
    LockedComram& operator=(const LockedComram&) = delete;

    _MMAP_COMRAM* Get() const { return m_Proxy.m_Base; }
    /* Changes the window address; only the front end does this. */
    void Set(_MMAP_COMRAM* base) { m_Proxy.m_Base = base; }

  private:
    ComramProxy& m_Proxy;
    bool m_Owns;
  };

private:
  std::atomic<uint8_t> m_Lock{0};
  _MMAP_COMRAM* m_Base;
};

#endif
