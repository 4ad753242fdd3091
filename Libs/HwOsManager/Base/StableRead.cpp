/*
 * Instantiates the header's pair loop for four widths over volatile reads, so a value changing
 * underneath is returned once two reads agree, and adds a bytewise copy and fill.
 */
#include "HwOsBase/StableRead.h"

namespace QRV { namespace Ucode { namespace Api {

unsigned char ReadStableTo_8(const volatile void* p) { return ReadStablePairs<unsigned char>(VolatileRead<unsigned char>{p}); }
unsigned short ReadStableTo_16(const volatile void* p) { return ReadStablePairs<unsigned short>(VolatileRead<unsigned short>{p}); }
uint32_t ReadStableTo_32(const volatile void* p) { return ReadStablePairs<uint32_t>(VolatileRead<uint32_t>{p}); }
unsigned long long ReadStableTo_64(const volatile void* p)
{
  return ReadStablePairs<unsigned long long>(VolatileRead<unsigned long long>{p});
}

// Copies in ascending order, one volatile access per byte, which the compiler may not merge or
// drop as it could with memcpy; n of 0 touches nothing.
void CopyBytes(volatile void* dst, const volatile void* src, unsigned int n)
{
  volatile unsigned char* d = static_cast<volatile unsigned char*>(dst);
  const volatile unsigned char* s = static_cast<const volatile unsigned char*>(src);
  for (unsigned int i = 0; i < n; ++i)
  {
    d[i] = s[i];
  }
}

void SetBytes(volatile void* dst, unsigned char v, unsigned int n)
{
  volatile unsigned char* d = static_cast<volatile unsigned char*>(dst);
  for (unsigned int i = 0; i < n; ++i)
  {
    d[i] = v;
  }
}

}}} // namespace QRV::Ucode::Api
