#include "Core/System/Diagnostics/call_stack.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>

namespace stacktrace {

std::string demangle(char const* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || text == nullptr) {
        std::free(text);
        return std::string(name);
    }
    std::string result(text);
    std::free(text);
    return result;
}

// Takes the return addresses. Its own frame marks where the capture starts:
// a sanitizer's interceptor of backtrace() may add a frame before it.
__attribute__((noinline)) int capture_addresses(void** addresses, int size)
{
    int n = ::backtrace(addresses, size);
    __asm__ volatile("" ::: "memory"); // keep this frame: no tail call
    return n;
}

__attribute__((noinline)) call_stack::call_stack(unsigned int discard)
{
    // Two more than the 32 return addresses of the caller's stack: the frames
    // of capture_addresses and of this constructor.
    void* addresses[34];
    int n = capture_addresses(addresses, 34);
    // The position of this constructor's frame: the one after capture_addresses.
    int self = 1;
    for (int p = 0; p < n && p < 3; ++p) {
        Dl_info info{};
        if (::dladdr(addresses[p], &info) != 0 &&
            info.dli_saddr == reinterpret_cast<void*>(&capture_addresses)) {
            self = p + 1;
            break;
        }
    }
    int const last = self + 32 < n ? self + 32 : n;
    for (int p = self + static_cast<int>(discard) + 1; p < last; ++p) {
        Dl_info info{};
        if (::dladdr(addresses[p], &info) == 0) {
            break;
        }
        if (info.dli_fname == nullptr || info.dli_sname == nullptr) {
            break;
        }
        entry e;
        e.file = info.dli_fname;
        e.function = demangle(info.dli_sname);
        e.offset = static_cast<std::int32_t>(reinterpret_cast<char const*>(info.dli_saddr) -
                                             reinterpret_cast<char const*>(info.dli_fbase));
        stack.push_back(std::move(e));
    }
}

call_stack::~call_stack() = default;

} // namespace stacktrace
