/*
 * Builds a node tree by hand and attaches dependencies and rules to it without a configuration
 * builder. The Add functions share one path: Anchor finds the common node and makes the URIs
 * relative to it, Expand turns them into topological dependencies with an owner modifier for the
 * kind in question, and the result is stored at the anchor, which is returned. The tree owns its
 * nodes, and the pointers and references given back are valid only while it lives.
 */
#pragma once

// A small channel configuration used by the tests, and helpers that anchor
// dependencies the way the configuration builder does: at the deepest node
// above every templated segment, with URIs relative to it.
//
// /cfg
//   channels/outs/<l>/name                         string "out", at most 8 bytes
//   channels/outs/<l>/audio/streams/<n>/enabled    boolean true
//   channels/outs/<l>/audio/streams/<n>/channelcount  integer 2 in [1;16]
//   channels/outs/<l>/audio/streams/<n>/startaudiotrack integer 1 in [1;64]
//   channels/outs/<l>/audio/streams/<n>/codec      enumeration PCM, AAC
//   liveip/transport                               enumeration udp, rtp, srt
//   multiviewers/enabled                           boolean false
//   multiviewers/layout                            integer 4 in [1;16]

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/DependencyOwnerModifier.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/InterParameterValidationRule.hpp"
#include "Qrv/Configuration/InvolvedParameters.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/Node.hpp"
#include "Qrv/Configuration/ParameterValidationRule.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/StringParameterNode.hpp"

namespace Fixture {

using namespace Qrv::Configuration;
using Aliases = std::vector<std::pair<std::string, std::string>>;

// Gives the message of a thrown standard exception, or an empty string when the action returns
// normally. Comparing with an expected text thus also fails if nothing is thrown. Exceptions not
// derived from std::exception pass through to the caller.
inline std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

inline std::unique_ptr<Node> MakeStream(const std::string& name)
{
    auto stream = std::make_unique<Node>(URI::NodeID(name));
    stream->AddChild(std::make_unique<BooleanParameterNode>(URI::NodeID("enabled"), true), false);
    stream->AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("channelcount"), 2, 1, 16), false);
    stream->AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("startaudiotrack"), 1, 1, 64), false);
    stream->AddChild(std::make_unique<EnumerationParameterNode>(URI::NodeID("codec"),
                                                                std::vector<std::string>{"PCM", "AAC"},
                                                                std::string("PCM")),
                     false);
    return stream;
}

// The streams hang below a plain node, not a list parameter, so their number is fixed here and is
// not a value that can be set.
inline std::unique_ptr<Node> MakeOutput(const std::string& name, int streams)
{
    auto output = std::make_unique<Node>(URI::NodeID(name));
    output->AddChild(std::make_unique<StringParameterNode>(URI::NodeID("name"), "out", 8), false);
    auto audio = std::make_unique<Node>(URI::NodeID("audio"));
    auto list = std::make_unique<Node>(URI::NodeID("streams"));
    // Elements are named by numbers from 1, so the first stream is ".../streams/1". With zero
    // streams the "streams" node is still there, just empty.
    for (int n = 1; n <= streams; ++n)
        list->AddChild(MakeStream(std::to_string(n)), false);
    // Each subtree is filled before it is moved into its parent, because the local pointer is null
    // afterwards.
    audio->AddChild(std::move(list), false);
    output->AddChild(std::move(audio), false);
    return output;
}

// MakeTree(2, 2) gives outputs 1 and 2 with streams 1 and 2 each. With no outputs,
// "/channels/outs" still exists and can serve as an anchor.
inline std::unique_ptr<Node> MakeTree(int outputs = 2, int streams = 2)
{
    auto root = std::make_unique<Node>(URI::NodeID("cfg"));
    auto channels = std::make_unique<Node>(URI::NodeID("channels"));
    auto outs = std::make_unique<Node>(URI::NodeID("outs"));
    for (int l = 1; l <= outputs; ++l)
        outs->AddChild(MakeOutput(std::to_string(l), streams), false);
    channels->AddChild(std::move(outs), false);
    root->AddChild(std::move(channels), false);
    auto liveip = std::make_unique<Node>(URI::NodeID("liveip"));
    liveip->AddChild(std::make_unique<EnumerationParameterNode>(URI::NodeID("transport"),
                                                                std::vector<std::string>{"udp", "rtp", "srt"},
                                                                std::string("udp")),
                     false);
    root->AddChild(std::move(liveip), false);
    auto multiviewers = std::make_unique<Node>(URI::NodeID("multiviewers"));
    multiviewers->AddChild(std::make_unique<BooleanParameterNode>(URI::NodeID("enabled"), false), false);
    multiviewers->AddChild(std::make_unique<IntegerParameterNode>(URI::NodeID("layout"), 4, 1, 16), false);
    root->AddChild(std::move(multiviewers), false);
    return root;
}

template <class T>
T& At(Node& tree, const std::string& uri)
{
    URI path(uri);
    // The cast gives null both for a missing node and for one of another type, so the error below
    // covers the two cases. Throwing makes a mistyped URI in a test visible at once instead of
    // crashing later.
    auto* node = dynamic_cast<T*>(tree.GetChild(SubURI(path)));
    if (node == nullptr)
        throw std::logic_error("fixture: no such node " + uri);
    return *node;
}

// The root is a borrowed pointer into the tree. The two maps are meant for a single expansion,
// which moves them out.
struct Anchored {
    Node* root;
    TopologicalDependencies::TemplatedAliases dependents;
    TopologicalDependencies::TemplatedAliases dependors;
};

// Anchors a dependency given by URIs of the tree (without the root's name).
inline Anchored Anchor(Node& tree, const Aliases& dependents, const Aliases& dependors)
{
    // Needs at least one dependent, since front() on an empty vector is undefined. Every further
    // URI can only shorten the prefix: "/multiviewers/layout" with "/multiviewers/enabled" leaves
    // "/multiviewers", and the relative URIs become "/layout" and "/enabled".
    TemplatedURI prefix(dependents.front().first);
    for (const auto& entry : dependents)
        prefix = prefix.CommonPrefix(TemplatedURI(entry.first));
    for (const auto& entry : dependors)
        prefix = prefix.CommonPrefix(TemplatedURI(entry.first));
    const URI rootURI = prefix.Instantiate();
    Anchored anchored{tree.GetChild(SubURI(rootURI)), {}, {}};
    if (anchored.root == nullptr)
        throw std::logic_error("fixture: no dependency root");
    // The relative URI is the key, so when two entries lead to the same one, the later alias
    // replaces the earlier.
    for (const auto& entry : dependents)
        anchored.dependents[TemplatedURI(entry.first).RelativeURIFrom(rootURI)] = entry.second;
    for (const auto& entry : dependors)
        anchored.dependors[TemplatedURI(entry.first).RelativeURIFrom(rootURI)] = entry.second;
    return anchored;
}

// Takes the maps out of the argument, so an Anchored can be expanded once. Its root pointer stays
// usable, and the callers go on to return it.
inline TopologicalDependencies Expand(Anchored& anchored, std::shared_ptr<DependencyOwnerModifier> modifier)
{
    return TopologicalDependencies(anchored.root, std::move(anchored.dependents), std::move(anchored.dependors),
                                   std::move(modifier));
}

// The one dependent always gets the alias "single"; the aliases of the dependors are chosen by the
// caller and are the names its functions look up.
inline Node* AddReset(Node& tree, const std::string& dependent, const Aliases& dependors,
                      ResetDependency::Type type)
{
    Anchored anchored = Anchor(tree, {{dependent, "single"}}, dependors);
    anchored.root->GetDependencies().AddDependency(std::make_unique<ResetDependency>(
        Expand(anchored, std::make_shared<ResetDependencyOwnerModifier>()), type));
    return anchored.root;
}

// The caller has to name M, as it cannot be deduced from a lambda.
template <class M>
Node* AddMetadata(Node& tree, const std::string& dependent, const Aliases& dependors,
                  std::function<M(const InvolvedParameters&)> function)
{
    Anchored anchored = Anchor(tree, {{dependent, "single"}}, dependors);
    // Held as a pointer to the base class, so AddDependency receives the same type whatever M is.
    std::unique_ptr<MetadataDependencyBase> dependency = std::make_unique<MetadataDependency<M>>(
        Expand(anchored, std::make_shared<DynamicMetadataDependencyOwnerModifier>()), std::move(function));
    anchored.root->GetDependencies().AddDependency(std::move(dependency));
    return anchored.root;
}

// Unlike AddMetadata, this takes several dependents with their own aliases and uses the modifier
// for common metadata instead of the dynamic one.
inline Node* AddVisibility(Node& tree, const Aliases& dependents, const Aliases& dependors,
                           std::function<Visibility(const InvolvedParameters&)> function)
{
    Anchored anchored = Anchor(tree, dependents, dependors);
    anchored.root->GetDependencies().AddDependency(std::make_unique<MetadataDependency<Visibility>>(
        Expand(anchored, std::make_shared<CommonMetadataDependencyOwnerModifer>()), std::move(function)));
    return anchored.root;
}

// T is the value type of the dependent, such as int for an integer parameter, and the function
// receives that value beside the involved parameters. The priority is passed in by the test,
// whereas the configuration builder numbers its rules itself.
template <class T>
Node* AddRule(Node& tree, const std::string& dependent, const Aliases& dependors,
              std::function<ValidationResult(const InvolvedParameters&, const T&)> function, int priority)
{
    Anchored anchored = Anchor(tree, {{dependent, "single"}}, dependors);
    anchored.root->GetDependencies().AddParameterValidationRule(std::make_unique<ParameterValidationRule<T>>(
        Expand(anchored, std::make_shared<ParameterDependencyOwnerModifier>()), std::move(function), priority));
    return anchored.root;
}

// The function gets no single value, so it reads dependents and dependors through their aliases.
inline Node* AddInterRule(Node& tree, const Aliases& dependents, const Aliases& dependors,
                          std::function<ValidationResult(const InvolvedParameters&)> function, int priority)
{
    Anchored anchored = Anchor(tree, dependents, dependors);
    anchored.root->GetDependencies().AddInterParameterValidationRule(std::make_unique<InterParameterValidationRule>(
        Expand(anchored, std::make_shared<InterParameterDependencyOwnerModifier>()), std::move(function), priority));
    return anchored.root;
}

// Keeps order and duplicates, so a test that compares the whole vector also checks both.
inline std::vector<std::string> Texts(const std::vector<URI>& uris)
{
    std::vector<std::string> texts;
    for (const URI& uri : uris)
        texts.push_back(uri.ToString());
    return texts;
}

inline std::vector<std::string> Texts(const ImpactedParameters& impacted)
{
    std::vector<std::string> texts;
    for (const ImpactedParameter& parameter : impacted)
        texts.push_back(parameter.GetURI().ToString());
    return texts;
}

} // namespace Fixture
