#pragma once
// The timing profiler lives with the widget library's sources; the platform
// target compiles it because critical sections own one.
#include "../../Hwq/Sources/CPerformance.h"
