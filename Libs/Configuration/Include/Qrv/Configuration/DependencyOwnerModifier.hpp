/*
 * Lets code that works on a dependency set or clear a mark on a node without knowing the kind of
 * dependency. DependencyBuilder::Expand takes such a modifier through a shared pointer to the
 * base, and the derived class picks the kind.
 */
#pragma once

namespace Qrv::Configuration {

class Node;

// Marks the nodes that a dependency of one kind targets.
class DependencyOwnerModifier {
public:
    virtual void SetDependencyOwner(Node& node) = 0;
    virtual void ClearDependencyOwner(Node& node) = 0;
    virtual ~DependencyOwnerModifier() = default;
};

// Declares no data, like its siblings below, so one object can serve many nodes and the mark
// itself is kept elsewhere.
class ResetDependencyOwnerModifier : public DependencyOwnerModifier {
public:
    void SetDependencyOwner(Node& node) override;
    void ClearDependencyOwner(Node& node) override;
};

class DynamicMetadataDependencyOwnerModifier : public DependencyOwnerModifier {
public:
    void SetDependencyOwner(Node& node) override;
    void ClearDependencyOwner(Node& node) override;
};

class InterParameterDependencyOwnerModifier : public DependencyOwnerModifier {
public:
    void SetDependencyOwner(Node& node) override;
    void ClearDependencyOwner(Node& node) override;
};

class ParameterDependencyOwnerModifier : public DependencyOwnerModifier {
public:
    void SetDependencyOwner(Node& node) override;
    void ClearDependencyOwner(Node& node) override;
};

class CommonMetadataDependencyOwnerModifer : public DependencyOwnerModifier {
public:
    void SetDependencyOwner(Node& node) override;
    void ClearDependencyOwner(Node& node) override;
};

} // namespace Qrv::Configuration
