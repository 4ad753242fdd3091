#include "ParameterStore/Config.h"

CConfig* GL_pConfig_O = nullptr;
