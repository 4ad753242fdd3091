#pragma once

namespace Jvx::Osa::Threading {

// Indivisible read-modify-write operations on a location shared between
// threads. Every operation is a full (sequentially consistent) barrier and
// returns the value its own step produced (Increment, Decrement, Add) or found
// (Exchange, CompareExchange).
class Interlocked {
public:
    Interlocked() = delete;

    static int Increment(int* location) noexcept;
    static long long Increment(long long* location) noexcept;
    static int Decrement(int* location) noexcept;
    static long long Decrement(long long* location) noexcept;
    static int Add(int* location, int value) noexcept;
    static long long Add(long long* location, long long value) noexcept;

    static int Exchange(int* location, int value) noexcept;
    static long long Exchange(long long* location, long long value) noexcept;
    static void* Exchange(void** location, void* value) noexcept;
    static double Exchange(double* location, double value) noexcept;
    static float Exchange(float* location, float value) noexcept;

    // Stores value only when the location holds comparand; returns what it held.
    static int CompareExchange(int* location, int value, int comparand) noexcept;
    static long long CompareExchange(long long* location, long long value, long long comparand) noexcept;
    static void* CompareExchange(void** location, void* value, void* comparand) noexcept;
    // Floating-point forms compare bit patterns: 0.0 and -0.0 differ.
    static double CompareExchange(double* location, double value, double comparand) noexcept;
    static float CompareExchange(float* location, float value, float comparand) noexcept;
};

} // namespace Jvx::Osa::Threading
