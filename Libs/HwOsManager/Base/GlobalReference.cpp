/*
 * Defines GlobalReference, one process-wide atomic 32-bit word starting at 0.
 */
#include "HwOsBase/GlobalReference.h"

std::atomic<std::uint32_t> GlobalReference{0};
