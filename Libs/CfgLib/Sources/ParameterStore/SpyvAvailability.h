#pragma once
// Whether the settings of the two super-slow-motion recorders apply to this
// server and configuration. The derived queries read a camera count only
// where it applies; an inapplicable count counts as 0.

class CConfigControl;

namespace Qrv::Tavrolix::Configuration::Detail {

bool SpyvCameraCountApplies(const CConfigControl& control, bool secondary);
bool SpyvOn3GSdiApplies(const CConfigControl& control, bool secondary);
// The camera count where it applies, else 0.
unsigned int SpyvCameraCount(const CConfigControl& control, bool secondary);

} // namespace Qrv::Tavrolix::Configuration::Detail
