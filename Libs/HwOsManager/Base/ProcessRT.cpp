#include "HwOsBase/ProcessRT.h"

int CProcessRT::S_NumIntr_i = 0;
uint32_t GL_InterruptExclusionCounter_U32 = 0;
