// The board's genlock: the field clock and its line counter, stepped by
// tests or on real time, the interrupt lines it fires and the waits of the
// driver's front end on them.
#include "Sim/Board.h"

#include <HwOsBase/ProcessRT.h>

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace Sim {

static_assert(Board::RealTimePriority == CProcessRT::Priority + 1,
              "the board's real-time threads run one step above the hub's real-time thread");

namespace {

// `ns` nanoseconds make `lines` lines: a field of 20 ms has 312 lines at
// 50 Hz; a field of 1001/60000 s has 262 lines at 59.94 Hz.
struct LineRate {
    std::int64_t ns;
    std::int64_t lines;
};

LineRate RateOf(bool is50Hz)
{
    return is50Hz ? LineRate{20'000'000, 312} : LineRate{1'001'000'000, 60 * 262};
}

timespec ToTimespec(std::int64_t ns)
{
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return t;
}

void SleepUntil(std::int64_t ns)
{
    const timespec due = ToTimespec(ns);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}

std::atomic_ref<std::uint32_t> Word(std::uint32_t& word)
{
    return std::atomic_ref<std::uint32_t>(word);
}

} // namespace

// ------------------------------------------------------------- scheduling

std::int64_t Board::MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

int Board::AskRealTime(pthread_t thread, bool refuse)
{
    if (refuse)
        return EPERM;
    sched_param param{};
    param.sched_priority = RealTimePriority;
    return pthread_setschedparam(thread, SCHED_FIFO, &param);
}

void Board::UseNormalPriority(pthread_t thread)
{
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(thread, SCHED_OTHER, &param);
}

// ------------------------------------------------------------ clock state

std::uint64_t Board::ClockLine(std::int64_t now) const
{
    if (now <= m_anchorNs)
        return m_anchorLine;
    const LineRate rate = RateOf(m_is50Hz.load());
    const auto lines = static_cast<unsigned __int128>(now - m_anchorNs) * static_cast<unsigned>(rate.lines) /
                       static_cast<unsigned>(rate.ns);
    return m_anchorLine + static_cast<std::uint64_t>(lines);
}

std::int64_t Board::DueNs(std::uint64_t line) const
{
    const LineRate rate = RateOf(m_is50Hz.load());
    if (line >= m_anchorLine) {
        // The first moment at which the clock's line reaches it.
        const auto span = static_cast<__int128>(line - m_anchorLine) * rate.ns;
        return m_anchorNs + static_cast<std::int64_t>((span + rate.lines - 1) / rate.lines);
    }
    const auto span = static_cast<__int128>(m_anchorLine - line) * rate.ns;
    return m_anchorNs - static_cast<std::int64_t>(span / rate.lines);
}

std::uint64_t Board::ReportedLine(std::int64_t now) const
{
    if (!m_onClock)
        return m_absoluteLine;
    const std::uint64_t lpf = LinesPerField();
    const std::uint64_t fieldEnd = m_absoluteLine - m_absoluteLine % lpf + lpf - 1;
    return std::min(std::max(ClockLine(now), m_absoluteLine), fieldEnd);
}

std::uint64_t Board::NextInterruptLine() const
{
    const std::uint64_t lpf = LinesPerField();
    const std::uint64_t fieldStart = m_absoluteLine - m_absoluteLine % lpf;
    std::uint64_t next = fieldStart + lpf;
    const auto line = m_interruptLines.upper_bound(static_cast<unsigned>(m_absoluteLine % lpf));
    if (line != m_interruptLines.end() && *line < lpf)
        next = std::min(next, fieldStart + *line);
    return next;
}

void Board::Anchor(std::uint64_t line, std::int64_t now)
{
    m_anchorLine = line;
    m_anchorNs = now;
}

void Board::ChangeRate(bool is50Hz)
{
    if (is50Hz == m_is50Hz.load())
        return;
    const std::int64_t now = MonotonicNs();
    const std::uint64_t reported = ReportedLine(now);
    const std::uint64_t from = LinesPerField();
    m_is50Hz = is50Hz;
    const std::uint64_t to = LinesPerField();
    // The same field and line (cut to the new field's last one).
    auto convert = [&](std::uint64_t line) { return line / from * to + std::min(line % from, to - 1); };
    m_absoluteLine = convert(m_absoluteLine);
    m_passedLine.store(convert(m_passedLine.load()));
    if (m_onClock)
        Anchor(convert(reported), now);
}

std::uint64_t Board::AbsoluteLine() const
{
    std::lock_guard<std::mutex> clock(m_clock);
    return ReportedLine(MonotonicNs());
}

unsigned Board::CurrentLine() const
{
    std::lock_guard<std::mutex> clock(m_clock);
    return static_cast<unsigned>(ReportedLine(MonotonicNs()) % LinesPerField());
}

std::uint64_t Board::FieldCount() const
{
    std::lock_guard<std::mutex> clock(m_clock);
    return ReportedLine(MonotonicNs()) / LinesPerField();
}

std::pair<std::int64_t, std::int64_t> Board::FirstInterruptDueNs() const
{
    std::lock_guard<std::mutex> clock(m_clock);
    const std::uint64_t lpf = LinesPerField();
    if (!m_onClock || m_interruptLines.empty() || *m_interruptLines.begin() >= lpf)
        return {0, 0};
    const std::uint64_t first = *m_interruptLines.begin();
    const std::uint64_t field = ReportedLine(MonotonicNs()) / lpf;
    return {DueNs(field * lpf + first), DueNs((field + 1) * lpf + first)};
}

std::int64_t Board::LineDueNs(std::uint64_t absoluteLine) const
{
    std::lock_guard<std::mutex> clock(m_clock);
    return DueNs(absoluteLine);
}

void Board::SetGenlockRegisters(std::uint8_t reg2, std::uint8_t reg3, std::uint8_t reg6)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_reg2 = reg2;
    m_reg3 = reg3;
    m_reg6 = reg6;
}

void Board::SetFieldRate(bool is50Hz)
{
    std::lock_guard<std::mutex> clock(m_clock);
    ChangeRate(is50Hz);
}

// ------------------------------------------------------------- publishing

void Board::WakeLineWaiters()
{
    Word(m_lineWord).fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, &m_lineWord, FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void Board::Publish(std::uint64_t line, bool reanchor, bool dueOnly)
{
    std::lock_guard<std::mutex> publish(m_publish);
    std::uint64_t fields = 0;
    {
        std::lock_guard<std::mutex> clock(m_clock);
        const std::int64_t now = MonotonicNs();
        // The genlock's interrupt holds only when nothing moved the clock
        // since it was planned (a stop, a step, a new rate).
        if (dueOnly && (!m_onClock || now < DueNs(line)))
            return;
        if (line <= m_absoluteLine)
            return;
        const std::uint64_t lpf = LinesPerField();
        fields = line / lpf - m_absoluteLine / lpf;
        // The work of the fields crossed runs now: on real time the clock
        // may already be further than the line published.
        CountMissedFields(m_absoluteLine, line, m_onClock ? std::max(line, ClockLine(now)) : line);
        m_absoluteLine = line;
        if (reanchor && m_onClock)
            Anchor(line, now);
        if (dueOnly && line % lpf == 0)
            TimeFieldStart(line, now);
    }
    // The microcode's work of each new field first, then the waiters.
    RunFieldHooks(fields);
    {
        std::lock_guard<std::mutex> clock(m_clock);
        m_passedLine.store(m_absoluteLine, std::memory_order_release);
    }
    WakeLineWaiters();
}

void Board::RunFieldHooks(std::uint64_t fields)
{
    for (std::uint64_t f = 0; f < fields; ++f) {
        for (auto& hook : m_fieldHooks)
            hook(*this);
        m_fieldsWorked.fetch_add(1, std::memory_order_relaxed);
    }
}

void Board::TimeFieldStart(std::uint64_t line, std::int64_t now)
{
    const auto micros = [](std::int64_t ns) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(ns / 1000, 0, UINT32_MAX));
    };
    const std::uint32_t lateness = micros(now - DueNs(line));
    const std::uint32_t period = micros(now - m_lastFieldNs);
    const bool first = m_fieldTimings == 0;
    if (!first) {
        m_periodMinUs = m_fieldTimings == 1 ? period : std::min(m_periodMinUs, period);
        m_periodMaxUs = std::max(m_periodMaxUs, period);
    }
    m_latenessMinUs = first ? lateness : std::min(m_latenessMinUs, lateness);
    m_latenessMaxUs = first ? lateness : std::max(m_latenessMaxUs, lateness);
    m_lastFieldNs = now;
    ++m_fieldTimings;
}

void Board::CountMissedFields(std::uint64_t from, std::uint64_t to, std::uint64_t reached)
{
    const std::uint64_t lpf = LinesPerField();
    const std::uint64_t firstStart = (from / lpf + 1) * lpf;
    const std::uint64_t lastStart = to / lpf * lpf;
    if (to < firstStart || reached < firstStart + lpf)
        return;
    // A field starting at S is missed when its work runs at S + lpf or later.
    const std::uint64_t lastMissed = std::min(lastStart, reached - lpf);
    m_missedFields += (lastMissed - firstStart) / lpf + 1;
}

Board::Activity Board::GetActivity() const
{
    Activity a;
    std::lock_guard<std::mutex> clock(m_clock);
    const std::int64_t now = MonotonicNs();
    a.uptimeMs = m_startNs != 0 && m_running.load() ? static_cast<std::uint64_t>(now - m_startNs) / 1'000'000 : 0;
    a.lines = ReportedLine(now);
    a.fields = a.lines / LinesPerField();
    a.fieldsWorked = m_fieldsWorked.load(std::memory_order_relaxed);
    const std::uint32_t nominal = m_is50Hz.load() ? 20'000 : 16'683;
    a.periodMinUs = m_fieldTimings > 1 ? m_periodMinUs : nominal;
    a.periodMaxUs = m_fieldTimings > 1 ? m_periodMaxUs : nominal;
    a.latenessMinUs = m_latenessMinUs;
    a.latenessMaxUs = m_latenessMaxUs;
    a.missedFields = m_missedFields;
    a.responderPasses = m_responderPasses.load(std::memory_order_relaxed);
    a.busyPasses = m_busyPasses.load(std::memory_order_relaxed);
    return a;
}

void Board::AddFieldHook(std::function<void(Board&)> hook)
{
    std::lock_guard<std::mutex> publish(m_publish);
    m_fieldHooks.push_back(std::move(hook));
}

void Board::AdvanceLines(unsigned lines)
{
    if (m_genlockStopped.load())
        return;
    std::uint64_t line = 0;
    {
        std::lock_guard<std::mutex> clock(m_clock);
        line = ReportedLine(MonotonicNs()) + lines;
    }
    Publish(line, true, false);
}

void Board::StopGenlock(bool stopped)
{
    {
        std::lock_guard<std::mutex> clock(m_clock);
        if (stopped == m_genlockStopped.load())
            return;
        const std::int64_t now = MonotonicNs();
        if (stopped) {
            // The counter stands where the clock had it.
            m_absoluteLine = ReportedLine(now);
            m_onClock = false;
        } else if (m_clockRunning) {
            Anchor(m_absoluteLine, now);
            m_onClock = true;
        }
        m_genlockStopped.store(stopped);
    }
    WakeLineWaiters();
}

void Board::ScriptLineAfterWait(unsigned waitedLine, unsigned lineAfter)
{
    std::lock_guard<std::mutex> clock(m_clock);
    m_lineScripts.emplace_back(waitedLine, lineAfter);
}

void Board::JumpToLine(unsigned line)
{
    std::uint64_t target = 0;
    {
        std::lock_guard<std::mutex> clock(m_clock);
        const std::uint64_t lpf = LinesPerField();
        const std::uint64_t now = ReportedLine(MonotonicNs());
        target = now - now % lpf + line % lpf;
        if (target < now)
            target += lpf;
    }
    Publish(target, true, false);
}

bool Board::WaitForLine(std::uint64_t line, unsigned timeoutMs)
{
    const std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(timeoutMs) * 1'000'000;
    const timespec until = ToTimespec(deadline);
    // On real time the interrupt's wake-up is a timer of its own at the
    // line's due time, as the genlock's: the waiter then passes the line
    // itself when its field has started (PassWithinField), or waits for the
    // genlock to start the field. A clock moved meanwhile (a stop, a step)
    // leaves the wait below to the genlock.
    std::int64_t due = 0;
    {
        std::lock_guard<std::mutex> clock(m_clock);
        if (m_onClock)
            due = DueNs(line);
    }
    if (due != 0 && m_passedLine.load(std::memory_order_acquire) < line)
        SleepUntil(std::min(due, deadline));
    for (;;) {
        const std::uint32_t seen = Word(m_lineWord).load(std::memory_order_acquire);
        if (m_passedLine.load(std::memory_order_acquire) >= line)
            return true;
        const std::int64_t now = MonotonicNs();
        if (now >= deadline)
            return false;
        if (due != 0 && now >= due) {
            PassWithinField(line);
            if (m_passedLine.load(std::memory_order_acquire) >= line)
                return true;
        }
        // Returns at a pass (the word moved, since `seen` was read: a field
        // started meanwhile returns at once), at the deadline or on a signal.
        syscall(SYS_futex, &m_lineWord, FUTEX_WAIT_BITSET_PRIVATE, seen, &until, nullptr, FUTEX_BITSET_MATCH_ANY);
    }
}

void Board::PassWithinField(std::uint64_t line)
{
    // Woken by its own timer at the line's time, the waiter passes a line of
    // the field the genlock last started itself: the genlock would do no
    // more at it than pass it, and the waiter is then not woken a second
    // time when the genlock comes to it a moment later (the genlock, finding
    // it passed, goes on to the next). A field's first line stays the
    // genlock's: the field's work runs there before any waiter goes.
    std::lock_guard<std::mutex> publish(m_publish);
    {
        std::lock_guard<std::mutex> clock(m_clock);
        const std::uint64_t lpf = LinesPerField();
        // Off the clock (stopped, stepped), not yet due, passed already, or
        // in a field not yet started: left to the genlock and the wait.
        if (!m_onClock || line <= m_absoluteLine || line / lpf != m_absoluteLine / lpf || MonotonicNs() < DueNs(line))
            return;
        m_absoluteLine = line;
        m_passedLine.store(line, std::memory_order_release);
    }
    WakeLineWaiters();
}

// ------------------------------------------------------------ the loop

void Board::GenlockLoop()
{
    while (m_running.load()) {
        std::uint32_t seen = 0;
        bool onClock = false;
        std::uint64_t next = 0;
        std::int64_t due = 0;
        {
            std::lock_guard<std::mutex> clock(m_clock);
            seen = Word(m_lineWord).load(std::memory_order_acquire);
            onClock = m_onClock;
            if (onClock) {
                next = NextInterruptLine();
                due = DueNs(next);
            }
        }
        if (!onClock) {
            // Stopped: wait for the restart (or the end), then plan afresh.
            const timespec until = ToTimespec(MonotonicNs() + 100'000'000);
            syscall(SYS_futex, &m_lineWord, FUTEX_WAIT_BITSET_PRIVATE, seen, &until, nullptr,
                    FUTEX_BITSET_MATCH_ANY);
            continue;
        }
        SleepUntil(due);
        if (!m_running.load())
            break;
        Publish(next, false, true);
    }
    std::lock_guard<std::mutex> clock(m_clock);
    // Stopped, the counter stands where the clock had it.
    m_absoluteLine = ReportedLine(MonotonicNs());
    m_onClock = false;
    m_clockRunning = false;
}

} // namespace Sim
