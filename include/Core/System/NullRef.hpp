#pragma once

namespace Jvx {

// Library operations take objects as `T const&`; such a reference may be bound
// to no object (see Ref<T>::Null()). The address is laundered through an empty
// asm statement so that the compiler cannot assume it is non-null.
template <class T>
inline bool IsNullRef(T const& ref) noexcept
{
    T const* p = __builtin_addressof(ref);
    __asm__("" : "+r"(p));
    return p == nullptr;
}

} // namespace Jvx
