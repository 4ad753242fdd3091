// Layout upgrades of an IP configuration document, run at the end of every
// conversion from the version the document had when it was read.

#include "IPConfigurationBridge/IPConfigurationBridge.h"
#include "IPConfigurationBridge/TreeAccess.h"

namespace Qrv::Tavrolix::Configuration {

using namespace TreeAccess;

// Renames the old transport values so that the choice survives, then resets the two PTP settings,
// which loses whatever the document held for them. The channel counts play no part here.
void IPConfigurationBridge::Upgrade_0_0_0(const CommonData&, Tree& t)
{
    const URI transport("/liveip/transport");
    if (GetEnum(t, transport) == "TR03")
        SetEnum(t, transport, "2110-20");
    // The value is read again, but a document renamed above now holds 2110-20 and cannot match, so
    // at most one rename takes place.
    if (GetEnum(t, transport) == "TR04")
        SetEnum(t, transport, "2110-50");
    Reset(t, URI("/liveip/ptp/enabled"));
    Reset(t, URI("/liveip/ptp/profile"));
}

void IPConfigurationBridge::Upgrade_0_0_1(const CommonData& data, Tree& t)
{
    const auto audio = [&](const URI& channels, unsigned count) {
        for (unsigned n = 1; n <= count; ++n) {
            const URI streams = Join(Number(channels, n), URI("audio/streams"));
            // The length is set before the inner loop so that streams 1 to 4 belong to the list
            // when their flags are reset.
            SetList(t, streams, 4);
            for (unsigned s = 1; s <= 4; ++s)
                Reset(t, Join(Number(streams, s), URI("redundancies/1/enabled")));
        }
    };
    audio(URI("channels/outs"), data.GetNbPlayer());
    audio(URI("channels/ins"), data.GetNbRecorder());
}

void IPConfigurationBridge::Upgrade_0_0_2(const CommonData& data, Tree& t)
{
    const auto ancillary = [&](const URI& channels, unsigned count) {
        for (unsigned n = 1; n <= count; ++n) {
            const URI streams = Join(Number(channels, n), URI("ancillary/streams"));
            SetList(t, streams, 2);
            // Only stream 2 goes back to its defaults; the settings of stream 1 are kept. With two
            // recorders, this resets streams/2 under channels/ins/1 and channels/ins/2.
            const URI second = Number(streams, 2);
            Reset(t, Join(second, URI("enabled")));
            Reset(t, Join(second, URI("redundancies/1/enabled")));
        }
    };
    ancillary(URI("channels/ins"), data.GetNbRecorder());
    ancillary(URI("channels/outs"), data.GetNbPlayer());
}

} // namespace Qrv::Tavrolix::Configuration
