/*
 * Reads of shared RAM that the microcode may be writing at the same time.
 * A stable read takes pairs of reads until a pair agrees, at most 200 pairs,
 * and returns the first value of the last pair (unchecked after 200
 * disagreeing pairs). The pair loop is written once, here; the access it
 * repeats is a template parameter so a scripted sequence can stand for the
 * memory. A 64-bit access is two 32-bit accesses, low word first.
 */
#ifndef HWOSBASE_STABLEREAD_H
#define HWOSBASE_STABLEREAD_H

#include <cstdint>

namespace QRV { namespace Ucode { namespace Api {

constexpr int StableReadMaxPairs = 200;

/* One volatile read of a T at p. */
template <typename T>
struct VolatileRead
{
  const volatile void* p;
  T operator()() const { return *static_cast<const volatile T*>(p); }
};

template <>
struct VolatileRead<unsigned long long>
{
  const volatile void* p;
  unsigned long long operator()() const
  {
    const volatile uint32_t* q = static_cast<const volatile uint32_t*>(p);
    const uint32_t low = q[0];
    const uint32_t high = q[1];
    return (static_cast<unsigned long long>(high) << 32) | low;
  }
};

/* Pairs until one agrees, at most maxPairs; the first value of the last pair. */
template <typename T, typename Access>
T ReadStablePairs(Access&& read, int maxPairs = StableReadMaxPairs)
{
  T first = 0;
  for (int i = 0; i < maxPairs; ++i)
  {
    first = read();
    const T second = read();
    if (first == second)
    {
      break;
    }
  }
  return first;
}

/* At most two pairs: true when the first or the second pair agrees. */
template <typename T, typename Access>
bool ReadStableTwice(Access&& read, T& out)
{
  out = read();
  if (read() == out)
  {
    return true;
  }
  out = read();
  return read() == out;
}

inline bool ReadStable_8(const volatile void* p, unsigned char& out) { return ReadStableTwice(VolatileRead<unsigned char>{p}, out); }
inline bool ReadStable_16(const volatile void* p, unsigned short& out) { return ReadStableTwice(VolatileRead<unsigned short>{p}, out); }
inline bool ReadStable_32(const volatile void* p, unsigned int& out) { return ReadStableTwice(VolatileRead<unsigned int>{p}, out); }
inline bool ReadStable_64(const volatile void* p, unsigned long long& out) { return ReadStableTwice(VolatileRead<unsigned long long>{p}, out); }

unsigned char ReadStableTo_8(const volatile void* p);
unsigned short ReadStableTo_16(const volatile void* p);
uint32_t ReadStableTo_32(const volatile void* p);
unsigned long long ReadStableTo_64(const volatile void* p);

inline unsigned char Read_8(const volatile void* p) { return VolatileRead<unsigned char>{p}(); }
inline unsigned short Read_16(const volatile void* p) { return VolatileRead<unsigned short>{p}(); }
inline unsigned int Read_32(const volatile void* p) { return VolatileRead<unsigned int>{p}(); }
inline unsigned long long Read_64(const volatile void* p) { return VolatileRead<unsigned long long>{p}(); }
inline void Write_8(volatile void* p, unsigned char v) { *static_cast<volatile unsigned char*>(p) = v; }
inline void Write_16(volatile void* p, unsigned short v) { *static_cast<volatile unsigned short*>(p) = v; }
inline void Write_32(volatile void* p, unsigned int v) { *static_cast<volatile unsigned int*>(p) = v; }
inline void Write_64(volatile void* p, unsigned long long v)
{
  volatile uint32_t* q = static_cast<volatile uint32_t*>(p);
  q[0] = static_cast<uint32_t>(v);
  q[1] = static_cast<uint32_t>(v >> 32);
}

/* Byte by byte, first to last. */
void CopyBytes(volatile void* dst, const volatile void* src, unsigned int n);
void SetBytes(volatile void* dst, unsigned char v, unsigned int n);

}}} // namespace QRV::Ucode::Api

using QRV::Ucode::Api::ReadStableTo_8;
using QRV::Ucode::Api::ReadStableTo_16;
using QRV::Ucode::Api::ReadStableTo_32;
using QRV::Ucode::Api::ReadStableTo_64;

#endif

/* The toolbox, whose static wrappers supervision uses over these reads. */
#include "HwOsBase/BrzToolBox.h"
