// The log area records are laid over shared memory; their layout is checked
// where they are declared. This unit gives the base library its object file.
#include "HwOsBase/SysLogData.h"
