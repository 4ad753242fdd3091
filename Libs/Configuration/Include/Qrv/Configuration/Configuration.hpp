#pragma once

#include <map>
#include <memory>
#include <iosfwd>
#include <string>
#include <vector>

#include "Qrv/Configuration/Differences.hpp"
#include "Qrv/Configuration/ObservationContract.hpp"
#include "Qrv/Configuration/Parameter.hpp"
#include "Qrv/Configuration/ParameterProxy.hpp"
#include "Qrv/Configuration/SetValueResult.hpp"
#include "Qrv/Configuration/URI.hpp"
#include "Qrv/Configuration/ValidationResults.hpp"

namespace Qrv::Configuration {

class Node;
class ConfigurationObserver;
template <bool IsConst>
class BasicTreeComponent;
using TreeComponent = BasicTreeComponent<false>;
using ConstTreeComponent = BasicTreeComponent<true>;

// Owns one configuration tree: typed access by URI (relative to the root,
// without the root's own name), validation, reset in dependency order,
// comparison, value import, and observers of removed and added subtrees.
class Configuration {
public:
    // The kinds that GetParameterType answers.
    enum ParameterType : int { NoParameter = 0, Integer = 1, Boolean = 2, String = 3, List = 4, Enumeration = 5,
                               Union = 6 };

    explicit Configuration(std::unique_ptr<Node>&& root = nullptr);
    Configuration(Configuration&& other) noexcept;
    Configuration(const Configuration&) = delete;
    Configuration& operator=(Configuration&& other) noexcept;
    // Copies values, not structure; both trees follow one schema.
    Configuration& operator=(const Configuration& other);
    ~Configuration();

    // A deep copy with its dependencies and rules, without observers.
    Configuration clone() const;

    ParameterProxy<IntegerParameter> GetIntegerParameter(const URI& uri);
    ParameterProxy<IntegerParameter> GetIntegerParameter(const URI& uri) const;
    ParameterProxy<BooleanParameter> GetBooleanParameter(const URI& uri);
    ParameterProxy<BooleanParameter> GetBooleanParameter(const URI& uri) const;
    ParameterProxy<StringParameter> GetStringParameter(const URI& uri);
    ParameterProxy<StringParameter> GetStringParameter(const URI& uri) const;
    ParameterProxy<EnumerationParameter> GetEnumerationParameter(const URI& uri);
    ParameterProxy<EnumerationParameter> GetEnumerationParameter(const URI& uri) const;
    ParameterProxy<ListParameter> GetListParameter(const URI& uri);
    ParameterProxy<ListParameter> GetListParameter(const URI& uri) const;
    ParameterProxy<UnionParameter> GetUnionParameter(const URI& uri);
    ParameterProxy<UnionParameter> GetUnionParameter(const URI& uri) const;

    int GetParameterType(const URI& uri) const;
    // The kind of a node; NoParameter for null and plain nodes.
    static int ParameterTypeOf(const Node* node);
    bool Exists(const URI& uri) const;
    // Visible and editable; false for a URI that names no parameter.
    bool IsEditable(const URI& uri) const;
    std::vector<std::string> GetEnumerationParameterValidValues(const URI& uri) const;
    bool IsParameterValueEqual(const Configuration& other, const URI& uri) const;
    void ImportParameterValue(const URI& uri, const Configuration& other);
    std::vector<URI> ParamaterURIs() const;
    std::string Name() const;
    // Null when the URI names no node.
    std::unique_ptr<TreeComponent> GetNavigationTree(const URI& uri);
    std::unique_ptr<ConstTreeComponent> GetConstNavigationTree(const URI& uri) const;

    // Parameter rules first; inter-parameter rules only when those pass.
    ValidationResults Validate() const;
    void Reset();
    SetValueResult Reset(const URI& uri);
    SetValueResult ResetParameter(const URI& uri) const;
    void BuildDependenciesAndValidations();
    void UpdateDependenciesAndValidationsValidity();
    Differences Compare(const Configuration& other) const;
    bool operator==(const Configuration& other) const;
    bool operator!=(const Configuration& other) const;

    std::string DependencyReport() const;
    static void NodeDependencyReport(std::stringstream& stream, const Node* node);
    static void ConfigurationDependencyReport(std::stringstream& stream, const Node* node);

    ObservationContract RegisterObserver(ConfigurationObserver* observer) const;
    void UnregisterObserver(int id) const;
    void OnSubTreeRemoved(const URI& uri) const;
    void OnSubTreeAdded(const URI& uri) const;
    std::size_t ObserverCount() const { return registry_ ? registry_->observers.size() : 0; }
    // The registry of the observers; made on the first registration.
    const std::shared_ptr<Detail::ObserverRegistry>& GetObserverRegistry() const;

    Node* GetRoot() { return root_.get(); }
    const Node* GetRoot() const { return root_.get(); }

private:
    void InitCallBacks();
    Node* Find(const URI& uri) const;
    template <class P, class N>
    ParameterProxy<P> GetParameter(const URI& uri) const;

    std::unique_ptr<Node> root_;
    mutable std::shared_ptr<Detail::ObserverRegistry> registry_;
};

} // namespace Qrv::Configuration
