#pragma once

namespace Jvx::System {

// Argument checks for raw buffers given as pointer and length.
class CArrayAlgorithms {
public:
    CArrayAlgorithms() = delete;
    // length >= 0, and data not null unless length is 0. A negative length:
    // ArgumentException; a null buffer with a positive length:
    // ArgumentNullException (the length is tested first).
    static void ValidateArray(void const* data, int length);
    // 0 <= index <= length (the index equal to the length names the end of a
    // buffer); otherwise ArgumentOutOfRangeException.
    static void ValidateIndex(int index, int length);
    // index >= 0, count >= 0 and index + count <= length, plus the single case
    // length 0, index 1, count 0; otherwise ArgumentOutOfRangeException. The
    // sum is never formed, so no argument can overflow it.
    static void ValidateRange(int length, int index, int count);
};

} // namespace Jvx::System
