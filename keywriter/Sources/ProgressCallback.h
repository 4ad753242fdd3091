#pragma once

#include <functional>
#include <string>

// Report of a long drive or archive operation: a message and a percentage
// from 0 to 100, or -1 for a message without a percentage.
using ProgressCallback = std::function<void(const std::string& message, int progress)>;
