#pragma once

#include <atomic>

#include "Core/System/Collections/Generic/SortedDictionary.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Threading/WaitHandle.hpp"

namespace Jvx::System::Detail {

struct EnumRow {
    int value;
    char const* name;
};

// The name table of the enumeration class `Enumeration`, filled once per process under
// the class's own mutex; readers after the fill take no lock. When the mutex
// cannot be taken, the table is returned as it stands.
template <class Enumeration, int N>
Collections::Generic::IDictionary<int, String> const& EnumTable(EnumRow const (&rows)[N])
{
    static Collections::Generic::SortedDictionary<int, String> values;
    static Threading::Mutex mutex;
    static std::atomic<bool> filled{false};
    if (filled.load(std::memory_order_acquire)) {
        return values;
    }
    if (!mutex.WaitOne()) {
        return values;
    }
    try {
        if (!filled.load(std::memory_order_relaxed)) {
            for (EnumRow const& row : rows) {
                values.Add(row.value, String(row.name));
            }
            filled.store(true, std::memory_order_release);
        }
    } catch (...) {
        mutex.ReleaseMutex();
        throw;
    }
    mutex.ReleaseMutex();
    return values;
}

} // namespace Jvx::System::Detail
