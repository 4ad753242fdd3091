#pragma once
// Settings that the derived queries read only where they apply to this
// server and configuration (CConfigControl::IsParamAvailable): the two
// super-slow-motion recorders (an inapplicable camera count counts as 0) and
// the player resolution (1, native, where it does not apply).

class CConfigControl;

namespace Qrv::Tavrolix::Configuration::Detail {

bool SpyvCameraCountApplies(const CConfigControl& control, bool secondary);
bool SpyvOn3GSdiApplies(const CConfigControl& control, bool secondary);
// The camera count where it applies, else 0.
unsigned int SpyvCameraCount(const CConfigControl& control, bool secondary);
// CFG_PARAM_VIDEO_PLAYER_RESOLUTION where it applies, else 1.
unsigned int PlayerResolution(const CConfigControl& control);

} // namespace Qrv::Tavrolix::Configuration::Detail
