#include "Core/System/Threading/Monitor.hpp"

#include <climits>
#include <map>

#include "Core/System/InvalidOperationException.hpp"
#include "Core/System/Throw.hpp"
#include "SpanMilliseconds.hpp"
#include "Core/System/Threading/WaitHandle.hpp"

namespace Jvx::System::Threading {

namespace {

// One record per entered or awaited object: its entrants queue on the
// event, which is set exactly while nobody holds the monitor.
struct MonitorData {
    explicit MonitorData(Object const* o) : event(true), object(o) {}
    AutoResetEvent event;
    Object const* object;
    int count = 0;
};

std::map<Object const*, MonitorData*>& MonitorDatas()
{
    static std::map<Object const*, MonitorData*> table;
    return table;
}

Threading::Mutex& GetLock()
{
    static Threading::Mutex lock(false);
    return lock;
}

// The global lock for one step of the table.
class Step {
public:
    Step()
    {
        if (!GetLock().WaitOne()) {
            JVX_THROW(InvalidOperationException);
        }
    }
    ~Step() { Release(); }
    void Release()
    {
        if (held_) {
            held_ = false;
            GetLock().ReleaseMutex();
        }
    }

private:
    bool held_ = true;
};

} // namespace

bool Monitor::Add(Object const& obj, int milliseconds)
{
    MonitorData* data = nullptr;
    {
        Step step;
        auto& table = MonitorDatas();
        auto it = table.find(&obj);
        if (it == table.end()) {
            it = table.emplace(&obj, new MonitorData(&obj)).first;
        }
        data = it->second;
        if (data->count == INT_MAX) {
            JVX_THROW(InvalidOperationException);
        }
        ++data->count;
    }
    if (data->event.WaitOne(milliseconds)) {
        return true;
    }
    // Timed out: take the count back, and the record with it when it was the last.
    Step step;
    if (--data->count == 0) {
        MonitorDatas().erase(&obj);
        step.Release();
        delete data;
    }
    return false;
}

void Monitor::Remove(Object const& obj)
{
    Step step;
    auto& table = MonitorDatas();
    auto it = table.find(&obj);
    if (it == table.end() || it->second->count <= 0) {
        JVX_THROW(InvalidOperationException);
    }
    MonitorData* data = it->second;
    if (--data->count == 0) {
        table.erase(it);
        step.Release();
        delete data;
        return;
    }
    // Set while the table is locked: a waiter that timed out cannot take the
    // record away in between. Setting never blocks.
    data->event.Set(); // one waiting entrant passes
}

void Monitor::Enter(Object const& obj)
{
    Add(obj, -1);
}

void Monitor::Enter(Object const& obj, bool& lockTaken)
{
    if (!TryEnter(obj, -1, lockTaken)) {
        JVX_THROW(InvalidOperationException);
    }
}

bool Monitor::TryEnter(Object const& obj)
{
    return TryEnter(obj, -1);
}

bool Monitor::TryEnter(Object const& obj, int milliseconds)
{
    bool lockTaken = false;
    TryEnter(obj, milliseconds, lockTaken);
    return lockTaken;
}

bool Monitor::TryEnter(Object const& obj, TimeSpan const& timeout)
{
    bool lockTaken = false;
    TryEnter(obj, timeout, lockTaken);
    return lockTaken;
}

bool Monitor::TryEnter(Object const& obj, TimeSpan const& timeout, bool& lockTaken)
{
    lockTaken = false;
    // Any span below -1 ms is no attempt, however far below.
    if (static_cast<double>(timeout.Ticks()) / static_cast<double>(TimeSpan::TicksPerMillisecond) < -1.0) {
        return false;
    }
    return TryEnter(obj, SpanMilliseconds(timeout), lockTaken);
}

bool Monitor::TryEnter(Object const& obj, bool& lockTaken)
{
    return TryEnter(obj, -1, lockTaken);
}

bool Monitor::TryEnter(Object const& obj, int milliseconds, bool& lockTaken)
{
    lockTaken = false;
    if (milliseconds < -1) {
        return false;
    }
    lockTaken = Add(obj, milliseconds);
    return true;
}

void Monitor::Exit(Object const& obj)
{
    Remove(obj);
}

bool Monitor::IsEntered(Object const& obj)
{
    Step step;
    return MonitorDatas().count(&obj) != 0;
}

} // namespace Jvx::System::Threading

__lo_ck__::__lo_ck__(Jvx::System::Object const& obj) : object_(&obj)
{
    Jvx::System::Threading::Monitor::Enter(obj);
}

__lo_ck__::~__lo_ck__()
{
    unlock();
}

void __lo_ck__::unlock()
{
    if (object_ != nullptr) {
        Jvx::System::Object const* obj = object_;
        object_ = nullptr;
        Jvx::System::Threading::Monitor::Exit(obj[0]);
    }
}
