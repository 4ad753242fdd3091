#pragma once
// Descriptor sets: poll(2) with its first ten entries inside the object, and epoll(7).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

struct pollfd;

namespace QRV::SockApi {

class IPoll {
public:
    struct PollEvent {
        std::uint32_t flags = 0;
        void* data = nullptr;
        // In a wait's results: the descriptor the event is of (one object may have several).
        int descriptor = -1;
    };
    enum : std::uint32_t {
        Readable = 0x01, Writable = 0x02, HangUp = 0x04, Urgent = 0x08,
        Error = 0x10, Closed = 0x20, EdgeTriggered = 0x40, OneShot = 0x80
    };

    virtual ~IPoll();
    virtual int Add(int descriptor, const PollEvent& event) = 0;
    virtual int Remove(int descriptor) = 0;
    virtual int Clear() = 0;
    virtual int Wait(PollEvent* events, unsigned int maxEvents, const std::chrono::nanoseconds& timeout) = 0;
    virtual unsigned NbItems() const = 0;
};

// N bytes of storage inside the owner; requests that do not fit go to the heap.
template <std::size_t N, std::size_t Alignment = 8>
class arena {
public:
    arena() noexcept : m_top(m_storage) {}
    arena(const arena&) = delete;
    arena& operator=(const arena&) = delete;

    char* allocate(std::size_t n)
    {
        const std::size_t rounded = Round(n);
        if (static_cast<std::size_t>(m_storage + N - m_top) >= rounded) {
            char* p = m_top;
            m_top += rounded;
            return p;
        }
        return static_cast<char*>(::operator new(n));
    }
    void deallocate(char* p, std::size_t n) noexcept
    {
        if (Owns(p)) {
            if (p + Round(n) == m_top)
                m_top = p;
        } else {
            ::operator delete(p);
        }
    }
    bool Owns(const char* p) const noexcept { return p >= m_storage && p < m_storage + N; }
    static constexpr std::size_t size() noexcept { return N; }

private:
    static std::size_t Round(std::size_t n) noexcept { return (n + (Alignment - 1)) & ~(Alignment - 1); }
    alignas(Alignment) char m_storage[N];
    char* m_top;
};

template <class T, std::size_t N, std::size_t Align = 8>
class short_alloc {
public:
    using value_type = T;
    using arena_type = arena<N, Align>;
    template <class U> struct rebind { using other = short_alloc<U, N, Align>; };

    explicit short_alloc(arena_type& a) noexcept : m_arena(&a) {}
    template <class U>
    short_alloc(const short_alloc<U, N, Align>& other) noexcept : m_arena(other.m_arena) {}

    T* allocate(std::size_t n) { return reinterpret_cast<T*>(m_arena->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { m_arena->deallocate(reinterpret_cast<char*>(p), n * sizeof(T)); }

    template <class U, std::size_t M, std::size_t A2>
    friend bool operator==(const short_alloc& a, const short_alloc<U, M, A2>& b) noexcept
    { return N == M && a.m_arena == b.m_arena; }

    arena_type* m_arena;
};

class Poll : public IPoll {
public:
    struct Entry {
        int fd;
        short events;
        short revents;
    };
    using ItemVector = std::vector<Entry, short_alloc<Entry, 80u, 8u>>;
    using ContextVector = std::vector<void*, short_alloc<void*, 80u, 8u>>;

    Poll();
    explicit Poll(unsigned n);
    ~Poll() override;

    int Add(int descriptor, const PollEvent& event) override;
    int Remove(int descriptor) override;
    int Clear() override;
    int Wait(PollEvent* events, unsigned int maxEvents, const std::chrono::nanoseconds& timeout) override;
    unsigned NbItems() const override { return static_cast<unsigned>(m_items.size()); }

    const ItemVector& GetItems() const { return m_items; }
    ItemVector& Items() { return m_items; }
    const ContextVector& GetContexts() const { return m_contexts; }
    ContextVector& Contexts() { return m_contexts; }
    bool IsInline(unsigned index) const;

    // One descriptor: the result of poll (-1 error, 0 timeout, 1 ready).
    static int Wait(int descriptor, bool read, bool write, const std::chrono::nanoseconds& timeout);
    // One look at the set and at one more descriptor (read interest), in a single poll that
    // waits up to timeout (none by default): the set's ready entries as Wait gives them, and
    // whether the other descriptor showed an event. -1 when poll failed.
    int Look(int other, bool& otherReady, PollEvent* events, unsigned int maxEvents,
             const std::chrono::nanoseconds& timeout = std::chrono::nanoseconds(0));

private:
    int Collect(PollEvent* events, unsigned int maxEvents, int ready);

    arena<80u, 8u> m_itemArena;
    arena<80u, 8u> m_contextArena;
    ItemVector m_items;
    ContextVector m_contexts;
};

class ePoll : public IPoll {
public:
    struct Entry {
        int fd;
        std::uint32_t mask;
        void* data;
    };

    ePoll();
    explicit ePoll(unsigned n);
    ~ePoll() override;
    ePoll(const ePoll&) = delete;
    ePoll& operator=(const ePoll&) = delete;

    int Add(int descriptor, const PollEvent& event) override;
    int Remove(int descriptor) override;
    int Clear() override;
    int Wait(PollEvent* events, unsigned int maxEvents, const std::chrono::nanoseconds& timeout) override;
    unsigned NbItems() const override { return static_cast<unsigned>(m_items.size()); }

    bool IsValid() const { return m_fd != -1; }
    const std::vector<Entry>& GetItems() const { return m_items; }
    std::vector<Entry>& Items() { return m_items; }
    static int Wait(int descriptor, bool read, bool write, const std::chrono::nanoseconds& timeout)
    { return Poll::Wait(descriptor, read, write, timeout); }

    static constexpr unsigned MaxEventsPerWait = 50;

private:
    int m_fd;
    std::vector<Entry> m_items;
};

int ToMilliseconds(const std::chrono::nanoseconds& timeout);
// Lets another thread that is ready run on this core (sched_yield).
void YieldCore();

// Right after work, what answers it is often microseconds away (the peer's reply, the next
// request of a client that has just been answered). A thread that has just done work looks for
// it for this long, giving the core away between looks, before a wait that sleeps: a wake-up
// costs tens of microseconds on a loaded or virtual machine, and a wait with a time-out arms and
// cancels a timer. Never run without work just done, so an idle thread stays asleep.
inline constexpr std::chrono::microseconds BriefLookWindow{30};

// Calls look() (0: nothing yet) until it gives something else or the window has passed, the
// core given away before each look (the caller has just looked, or just done the work whose
// answer another thread is to give); gives the last result. Ended early (0) as soon as seen()
// is true, asked after each giving away of the core, before the look: work that another thread
// hands over in memory is seen without a call.
template <typename Look, typename Seen>
int LookBriefly(Look&& look, Seen&& seen, std::chrono::nanoseconds window = BriefLookWindow)
{
    const auto until = std::chrono::steady_clock::now() + window;
    int n;
    do {
        YieldCore();
        if (seen())
            return 0;
        n = look();
    } while (n == 0 && std::chrono::steady_clock::now() < until);
    return n;
}

} // namespace QRV::SockApi
