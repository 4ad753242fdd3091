#pragma once

namespace Jvx::System::Detail {

// True when a writable reference (an output argument) is bound to no object.
// Tested through its address, laundered so that the test is not folded away.
template <class T>
inline bool IsNullTarget(T& target) noexcept
{
    T* p = __builtin_addressof(target);
    __asm__("" : "+r"(p));
    return p == nullptr;
}

} // namespace Jvx::System::Detail
