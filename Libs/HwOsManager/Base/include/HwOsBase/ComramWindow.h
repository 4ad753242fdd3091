/*
 * The shared RAM window as the supervisor finds it: the shared-RAM driver
 * front end registers the window it maps and clears it before unmapping.
 * Null while no window is mapped.
 */
#ifndef HWOSBASE_COMRAMWINDOW_H
#define HWOSBASE_COMRAMWINDOW_H

#include "HwOsBase/ComRam.h"

void ZoltSetComramWindow(_MMAP_COMRAM* window);
_MMAP_COMRAM* ZoltGetComramWindow();

#endif
