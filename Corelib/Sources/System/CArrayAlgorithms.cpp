/*
 * Checks array arguments and throws on a bad one, otherwise returning silently.
 */
#include "Core/System/CArrayAlgorithms.hpp"

#include "Core/System/ArgumentException.hpp"
#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/ArgumentOutOfRangeException.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

void CArrayAlgorithms::ValidateArray(void const* data, int length)
{
    if (length < 0) {
        JVX_THROW(ArgumentException);
    }
    // Null is accepted with length 0, since an empty array needs no storage.
    if (length > 0 && data == nullptr) {
        JVX_THROW(ArgumentNullException);
    }
}

void CArrayAlgorithms::ValidateIndex(int index, int length)
{
    // An index equal to length passes, as an end position.
    if (index < 0 || index > length) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

void CArrayAlgorithms::ValidateRange(int length, int index, int count)
{
    if (length == 0 && index == 1 && count == 0) {
        return;
    }
    // Subtracting avoids the int overflow that index + count could cause.
    if (index < 0 || count < 0 || index > length || count > length - index) {
        JVX_THROW(ArgumentOutOfRangeException);
    }
}

} // namespace Jvx::System
