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

__attribute__((noinline)) call_stack::call_stack(unsigned int discard)
{
    void* addresses[32];
    int n = ::backtrace(addresses, 32);
    for (int p = static_cast<int>(discard) + 1; p < n; ++p) {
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
