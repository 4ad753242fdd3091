/*
 * Waits for readiness on sets of descriptors, once with poll and once with epoll, behind the same
 * flags and events. Flags are translated to the system's bits when a descriptor is added and back
 * when an event is delivered. Poll keeps descriptors and caller data in two vectors matched by
 * index; ePoll leaves the watching to the kernel and looks the caller's data up by descriptor. The
 * single-descriptor Wait needs no set and serves direct callers.
 */
#include <QRV/SockApi/Poll.h>

#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace QRV::SockApi {

// The entries are handed to poll as an array of pollfd through a cast, so the layouts must agree.
static_assert(sizeof(Poll::Entry) == sizeof(pollfd));
static_assert(offsetof(Poll::Entry, revents) == offsetof(pollfd, revents));

IPoll::~IPoll() = default;

// Rounds down: 1,999,999 ns give 1 ms and 500,000 ns give 0, which returns at once. Negative times
// become 0, because poll and epoll_wait take a negative value as waiting without end.
int ToMilliseconds(const std::chrono::nanoseconds& timeout)
{
    const auto ms = timeout.count() / 1000000;
    if (ms < 0)
        return 0;
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

void YieldCore() { ::sched_yield(); }

namespace {
// HangUp and Closed share one system bit, so asking for either asks for both. EdgeTriggered and
// OneShot have no counterpart in poll and are dropped.
short ToPoll(std::uint32_t flags)
{
    short out = 0;
    if (flags & IPoll::Readable) out |= POLLIN;
    if (flags & IPoll::Writable) out |= POLLOUT;
    if (flags & (IPoll::HangUp | IPoll::Closed)) out |= POLLHUP;
    if (flags & IPoll::Urgent) out |= POLLPRI;
    if (flags & IPoll::Error) out |= POLLERR;
    return out;
}
std::uint32_t FromPoll(short events)
{
    std::uint32_t out = 0;
    if (events & POLLIN) out |= IPoll::Readable;
    if (events & POLLOUT) out |= IPoll::Writable;
    if (events & POLLHUP) out |= IPoll::HangUp | IPoll::Closed;
    if (events & POLLPRI) out |= IPoll::Urgent;
    if (events & POLLERR) out |= IPoll::Error;
    return out;
}
std::uint32_t ToEpoll(std::uint32_t flags)
{
    std::uint32_t out = 0;
    if (flags & IPoll::Readable) out |= EPOLLIN;
    if (flags & IPoll::Writable) out |= EPOLLOUT;
    if (flags & (IPoll::HangUp | IPoll::Closed)) out |= EPOLLHUP;
    if (flags & IPoll::Urgent) out |= EPOLLPRI;
    if (flags & IPoll::Error) out |= EPOLLERR;
    if (flags & IPoll::EdgeTriggered) out |= EPOLLET;
    if (flags & IPoll::OneShot) out |= EPOLLONESHOT;
    return out;
}
std::uint32_t FromEpoll(std::uint32_t mask)
{
    std::uint32_t out = 0;
    if (mask & EPOLLIN) out |= IPoll::Readable;
    if (mask & EPOLLOUT) out |= IPoll::Writable;
    if (mask & EPOLLHUP) out |= IPoll::HangUp | IPoll::Closed;
    if (mask & EPOLLPRI) out |= IPoll::Urgent;
    if (mask & EPOLLERR) out |= IPoll::Error;
    return out;
}
} // namespace

Poll::Poll() : m_items(ItemVector::allocator_type(m_itemArena)), m_contexts(ContextVector::allocator_type(m_contextArena)) {}

Poll::Poll(unsigned n) : Poll()
{
    m_items.reserve(n);
    m_contexts.reserve(n);
}

Poll::~Poll() = default;

// Tells whether the entry lies in the arena's own memory; an index past the end gives false.
bool Poll::IsInline(unsigned index) const
{
    return index < m_items.size() && m_itemArena.Owns(reinterpret_cast<const char*>(m_items.data() + index));
}

// Both vectors must grow and shrink together, since an entry finds its data by index. Duplicates
// are not checked: a descriptor added twice has two entries, and Remove takes the first.
int Poll::Add(int descriptor, const PollEvent& event)
{
    m_items.push_back(Entry{descriptor, ToPoll(event.flags), 0});
    m_contexts.push_back(event.data);
    return 0;
}

int Poll::Remove(int descriptor)
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].fd == descriptor) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            m_contexts.erase(m_contexts.begin() + static_cast<std::ptrdiff_t>(i));
            return 0;
        }
    }
    return -1;
}

int Poll::Clear()
{
    m_items.clear();
    m_contexts.clear();
    return 0;
}

int Poll::Wait(PollEvent* events, unsigned int maxEvents, const std::chrono::nanoseconds& timeout)
{
    if (m_items.empty()) {
        // With nothing to watch, the call still lasts as long as asked: 2.5 s become 2 s and
        // 500,000,000 ns. nanosleep stores the time left in ts, so a signal does not restart the
        // full sleep.
        if (timeout.count() > 0) {
            timespec ts{static_cast<time_t>(timeout.count() / 1000000000),
                        static_cast<long>(timeout.count() % 1000000000)};
            while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {}
        }
        return 0;
    }
    const int ready = ::poll(reinterpret_cast<pollfd*>(m_items.data()), m_items.size(), ToMilliseconds(timeout));
    if (ready < 0)
        return -1;
    return Collect(events, maxEvents, ready);
}

// Watches one more descriptor together with the set, in a single poll call. The result counts
// events of the set; other is reported through otherReady alone.
int Poll::Look(int other, bool& otherReady, PollEvent* events, unsigned int maxEvents,
               const std::chrono::nanoseconds& timeout)
{
    otherReady = false;
    constexpr std::size_t Room = 64;
    // Slot 0 is taken by other, so at most 63 entries fit. Otherwise other is sampled once without
    // waiting, and if it is ready the set is not waited for either.
    if (m_items.empty() || m_items.size() >= Room) {
        otherReady = Wait(other, true, false, std::chrono::nanoseconds(0)) > 0;
        return Wait(events, maxEvents, otherReady ? std::chrono::nanoseconds(0) : timeout);
    }
    pollfd set[Room];
    set[0] = pollfd{other, POLLIN, 0};
    for (std::size_t i = 0; i < m_items.size(); ++i)
        set[i + 1] = pollfd{m_items[i].fd, m_items[i].events, 0};
    int ready = ::poll(set, m_items.size() + 1, ToMilliseconds(timeout));
    if (ready < 0)
        return -1;
    if (set[0].revents) {
        otherReady = true;
        // Collect must count the set's entries alone: if poll returns 3 and other is one of them,
        // 2 remain.
        --ready;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i].revents = set[i + 1].revents;
    return Collect(events, maxEvents, ready);
}

int Poll::Collect(PollEvent* events, unsigned int maxEvents, int ready)
{
    // Turns raw results into events and stops after ready entries with results, so the tail is not
    // scanned needlessly. With null events nothing is written and the result is 0.
    const unsigned limit = std::min<unsigned>(maxEvents, static_cast<unsigned>(m_items.size()));
    unsigned written = 0;
    int looked = 0;
    for (std::size_t i = 0; i < m_items.size() && written < limit && looked < ready; ++i) {
        Entry& entry = m_items[i];
        if (!entry.revents)
            continue;
        ++looked;
        // poll reports errors and hang-ups even when not asked for. They are masked out unless
        // requested, but such an entry still counts as looked at.
        const short wanted = static_cast<short>(entry.revents & entry.events);
        entry.revents = 0;
        if (wanted && events)
            events[written++] = PollEvent{FromPoll(wanted), m_contexts[i], entry.fd};
    }
    return static_cast<int>(written);
}

// Returns above 0 when ready, 0 when time ran out and -1 on error. An error or hang-up on the
// descriptor also counts as ready.
int Poll::Wait(int descriptor, bool read, bool write, const std::chrono::nanoseconds& timeout)
{
    pollfd p{descriptor, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
    return ::poll(&p, 1, ToMilliseconds(timeout));
}

ePoll::ePoll() : m_fd(::epoll_create1(EPOLL_CLOEXEC)) {}

ePoll::ePoll(unsigned n) : ePoll() { m_items.reserve(n); }

ePoll::~ePoll()
{
    // Must come before the close, as it still needs m_fd to take the descriptors out.
    Clear();
    if (m_fd != -1)
        ::close(m_fd);
}

int ePoll::Add(int descriptor, const PollEvent& event)
{
    // The kernel's entry holds the descriptor; a wait finds the caller's data by it.
    epoll_event e{};
    e.events = ToEpoll(event.flags);
    e.data.fd = descriptor;
    const int status = ::epoll_ctl(m_fd, EPOLL_CTL_ADD, descriptor, &e);
    if (status != 0)
        return status;
    // Recorded after the kernel has accepted the descriptor, so a refused one leaves no entry
    // behind.
    m_items.push_back(Entry{descriptor, e.events, event.data});
    return 0;
}

int ePoll::Remove(int descriptor)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.fd == descriptor; });
    if (it == m_items.end())
        return -1;
    epoll_event e{};
    const int status = ::epoll_ctl(m_fd, EPOLL_CTL_DEL, descriptor, &e);
    // Saved at once, since later calls may change errno.
    const int error = errno;
    m_items.erase(it);
    // EBADF means the descriptor is already closed, so there is nothing left to take out. Our
    // entry goes in either case.
    if (status == 0 || error == EBADF)
        return 0;
    return status;
}

int ePoll::Clear()
{
    int status = 0;
    for (const Entry& entry : m_items) {
        epoll_event e{};
        status = ::epoll_ctl(m_fd, EPOLL_CTL_DEL, entry.fd, &e);
    }
    m_items.clear();
    // This is the status of the last removal, or 0 for an empty set.
    return status;
}

// events must have room for maxEvents or MaxEventsPerWait entries, whichever is fewer; it is not
// checked for null.
int ePoll::Wait(PollEvent* events, unsigned int maxEvents, const std::chrono::nanoseconds& timeout)
{
    epoll_event buffer[MaxEventsPerWait];
    const int max = static_cast<int>(std::min(maxEvents, MaxEventsPerWait));
    if (max <= 0)
        return 0;
    int n = -1;
    // A signal can interrupt the wait, which is then tried again with the full timeout, three
    // attempts in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        n = ::epoll_wait(m_fd, buffer, max, ToMilliseconds(timeout));
        if (n >= 0 || errno != EINTR)
            break;
    }
    if (n < 0)
        return n;
    for (int i = 0; i < n; ++i) {
        const int fd = buffer[i].data.fd;
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.fd == fd; });
        // A descriptor without an entry is still reported, with null data.
        events[i] = PollEvent{FromEpoll(buffer[i].events), it == m_items.end() ? nullptr : it->data, fd};
    }
    return n;
}

} // namespace QRV::SockApi
