/*
 * Publishes one process-wide pointer, null until set; release and acquire order make earlier
 * writes to the window visible to readers.
 */
#include "HwOsBase/ComramWindow.h"

#include <atomic>

namespace {
std::atomic<_MMAP_COMRAM*> g_window{nullptr};
}

void ZoltSetComramWindow(_MMAP_COMRAM* window)
{
  g_window.store(window, std::memory_order_release);
}

_MMAP_COMRAM* ZoltGetComramWindow()
{
  return g_window.load(std::memory_order_acquire);
}
