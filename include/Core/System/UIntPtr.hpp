#pragma once

#include "Core/System/IntPtr.hpp"
