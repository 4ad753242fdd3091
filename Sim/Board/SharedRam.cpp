#include "Sim/SharedRam.h"

#if defined(__SANITIZE_THREAD__)
// The thread checker's own interface (its runtime defines these).
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace Sim::SharedRam {

namespace {

// Around each access of the board's side: the thread checker leaves it out,
// as it cannot see a real board's accesses either. The PC's accesses to the
// window are still checked against each other, so a race among the product's
// own threads on the window is still reported; a race with the stand-in is
// neither reported nor looked up (looking one up, even to suppress it, holds
// the PC's thread for as long as its stacks take to symbolize, past the time
// limits of its waits).
class OutOfSight {
public:
#if defined(__SANITIZE_THREAD__)
    OutOfSight()
    {
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~OutOfSight()
    {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    }
#else
    OutOfSight() {}
#endif
    OutOfSight(const OutOfSight&) = delete;
    OutOfSight& operator=(const OutOfSight&) = delete;
};

std::uint8_t& Byte(const void* p)
{
    return *static_cast<std::uint8_t*>(const_cast<void*>(p));
}

std::uint32_t& Word(const void* p)
{
    return *static_cast<std::uint32_t*>(const_cast<void*>(p));
}

} // namespace

std::uint8_t Load(const void* byte, std::memory_order order)
{
    const OutOfSight hidden;
    return std::atomic_ref<std::uint8_t>(Byte(byte)).load(order);
}

void Store(void* byte, std::uint8_t value, std::memory_order order)
{
    const OutOfSight hidden;
    std::atomic_ref<std::uint8_t>(Byte(byte)).store(value, order);
}

std::uint8_t Exchange(void* byte, std::uint8_t value, std::memory_order order)
{
    const OutOfSight hidden;
    return std::atomic_ref<std::uint8_t>(Byte(byte)).exchange(value, order);
}

std::uint32_t Load32(const void* word, std::memory_order order)
{
    const OutOfSight hidden;
    return std::atomic_ref<std::uint32_t>(Word(word)).load(order);
}

void Store32(void* word, std::uint32_t value, std::memory_order order)
{
    const OutOfSight hidden;
    std::atomic_ref<std::uint32_t>(Word(word)).store(value, order);
}

void CopyIn(void* window, const void* bytes, std::size_t length, std::memory_order order)
{
    auto* to = static_cast<std::uint8_t*>(window);
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t value = from[i];
        const OutOfSight hidden;
        std::atomic_ref<std::uint8_t>(to[i]).store(value, order);
    }
}

void CopyOut(void* bytes, const void* window, std::size_t length, std::memory_order order)
{
    auto* to = static_cast<std::uint8_t*>(bytes);
    const auto* from = static_cast<const std::uint8_t*>(window);
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t value;
        {
            const OutOfSight hidden;
            value = std::atomic_ref<std::uint8_t>(Byte(from + i)).load(order);
        }
        to[i] = value;
    }
}

void Fill(void* window, std::uint8_t value, std::size_t length)
{
    auto* to = static_cast<std::uint8_t*>(window);
    const OutOfSight hidden;
    for (std::size_t i = 0; i < length; ++i)
        std::atomic_ref<std::uint8_t>(to[i]).store(value, std::memory_order_relaxed);
}

} // namespace Sim::SharedRam
