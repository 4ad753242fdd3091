/*
 * Owns one tree of parameter nodes and serves it by URI: typed proxies, value comparison and
 * import, validation, ordered resets and a text report of dependencies. The tree announces added
 * and removed subtrees through callbacks bound to this object, which passes them to the registered
 * observers; a function that takes over a tree therefore has to install them again. Observers sit
 * in a registry that contracts refer to weakly, so contract and configuration may end in either
 * order. Without a root, lookups find nothing and validation, reset and report have nothing to do.
 */
#include "Qrv/Configuration/Configuration.hpp"

#include <sstream>

#include "Qrv/Configuration/BooleanParameterNode.hpp"
#include "Qrv/Configuration/ConfigurationComparator.hpp"
#include "Qrv/Configuration/ConfigurationObserver.hpp"
#include "Qrv/Configuration/EnumerationParameterNode.hpp"
#include "Qrv/Configuration/IntegerParameterNode.hpp"
#include "Qrv/Configuration/ListParameterNode.hpp"
#include "Qrv/Configuration/MetadataDependency.hpp"
#include "Qrv/Configuration/NodeClassificator.hpp"
#include "Qrv/Configuration/ResetDependency.hpp"
#include "Qrv/Configuration/StringParameterNode.hpp"
#include "Qrv/Configuration/TreeComponent.hpp"
#include "Qrv/Configuration/UnionParameterNode.hpp"

namespace Qrv::Configuration {

ObservationContract::ObservationContract(const Configuration* configuration, int id)
    : configuration_(configuration), id_(id)
{
    // Asking for the registry creates it when needed. With a null configuration the weak reference
    // stays empty and the destructor does nothing.
    if (configuration != nullptr)
        registry_ = configuration->GetObserverRegistry();
}

ObservationContract::~ObservationContract()
{
    // Ends the registration in the registry that holds it now, which has
    // followed the observers through any move of the configuration; nothing
    // when the configuration is gone.
    if (auto registry = registry_.lock())
        registry->observers.erase(id_);
}

ObservationContract ObservationContract::Register(const Configuration& configuration, ConfigurationObserver* observer)
{
    return configuration.RegisterObserver(observer);
}

Configuration::Configuration(std::unique_ptr<Node>&& root) : root_(std::move(root))
{
    if (root_)
        InitCallBacks();
}

Configuration::Configuration(Configuration&& other) noexcept
    : root_(std::move(other.root_)), registry_(std::move(other.registry_))
{
    // The callbacks inside the moved tree still hold the address of the other configuration. They
    // must be replaced, or later changes would be announced through the moved-from object.
    if (root_)
        InitCallBacks();
}

Configuration& Configuration::operator=(Configuration&& other) noexcept
{
    if (this == &other)
        return *this;
    root_ = std::move(other.root_);
    // This configuration's observers are dropped: their contracts then end
    // nowhere.
    registry_ = std::move(other.registry_);
    if (root_)
        InitCallBacks();
    return *this;
}

Configuration& Configuration::operator=(const Configuration& other)
{
    // Without a tree on both sides nothing is copied: this assignment transfers values into the
    // existing tree and does not create one.
    if (this == &other || !root_ || !other.root_)
        return *this;
    root_->CopyParameterValues(other.root_.get());
    InitCallBacks();
    // Runs after the values are copied, so that dependencies and validations are built from the
    // new state. The observer registry is left alone: unlike a move, this assignment keeps the
    // observers registered here.
    root_->ReBuildDependenciesAndValidations();
    return *this;
}

Configuration::~Configuration() = default;

Configuration Configuration::clone() const
{
    // Only the tree is cloned. The new configuration starts without observers, and existing
    // contracts keep referring to this one.
    return Configuration(root_ ? root_->clone(nullptr) : nullptr);
}

void Configuration::InitCallBacks()
{
    // Needs a root. Both lambdas capture this, so they hold only while the tree belongs to the
    // configuration at this address.
    root_->SetOnNodeRemovedCallBack([this](const std::vector<std::shared_ptr<Node>>& nodes) {
        for (const auto& node : nodes)
            OnSubTreeRemoved(node->AbsoluteURI());
    });
    root_->SetOnNodeAddedCallBack([this](const std::vector<Node*>& nodes) {
        for (const Node* node : nodes)
            OnSubTreeAdded(node->AbsoluteURI());
    });
}

Node* Configuration::Find(const URI& uri) const
{
    // The whole URI is passed down from the root, so it must not start with the root's own name.
    // Absolute URIs have to go through SubURI::BelowRoot instead, as the resets do.
    return root_ ? root_->GetChild(SubURI(uri)) : nullptr;
}

// P is the interface the caller gets, N the node class that must be found. A URI that leads
// nowhere and a node of another class each give a proxy made from an error message only; a found
// parameter gives one that carries its absolute URI.
template <class P, class N>
ParameterProxy<P> Configuration::GetParameter(const URI& uri) const
{
    Node* node = Find(uri);
    if (node == nullptr)
        return ParameterProxy<P>("Invalid parameter uri " + uri.ToString());
    auto* parameter = dynamic_cast<N*>(node);
    if (parameter == nullptr)
        return ParameterProxy<P>("Invalid parameter type " + uri.ToString());
    return ParameterProxy<P>(this, node->AbsoluteURI(), static_cast<P*>(parameter));
}

// Generates the non-const and the const overload of a getter. Both call the same const lookup, so
// they behave alike.
#define QRV_CONFIGURATION_GETTER(Getter, P, N)                                                                         \
    ParameterProxy<P> Configuration::Getter(const URI& uri) { return GetParameter<P, N>(uri); }                        \
    ParameterProxy<P> Configuration::Getter(const URI& uri) const { return GetParameter<P, N>(uri); }

QRV_CONFIGURATION_GETTER(GetIntegerParameter, IntegerParameter, IntegerParameterNode)
QRV_CONFIGURATION_GETTER(GetBooleanParameter, BooleanParameter, BooleanParameterNode)
QRV_CONFIGURATION_GETTER(GetStringParameter, StringParameter, StringParameterNode)
QRV_CONFIGURATION_GETTER(GetEnumerationParameter, EnumerationParameter, EnumerationParameterNode)
QRV_CONFIGURATION_GETTER(GetListParameter, ListParameter, ListParameterNode)
QRV_CONFIGURATION_GETTER(GetUnionParameter, UnionParameter, UnionParameterNode)

#undef QRV_CONFIGURATION_GETTER

int Configuration::ParameterTypeOf(const Node* node)
{
    // A dynamic_cast of a null pointer yields null, so a node that was not found fails every test
    // below and ends as NoParameter.
    if (dynamic_cast<const IntegerParameterNode*>(node) != nullptr)
        return Integer;
    if (dynamic_cast<const BooleanParameterNode*>(node) != nullptr)
        return Boolean;
    if (dynamic_cast<const StringParameterNode*>(node) != nullptr)
        return String;
    if (dynamic_cast<const EnumerationParameterNode*>(node) != nullptr)
        return Enumeration;
    if (dynamic_cast<const ListParameterNode*>(node) != nullptr)
        return List;
    if (dynamic_cast<const UnionParameterNode*>(node) != nullptr)
        return Union;
    return NoParameter;
}

int Configuration::GetParameterType(const URI& uri) const
{
    return ParameterTypeOf(Find(uri));
}

bool Configuration::Exists(const URI& uri) const
{
    return Find(uri) != nullptr;
}

namespace {

// A template because the metadata type differs per parameter type. The proxy is dereferenced
// unchecked, so it must refer to a found parameter.
template <class Proxy>
bool Editable(const Proxy& proxy)
{
    const auto metadata = proxy->GetMetadata();
    return metadata.IsVisible() && metadata.IsEditable();
}

} // namespace

bool Configuration::IsEditable(const URI& uri) const
{
    // The type is determined first, so each case asks the getter that matches the node and gets a
    // usable proxy. Missing nodes and nodes that are no parameters end in the default.
    switch (GetParameterType(uri)) {
    case Integer:
        return Editable(GetIntegerParameter(uri));
    case Boolean:
        return Editable(GetBooleanParameter(uri));
    case String:
        return Editable(GetStringParameter(uri));
    case Enumeration:
        return Editable(GetEnumerationParameter(uri));
    case List:
        return Editable(GetListParameter(uri));
    case Union:
        return Editable(GetUnionParameter(uri));
    default:
        return false;
    }
}

std::vector<std::string> Configuration::GetEnumerationParameterValidValues(const URI& uri) const
{
    std::vector<std::string> valid;
    const auto* enumeration = dynamic_cast<const EnumerationParameterNode*>(Find(uri));
    if (enumeration == nullptr)
        return valid;
    // Kept in a local variable so that the list of values outlives the loop over it.
    const auto metadata = enumeration->GetMetadata();
    // Tests every alternative as if it were chosen, without setting it. With values A, B and C
    // where B fails validation, the result is A, C, in the order of the metadata.
    for (const std::string& value : metadata.GetValueMetadata().GetValues())
        if (enumeration->Validate(value).IsValid())
            valid.push_back(value);
    return valid;
}

bool Configuration::IsParameterValueEqual(const Configuration& other, const URI& uri) const
{
    const auto* mine = dynamic_cast<const ParameterNode*>(Find(uri));
    const auto* theirs = dynamic_cast<const ParameterNode*>(other.Find(uri));
    // A parameter absent on either side counts as different, even when it is absent on both.
    return mine != nullptr && theirs != nullptr && mine->IsParameterValueEqual(theirs);
}

void Configuration::ImportParameterValue(const URI& uri, const Configuration& other)
{
    auto* mine = dynamic_cast<ParameterNode*>(Find(uri));
    const auto* theirs = dynamic_cast<const ParameterNode*>(other.Find(uri));
    // Copies only between parameters present in both trees; otherwise nothing happens and nothing
    // is reported. For a boolean, the copy neither checks whether it is editable nor applies
    // dependencies.
    if (mine != nullptr && theirs != nullptr)
        mine->CopyParameterValue(theirs);
}

std::vector<URI> Configuration::ParamaterURIs() const
{
    return root_ ? root_->ParamaterURIs() : std::vector<URI>();
}

std::string Configuration::Name() const
{
    return root_ ? root_->GetName().ToString() : std::string();
}

std::unique_ptr<TreeComponent> Configuration::GetNavigationTree(const URI& uri)
{
    // Any node may be the start, not only a parameter. The result is null when the URI leads
    // nowhere.
    Node* node = Find(uri);
    if (node == nullptr)
        return nullptr;
    return std::make_unique<TreeComponent>(std::make_unique<ParameterProxy<Node>>(this, node->AbsoluteURI(), node),
                                           this);
}

std::unique_ptr<ConstTreeComponent> Configuration::GetConstNavigationTree(const URI& uri) const
{
    const Node* node = Find(uri);
    if (node == nullptr)
        return nullptr;
    return std::make_unique<ConstTreeComponent>(
        std::make_unique<ConstParameterProxy<Node>>(this, node->AbsoluteURI(), node), this);
}

ValidationResults Configuration::Validate() const
{
    if (!root_)
        return ValidationResults();
    ValidationResults results = root_->ValidateParameterRules();
    // Rules between parameters are checked only once each parameter passes its own. A caller
    // therefore sees failures of the first kind alone until they are resolved, and an empty first
    // result counts as passed.
    if (results)
        results.Merge(root_->ValidateInterParameterRules());
    return results;
}

namespace {

// A node without children whose reset dependencies have no instance: the
// order of its subtree links nothing, so it is the node alone.
bool IsLoneLeaf(const Node& node)
{
    if (node.HasChildren())
        return false;
    for (const auto& dependency : node.GetDependencies().GetResetDependencies())
        if (dependency->GetTopologicalDependencies().Size() != 0)
            return false;
    return true;
}

} // namespace

void Configuration::Reset()
{
    if (!root_)
        return;
    // The order is a list of absolute URIs, not of nodes, because resetting a union can remove
    // children. Each URI is looked up when its turn comes, and one that no longer leads to a
    // parameter is skipped. For a root named a, /a/b/c is looked up as b, then c.
    for (const URI& uri : NodeClassificator(root_.get()).OrderParameterForReset())
        if (auto* parameter = Node::ParameterOf(root_->GetChild(SubURI::BelowRoot(uri))))
            parameter->ResetValue();
}

SetValueResult Configuration::Reset(const URI& uri)
{
    Node* node = Find(uri);
    if (node == nullptr)
        return SetValueResult(ValidationResult("Invalid URI"));
    ImpactedParameters impacted;
    // A leaf parameter with no reset instance of its own is its whole reset
    // order: reset in place, without ordering or looking it up again.
    if (auto* parameter = node->AsParameterNode(); parameter != nullptr && IsLoneLeaf(*node)) {
        // The outcome is built from the impacted parameters alone, as in the loop below, so both
        // ways report alike.
        impacted.Merge(parameter->ResetValue().GetImpactedParameters());
        return SetValueResult(std::move(impacted));
    }
    for (const URI& parameterURI : NodeClassificator(node).OrderParameterForReset()) {
        auto* parameter = Node::ParameterOf(root_->GetChild(SubURI::BelowRoot(parameterURI)));
        // Here a URI that no longer leads to a parameter ends the reset with a failure, whereas
        // the reset of the whole tree passes over it. Parameters reset before that point keep
        // their new values.
        if (parameter == nullptr)
            return SetValueResult(ValidationResult("Invalid parameter URI"));
        impacted.Merge(parameter->ResetValue().GetImpactedParameters());
    }
    return SetValueResult(std::move(impacted));
}

SetValueResult Configuration::ResetParameter(const URI& uri) const
{
    Node* node = Find(uri);
    if (node == nullptr)
        return SetValueResult(ValidationResult("Invalid URI"));
    auto* parameter = node->AsParameterNode();
    if (parameter == nullptr)
        return SetValueResult(ValidationResult("Invalid parameter URI"));
    // Resets this one parameter without ordering or visiting its children, and returns the
    // parameter's own result. A boolean that is hidden or read-only thus reports its refusal to
    // the caller.
    return parameter->ResetValue();
}

void Configuration::BuildDependenciesAndValidations()
{
    if (root_)
        root_->ReBuildDependenciesAndValidations();
}

void Configuration::UpdateDependenciesAndValidationsValidity()
{
    if (root_)
        root_->UpdateDependenciesAndValidationsValidity();
}

Differences Configuration::Compare(const Configuration& other) const
{
    return ConfigurationComparator::Compare(*this, other);
}

bool Configuration::operator==(const Configuration& other) const
{
    // A configuration without a tree equals nothing, not even another one without a tree.
    if (!other.root_)
        return false;
    return root_ && root_->AreTreesEqual(other.root_.get());
}

bool Configuration::operator!=(const Configuration& other) const
{
    return !(*this == other);
}

namespace {

void DependencyBlock(std::stringstream& stream, const TopologicalDependencies& dependencies)
{
    for (const TopologicalDependency& instance : dependencies) {
        // Invalid instances are passed over before any of their nodes is touched.
        if (!instance.IsValid())
            continue;
        stream << "\t\tDependents:\n";
        for (const auto& entry : instance.GetDependents())
            for (const ParameterNode* node : entry.second)
                stream << "\t\t\t" << node->AbsoluteURI().ToString() << "\n";
        stream << "\t\tDependors:\n";
        for (const auto& entry : instance.GetDependors())
            for (const ParameterNode* node : entry.second)
                stream << "\t\t\t" << node->AbsoluteURI().ToString() << "\n";
        stream << "\t\tValid: " << (instance.IsValid() ? "true" : "false") << "\n";
        stream << "\t\tLocation: " << dependencies.Root()->AbsoluteURI().ToString() << "\n";
    }
}

} // namespace

void Configuration::NodeDependencyReport(std::stringstream& stream, const Node* node)
{
    const NodeDependencies& dependencies = node->GetDependencies();
    // Nodes with neither kind of dependency leave no trace in the report. For the others the
    // heading is written even when no instance turns out to be valid.
    if (dependencies.GetMetadataDependencies().empty() && dependencies.GetResetDependencies().empty())
        return;
    stream << "*******************************\n";
    stream << "Node: " << node->AbsoluteURI().ToString() << "\n";
    if (!dependencies.GetMetadataDependencies().empty()) {
        stream << "\tMetadata:\n";
        for (const auto& dependency : dependencies.GetMetadataDependencies())
            DependencyBlock(stream, dependency->GetTopologicalDependencies());
    }
    if (!dependencies.GetResetDependencies().empty()) {
        stream << "\tReset:\n";
        for (const auto& dependency : dependencies.GetResetDependencies())
            DependencyBlock(stream, dependency->GetTopologicalDependencies());
    }
    stream << "\n\n";
}

void Configuration::ConfigurationDependencyReport(std::stringstream& stream, const Node* node)
{
    // Writes the node before its children, so the report follows the tree from the root downwards.
    NodeDependencyReport(stream, node);
    for (const auto& child : node->GetChildren())
        ConfigurationDependencyReport(stream, child.second.get());
}

std::string Configuration::DependencyReport() const
{
    std::stringstream stream;
    if (root_)
        ConfigurationDependencyReport(stream, root_.get());
    return stream.str();
}

const std::shared_ptr<Detail::ObserverRegistry>& Configuration::GetObserverRegistry() const
{
    // Created on first use, also from const functions. After a move has taken the registry away,
    // the next registration starts a new one.
    if (!registry_)
        registry_ = std::make_shared<Detail::ObserverRegistry>();
    return registry_;
}

ObservationContract Configuration::RegisterObserver(ConfigurationObserver* observer) const
{
    Detail::ObserverRegistry& registry = *GetObserverRegistry();
    // Ids only count up within a registry, so erasing an old id cannot hit an observer registered
    // later.
    const int id = registry.nextId++;
    registry.observers[id] = observer;
    // The contract ends the registration when it is destroyed, so the caller must keep it for as
    // long as the observer is to be told; a discarded result unregisters at once. The registry
    // stores a plain pointer, so the observer has to outlive its contract.
    return ObservationContract(this, id);
}

void Configuration::UnregisterObserver(int id) const
{
    // Erasing an id that is already gone does nothing, so the contract's destructor may still run
    // afterwards.
    if (registry_)
        registry_->observers.erase(id);
}

void Configuration::OnSubTreeRemoved(const URI& uri) const
{
    if (!registry_)
        return;
    // The registry is held while the observers are told.
    const std::shared_ptr<Detail::ObserverRegistry> registry = registry_;
    // Iterates the local copy, not registry_, so the map survives even if an observer causes this
    // configuration to be assigned or destroyed meanwhile.
    for (const auto& [id, observer] : registry->observers)
        observer->OnSubTreeRemoved(uri);
}

void Configuration::OnSubTreeAdded(const URI& uri) const
{
    if (!registry_)
        return;
    const std::shared_ptr<Detail::ObserverRegistry> registry = registry_;
    for (const auto& [id, observer] : registry->observers)
        observer->OnSubTreeAdded(uri);
}

} // namespace Qrv::Configuration
