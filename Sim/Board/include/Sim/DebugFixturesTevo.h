#pragma once
// The microcode's answer for the network-proxy screen (data id 10). The
// screen draws from the proxy's monitoring service, not from this block: the
// browser only waits for the microcode to answer before it shows the screen.
#include <Sim/DebugMailbox.h>

#include <cstdint>
#include <vector>

namespace Sim::DebugFixtures {

std::vector<std::uint8_t> TevoBlock();
void InstallTevo(DebugMailbox& mailbox);

} // namespace Sim::DebugFixtures
