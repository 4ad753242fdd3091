/*
 * Builds an IP configuration through the factory for a given user and chassis, and wraps the typed
 * parameter nodes so that a test reads or sets one value in a single call. The setters share one
 * check that throws on a refusal, so a wrong setup stops the test at once. A second group walks
 * the node tree from the root down: one walk writes parameters as text, the other compares kept
 * port labels with labels worked out again. Nothing is stored here; all state lives in the
 * configuration passed in.
 */
#pragma once

// IP configurations built by the factory, and short ways to read and set
// their parameters by URI.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "IPConfiguration/ConfigurationFactory.h"
#include "IPConfiguration/Helpers.h"
#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/StringParameterNode.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"
#include "Qrv/Configuration/BooleanValueMetadata.hpp"
#include "Qrv/Configuration/Configuration.hpp"
#include "Qrv/Configuration/EnumerationValueMetadata.hpp"
#include "Qrv/Configuration/IntegerValueMetadata.hpp"
#include "Qrv/Configuration/ListValueMetadata.hpp"
#include "Qrv/Configuration/StringValueMetadata.hpp"
#include "Qrv/Configuration/UnionValueMetadata.hpp"

namespace Tree {

using Cfg = ::Qrv::Configuration::Configuration;
using ::Qrv::Configuration::URI;
using Factory = ::Qrv::Tavrolix::Configuration::ConfigurationFactory;

// The default user is one that may edit the guarded setup parameters, so most tests need not name
// a user. A user name the factory does not know ends in a std::runtime_error and no configuration.
inline Cfg Build(const std::string& user = "tavrolix", uint32_t chassis = 0)
{
    return Factory(user, nullptr, {chassis}).Create();
}

// Throws with the refusal when a value is not taken.
inline void Taken(const ::Qrv::Configuration::SetValueResult& result, const std::string& uri)
{
    // A refusal is reported only through the result of SetValue, so without this check it would go
    // unnoticed. The logic_error is not a runtime_error, so it cannot be mistaken for the error
    // thrown on an unknown user.
    if (!result.IsValid())
        throw std::logic_error("cannot set " + uri + ": " + result.ErrorMessage());
}

// The getter has to fit the type of the node at the URI. The count of a list is not an integer
// parameter and goes through SetList.
inline void SetInt(Cfg& c, const std::string& uri, int value)
{
    Taken(c.GetIntegerParameter(URI(uri))->SetValue(value), uri);
}
inline void SetBool(Cfg& c, const std::string& uri, bool value)
{
    Taken(c.GetBooleanParameter(URI(uri))->SetValue(value), uri);
}
inline void SetEnum(Cfg& c, const std::string& uri, const std::string& value)
{
    Taken(c.GetEnumerationParameter(URI(uri))->SetValue(value), uri);
}
inline void SetString(Cfg& c, const std::string& uri, const std::string& value)
{
    Taken(c.GetStringParameter(URI(uri))->SetValue(value), uri);
}
// The value of a list is its number of elements, and elements are addressed from 1: after setting
// /channels/ins to 2, /channels/ins/2/video can be read.
inline void SetList(Cfg& c, const std::string& uri, unsigned count)
{
    Taken(c.GetListParameter(URI(uri))->SetValue(count), uri);
}
// A union takes a list of names, hence the braces around the single alternative. Selecting changes
// the tree: only the chosen alternative stays below the union, so URIs through the earlier one no
// longer lead to a node.
inline void Select(Cfg& c, const std::string& uri, const std::string& alternative)
{
    Taken(c.GetUnionParameter(URI(uri))->SetValue({alternative}), uri);
}

inline int Int(const Cfg& c, const std::string& uri)
{
    return c.GetIntegerParameter(URI(uri))->GetValue();
}
inline bool Bool(const Cfg& c, const std::string& uri)
{
    return c.GetBooleanParameter(URI(uri))->GetValue();
}
// Returns the stored value, such as 2110-20, and not the text shown for it, which is ST 2110.
inline std::string Enum(const Cfg& c, const std::string& uri)
{
    return c.GetEnumerationParameter(URI(uri))->GetValue();
}
inline std::string String(const Cfg& c, const std::string& uri)
{
    return c.GetStringParameter(URI(uri))->GetValue();
}
inline unsigned List(const Cfg& c, const std::string& uri)
{
    return c.GetListParameter(URI(uri))->GetValue();
}
// The metadata is returned by value, so what a test keeps is a snapshot; ask again after a change
// to the tree.
inline ::Qrv::Configuration::IntegerValueMetadata IntMetadata(const Cfg& c, const std::string& uri)
{
    return c.GetIntegerParameter(URI(uri))->GetMetadata().GetValueMetadata();
}
inline ::Qrv::Configuration::EnumerationValueMetadata EnumMetadata(const Cfg& c, const std::string& uri)
{
    return c.GetEnumerationParameter(URI(uri))->GetMetadata().GetValueMetadata();
}
// The value need not be the one currently set, so the label of a port that is not selected can be
// read too.
inline std::string PortLabel(const Cfg& c, const std::string& uri, const std::string& value)
{
    return EnumMetadata(c, uri).DisplayText(value);
}

// The message and concerned URIs of the highest-priority failure.
struct Failed {
    // Empty, like the URIs, when the configuration is valid.
    std::string message;
    std::vector<std::string> uris;
};
inline Failed FirstFailure(const Cfg& c)
{
    // Held in a local so that the reference taken from it below stays good until the function
    // returns.
    const auto results = c.Validate();
    if (results.IsValid())
        return {};
    const auto& first = results.HighestPriorityValidationResult();
    Failed failed{first.GetMessage(), {}};
    // The URIs are turned into text, so the answer does not depend on the results, which end with
    // this function.
    for (const URI& uri : first.GetParameters())
        failed.uris.push_back(uri.ToString());
    return failed;
}
// Every failing message, in priority order.
inline std::vector<std::string> Messages(const Cfg& c)
{
    std::vector<std::string> messages;
    for (const auto& result : c.Validate())
        if (!result.IsValid())
            messages.push_back(result.GetMessage());
    return messages;
}

namespace Detail {

// Each name is followed by a comma, the last one included: one name gives "regular,", and an empty
// list gives an empty text.
inline std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + ",";
    return text;
}

// Starts with a space because it is appended to a line. A parameter that is not editable shows by
// the missing word, not by a word of its own.
template <class P>
std::string Common(const P& parameter)
{
    const auto metadata = parameter.GetMetadata();
    return std::string(metadata.IsVisible() ? " visible" : " hidden") + (metadata.IsEditable() ? " editable" : "");
}

// Goes depth first and writes a node before its children. The path is built from the child names
// on the way down, starting empty, so the name of the root does not appear in it.
inline void Dump(const ::Qrv::Configuration::Node& node, const std::string& path, std::string& text)
{
    namespace C = ::Qrv::Configuration;
    std::string line;
    if (const auto* b = dynamic_cast<const C::BooleanParameterNode*>(&node)) {
        // Booleans are written as numbers: one that is on and off by default reads "1 default 0".
        line = std::to_string(b->GetValue()) + " default " +
               std::to_string(b->GetMetadata().GetValueMetadata().defaultValue) + Common(*b);
    } else if (const auto* i = dynamic_cast<const C::IntegerParameterNode*>(&node)) {
        const auto m = i->GetMetadata().GetValueMetadata();
        // A value of 2 with default 2 and bounds 2 and 16 reads "2 default 2 [2;16]".
        line = std::to_string(i->GetValue()) + " default " + std::to_string(m.defaultValue) + " [" +
               std::to_string(m.minimum) + ";" + std::to_string(m.maximum) + "]" + Common(*i);
    } else if (const auto* t = dynamic_cast<const C::StringParameterNode*>(&node)) {
        const auto m = t->GetMetadata().GetValueMetadata();
        // The quotes make an empty text visible in the line.
        line = "'" + t->GetValue() + "' default '" + m.defaultValue + "' " + std::to_string(m.maximumLength) +
               Common(*t);
    } else if (const auto* e = dynamic_cast<const C::EnumerationParameterNode*>(&node)) {
        const auto m = e->GetMetadata().GetValueMetadata();
        line = e->GetValue() + " default " + m.GetDefaultValue() + " of";
        for (const std::string& value : m.GetValues())
            line += " " + value + "=" + m.DisplayText(value);
        line += Common(*e);
    } else if (const auto* l = dynamic_cast<const C::ListParameterNode*>(&node)) {
        const auto m = l->GetMetadata().GetValueMetadata();
        line = std::to_string(l->GetValue()) + " default " + std::to_string(m.defaultCount) + " [" +
               std::to_string(m.minimum) + ";" + std::to_string(m.maximum) + "]" + Common(*l);
    } else if (const auto* u = dynamic_cast<const C::UnionParameterNode*>(&node)) {
        const auto m = u->GetMetadata().GetValueMetadata();
        line = Joined(u->GetValue()) + " default " + Joined(m.GetDefaultValues()) + " of " + Joined(m.GetValues()) +
               Common(*u);
    }
    // Each branch above writes at least the word "default", so an empty line means a node of none
    // of these types. Such a node gets no line, but its children are still visited.
    if (!line.empty())
        text += path + " " + line + "\n";
    for (const auto& child : node.GetChildren())
        Dump(*child.second, path + "/" + child.first.ToString(), text);
}

inline void StalePortKeys(const ::Qrv::Configuration::Node& node, std::vector<std::string>& stale)
{
    if (const auto* e = dynamic_cast<const ::Qrv::Configuration::EnumerationParameterNode*>(&node)) {
        const std::string kept = ::Qrv::Tavrolix::Configuration::Helpers::PortKey(*e);
        const std::string again = e->GetMetadata().GetValueMetadata().DisplayText(e->GetValue());
        // AbsoluteURI begins with the name of the root, so these lines start with /production,
        // unlike the paths written by Dump.
        if (kept != again)
            stale.push_back(e->AbsoluteURI().ToString() + ": kept '" + kept + "', worked out '" + again + "'");
    }
    for (const auto& child : node.GetChildren())
        StalePortKeys(*child.second, stale);
}

} // namespace Detail

// The port keys, the labels kept while no tree changes (Helpers::PortKey),
// set against the labels worked out again (the text of the value in its
// metadata as it is now) for every enumeration parameter of the tree: one
// "URI: kept 'a', worked out 'b'" line each that differs. Asking keeps every
// parameter's key, so that a later change that leaves one stale shows at the
// next call.
inline std::vector<std::string> StalePortKeys(const Cfg& c)
{
    std::vector<std::string> stale;
    Detail::StalePortKeys(*c.GetRoot(), stale);
    return stale;
}

// Every parameter of the tree, one a line: its URI, value and whole
// metadata (defaults, bounds, values and their texts, visibility), then
// every validation failure.
inline std::string Dump(const Cfg& c)
{
    std::string text;
    Detail::Dump(*c.GetRoot(), "", text);
    for (const std::string& message : Messages(c))
        text += "failure: " + message + "\n";
    return text;
}

} // namespace Tree
