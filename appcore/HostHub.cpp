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
    // The field's work for the background (the remote-access server's step,
    // the data save groups' countdown) is taken at once.
    if (HostWait* wait = m_fieldWake.load(std::memory_order_acquire)) {
        wait->Wake();
    }
}
