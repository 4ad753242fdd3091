#pragma once
// The host's hub: the control application's part of CGlb. Its blanking hook
// runs the output stack's per-field work when the host built the stack (the
// older board generation) and ends the host loop's wait; its other hooks have
// nothing to do here.
#include "HostWait.h"

#include <Glb.h>

#include <atomic>

class CIO;

class HostHub final : public CGlb {
public:
    HostHub(CIO* io, unsigned genlockOption, bool thumbnailsDisabled, bool supervisionOption,
            unsigned codecRefreshPeriod, unsigned transcodingOption, FFMpegParams params);
    // The threads call the hooks: they stop before this part goes.
    ~HostHub() override;

    // Every field then ends the host loop's wait (null: none).
    void WakeOnField(HostWait* wait) { m_fieldWake.store(wait, std::memory_order_release); }

    void v_itBlanking() override;
    void v_itSendCmd() override {}
    void v_itSendCmdEnd() override {}
    void v_processClocked() override {}

private:
    CIO* const m_io;
    std::atomic<HostWait*> m_fieldWake{nullptr};
};
