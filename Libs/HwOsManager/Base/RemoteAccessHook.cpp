/*
 * Keeps one process-wide background task pointer in an atomic, null until one is set.
 */
#include "HwOsBase/RemoteAccessHook.h"

#include <atomic>

namespace {
std::atomic<REMOTE_ACCESS_BG_TASK> g_task{nullptr};
}

void RemoteAccessSetBgTask(REMOTE_ACCESS_BG_TASK task) { g_task.store(task); }

REMOTE_ACCESS_BG_TASK RemoteAccessGetBgTask() { return g_task.load(); }
