/*
 * Stable reads of shared RAM that the microcode may be writing: pairs of
 * reads are taken until a pair agrees, at most 200 pairs, and the first value
 * of the last pair is returned (unchecked after 200 disagreeing pairs).
 */
#ifndef HWOSBASE_STABLEREAD_H
#define HWOSBASE_STABLEREAD_H

#include <cstdint>

unsigned char ReadStableTo_8(const volatile void* p);
uint32_t ReadStableTo_32(const volatile void* p);

/* The toolbox's static wrappers over the stable reads. */
class CBrzToolBox
{
public:
  static unsigned char S_ReadStableTo_8(const volatile void* p) { return ReadStableTo_8(p); }
  static uint32_t S_ReadStableTo_32(const volatile void* p) { return ReadStableTo_32(p); }
};

#endif
