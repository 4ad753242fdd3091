#pragma once
// Range arithmetic shared by the String members.

namespace Jvx::System::Detail {

// startIndex + count compared without overflow.
inline long long End(int startIndex, int count)
{
    return static_cast<long long>(startIndex) + count;
}

} // namespace Jvx::System::Detail
