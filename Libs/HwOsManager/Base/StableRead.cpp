#include "HwOsBase/StableRead.h"

namespace {

constexpr int MaxPairs = 200;

template <typename T>
T ReadStable(const volatile void* p)
{
  const volatile T* q = static_cast<const volatile T*>(p);
  T first = 0;
  for (int i = 0; i < MaxPairs; ++i)
  {
    first = *q;
    const T second = *q;
    if (first == second)
    {
      break;
    }
  }
  return first;
}

} // namespace

unsigned char ReadStableTo_8(const volatile void* p) { return ReadStable<unsigned char>(p); }
uint32_t ReadStableTo_32(const volatile void* p) { return ReadStable<uint32_t>(p); }
