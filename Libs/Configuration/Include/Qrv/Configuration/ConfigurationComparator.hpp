#pragma once

#include <vector>

#include "Qrv/Configuration/Differences.hpp"

namespace Qrv::Configuration {

class Configuration;
class Node;

// Compares two configurations of one schema parameter by parameter.
class ConfigurationComparator {
public:
    // Parameters of the second only (Removed) first, in its order; then those
    // of the first only (Added) and those of equal kind whose values differ
    // (Modified), in the first's order. Plain nodes never give an entry.
    static Differences Compare(const Configuration& first, const Configuration& second);

    // Appends the root-relative URI of the node and of every node below it,
    // pre-order, children in key order.
    static void URIExtractor(const Node* node, std::vector<URI>& uris);
};

} // namespace Qrv::Configuration
