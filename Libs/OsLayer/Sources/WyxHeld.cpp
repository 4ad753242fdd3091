// The holders' help on a cancellation's unwind.
#include <Wyx/WyxHeld.h>

#include <pthread.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

// Under AddressSanitizer, unpoisons the calling thread's whole stack, because frames dropped by an
// unwind can leave their redzones marked; in other builds it does nothing.
void Wyx_ClearStackShadowOnUnwind()
{
#if defined(__SANITIZE_ADDRESS__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* low = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0)
        __asan_unpoison_memory_region(low, size);
    pthread_attr_destroy(&attr);
#endif
}
