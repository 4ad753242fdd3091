/*
 * Holds the I/O window pointer; while null, port instructions are used.
 */
#include "PortIo.h"

volatile std::uint8_t* volatile GL_pBaseIsaIoAccess_U8 = nullptr;
