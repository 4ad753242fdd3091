#include "HostHub.h"

#include <IoOut.h>

#include <utility>

HostHub::HostHub(CIO* io, unsigned genlockOption, bool thumbnailsDisabled, bool supervisionOption,
                 unsigned codecRefreshPeriod, unsigned transcodingOption, FFMpegParams params)
    : CGlb(genlockOption, thumbnailsDisabled, supervisionOption, codecRefreshPeriod, transcodingOption,
           std::move(params)),
      m_io(io)
{
}

HostHub::~HostHub() { stopIntr(); }

void HostHub::v_itBlanking()
{
    if (m_io != nullptr) {
        m_io->ItTask();
    }
}
