#pragma once
// Built-in default texts of the string parameters.

#include "ParameterStore/ConfigParam.h"

class DefaultStringValue
{
public:
    // The parameter's default text; the empty text for a parameter without
    // one, for a parameter that is not a string and for an unknown
    // identifier. Never null; lives for the whole process.
    static const char* GetDefaultValue(CONFIGPARAM id);
};
