/*
 * Searches the reset graph for a loop depth first, with an explicit stack instead of recursion,
 * and formats a found loop as text. A node without a mark is unvisited, an Open one is on the
 * current path, and a Done one has been explored without finding a loop.
 */
#include "ResetGraph.hpp"

#include <utility>

namespace Qrv::Configuration::Detail {

std::vector<const Node*> FindLoop(const ResetGraph& graph, const std::vector<const Node*>& starts,
                                  const std::vector<const Node*>& prefix)
{
    enum class Mark { Open, Done };
    std::unordered_map<const Node*, Mark> marks;
    // Static, so that edges can return a reference for a node that has no entry in the graph.
    static const std::vector<const Node*> none;
    auto edges = [&](const Node* node) -> const std::vector<const Node*>& {
        auto it = graph.find(node);
        return it != graph.end() ? it->second : none;
    };

    for (const Node* node : prefix)
        marks[node] = Mark::Open;
    auto closed = [&](const std::vector<std::pair<const Node*, std::size_t>>& path, const Node* last) {
        std::vector<const Node*> loop(prefix);
        for (const auto& step : path)
            loop.push_back(step.first);
        loop.push_back(last);
        return loop;
    };

    for (const Node* start : starts) {
        auto startMark = marks.find(start);
        // An Open start can only come from the prefix, since the path is empty again after each
        // finished start.
        if (startMark != marks.end()) {
            if (startMark->second == Mark::Open)
                return closed({}, start);
            continue;
        }
        // The open path, each node with the index of its next edge.
        std::vector<std::pair<const Node*, std::size_t>> path{{start, 0}};
        marks[start] = Mark::Open;
        while (!path.empty()) {
            auto& [node, next] = path.back();
            const std::vector<const Node*>& successors = edges(node);
            if (next == successors.size()) {
                // Marked before the pop, because node refers into the element being removed.
                marks[node] = Mark::Done;
                path.pop_back();
                continue;
            }
            // The index advances before emplace_back below, which may move the path's storage and
            // leave node and next dangling.
            const Node* successor = successors[next++];
            auto mark = marks.find(successor);
            if (mark == marks.end()) {
                marks[successor] = Mark::Open;
                path.emplace_back(successor, 0);
            } else if (mark->second == Mark::Open) {
                // For A to B, B to C and C to B, starting at A, the path is A, B, C when B turns
                // up Open, and the result is A, B, C, B.
                return closed(path, successor);
            }
        }
    }
    return {};
}

std::string LoopMessage(const std::vector<URI>& loop)
{
    std::string message = "Dependency loop detected : ";
    for (const URI& uri : loop)
        message += uri.ToString() + " ";
    return message;
}

} // namespace Qrv::Configuration::Detail
