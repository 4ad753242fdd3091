#include <Sim/DebugFixturesTevo.h>

namespace Sim::DebugFixtures {

std::vector<std::uint8_t> TevoBlock()
{
    // Any block will do; a recognisable first word helps when reading a dump.
    std::vector<std::uint8_t> block(64, 0);
    block[0] = 'T';
    block[1] = 'E';
    block[2] = 'V';
    block[3] = 'O';
    return block;
}

void InstallTevo(DebugMailbox& mailbox)
{
    mailbox.SetProvider(10, DebugMailbox::FixedBlock(TevoBlock()));
}

} // namespace Sim::DebugFixtures
