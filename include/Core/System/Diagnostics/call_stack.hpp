#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stacktrace {

// The demangled text of a mangled name (a symbol or a type encoding); the
// name unchanged when it does not demangle.
std::string demangle(char const* name);

// Fills addresses with the return addresses of the calling thread; the
// capture's own first frame.
int capture_addresses(void** addresses, int size);

// One resolved return address.
struct entry {
    std::string file;        // the module (program or shared library) that holds the code
    std::uint32_t line = 0;  // always 0: no line information
    std::string function;    // demangled function name, or the raw symbol
    std::int32_t offset = 0; // symbol address minus the module's load base
    std::int32_t column = 0; // always 0
};

// The call stack of the calling thread, innermost call first, at most 32
// return addresses. The constructor's own frame and `discard` more are left out.
class call_stack {
public:
    explicit call_stack(unsigned int discard = 0);
    virtual ~call_stack();

    std::vector<entry> stack;
};

} // namespace stacktrace
