/*
 * Gives the static members of CProcessRT and one free counter their storage; the numbers start at
 * 0 and the stall flag at false.
 */
#include "HwOsBase/ProcessRT.h"

RelaxedFigure<int> CProcessRT::S_NumIntr_i{0};
std::atomic<int> CProcessRT::S_LastWaitStatus_i{0};
std::uint64_t CProcessRT::S_WdLastProgress_U64 = 0;
std::uint64_t CProcessRT::S_WdStallStart_U64 = 0;
std::uint64_t CProcessRT::S_WdLastPrint_U64 = 0;
bool CProcessRT::S_WdStalled_B = false;
std::uint64_t CProcessRT::S_WdLastCompleted_U64 = 0;
std::atomic<std::uint32_t> CProcessRT::S_WdPrints_U32{0};
RelaxedFigure<uint32_t> GL_InterruptExclusionCounter_U32{0};
