/*
 * Turns a switch aggregation mode number into fixed text, or "unknown" past the table.
 */
#include "UcodeApiSystemRecords.h"

#include <iterator>

const char* Kj3pSwitchAggrModeText(unsigned aggrMode)
{
    static constexpr const char* kModes[] = {"all", "smac", "dmac", "random", "ip-port", "ip-addr", "ipv6-port", "ipv6-flow"};
    return aggrMode < std::size(kModes) ? kModes[aggrMode] : "unknown";
}
