#pragma once

// The dependency graph of reset dependencies, shared by the loop detector
// and the reset ordering.

#include <string>
#include <unordered_map>
#include <vector>

#include "Qrv/Configuration/Node.hpp"

namespace Qrv::Configuration::Detail {

// From a parameter to the parameters it depends on, in discovery order.
using ResetGraph = std::unordered_map<const Node*, std::vector<const Node*>>;

// A depth-first search over the whole graph from the starts in order, the
// prefix counting as already on the path. Returns the prefix and the path to
// the node that closes a loop, that node repeated at the end; empty when
// there is no loop.
std::vector<const Node*> FindLoop(const ResetGraph& graph, const std::vector<const Node*>& starts,
                                  const std::vector<const Node*>& prefix = {});

// "Dependency loop detected : " followed by every URI and one blank.
std::string LoopMessage(const std::vector<URI>& loop);

} // namespace Qrv::Configuration::Detail
