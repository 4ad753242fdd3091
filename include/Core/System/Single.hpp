#pragma once

#include "Core/System/FloatValue.hpp"
