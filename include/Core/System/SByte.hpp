#pragma once

#include "Core/System/IntegerValue.hpp"
