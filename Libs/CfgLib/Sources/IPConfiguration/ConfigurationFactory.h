#pragma once

#include <memory>
#include <string>

#include "IPConfiguration/ExternalValidation.h"
#include "IPConfiguration/LiveIPFeatures.h"
#include "Qrv/Configuration/ConfigurationFactory.hpp"

namespace Qrv::Configuration {
class NodeBuilder;
class Permission;
} // namespace Qrv::Configuration

namespace Qrv::Tavrolix::Configuration {

// The factory of the IP configuration of one configuration line: the tree
// under "production" (channels, multiviewers, live-to-tape, hardware and
// live-IP settings), its dependencies and its validation rules. The name is
// the user under which configurations are built; it decides the user group
// and so whether the layout of the tree may be edited.
class ConfigurationFactory : public ::Qrv::Configuration::ConfigurationFactory {
public:
    using Builder = ::Qrv::Configuration::ConfigurationBuilder;
    using NodeBuilder = ::Qrv::Configuration::NodeBuilder;
    using PermissionPtr = std::shared_ptr<const ::Qrv::Configuration::Permission>;

    explicit ConfigurationFactory(const std::string& name);
    ConfigurationFactory(const std::string& name, std::shared_ptr<ExternalValidation> externalValidation,
                         const LiveIPFeatures& features);
    ~ConfigurationFactory() override;

    void ComposeConfigurationTree(Builder& builder) const override;
    void ComposeParameterDependencies(Builder& builder) const override;
    void ComposeParameterValidationRules(Builder& builder) const override;

    // Every dependency of the tree, in their order: external ones, audio
    // tracks, SFP ports, stream names, live-to-tape names, redundancy
    // mirrors, make-before-break.
    void CreateDependencies(Builder& builder) const;
    // Every inter-parameter rule, in priority order: external ones, then the
    // tree's own.
    void CreateValidationRules(Builder& builder) const;

    const std::shared_ptr<ExternalValidation>& GetExternalValidation() const { return externalValidation_; }
    const LiveIPFeatures& GetFeatures() const { return features_; }

    // Elements of the channel, multiviewer and live-to-tape lists.
    static void CreateInsConfiguration(NodeBuilder& builder, PermissionPtr permission, bool redundancy);
    static void CreateOutsConfiguration(NodeBuilder& builder, PermissionPtr permission, bool redundancy);
    static void CreateInsMultiviewerConfiguration(NodeBuilder& builder, PermissionPtr permission);
    static void CreateOutsMultiviewerConfiguration(NodeBuilder& builder, PermissionPtr permission);
    static void CreateLiveToTapeConfiguration(NodeBuilder& builder, PermissionPtr permission, bool redundancy);

    // The "streams" lists of the video alternatives.
    static void CreateInRegularVideoStream(NodeBuilder& builder, bool redundancy);
    static void CreateInQuadVideoStream(NodeBuilder& builder, bool redundancy);
    static void CreateInRegularSPYVVideoStream(NodeBuilder& builder, bool redundancy);
    static void CreateInQuadSPYVVideoStream(NodeBuilder& builder, bool redundancy);
    static void CreateOutRegularVideoStream(NodeBuilder& builder, bool redundancy);
    static void CreateOutQuadVideoStream(NodeBuilder& builder, bool redundancy);
    static void CreateOutMonitoringStream(NodeBuilder& builder, bool redundancy);
    static void CreateLiveToTapeRegularVideoStream(NodeBuilder& builder, bool redundancy);

    // The parameters of one stream, by kind.
    static void CreateInVideoStream(NodeBuilder& builder);
    static void CreateInStream(NodeBuilder& builder);
    static void CreateLiveToTapeStream(NodeBuilder& builder);
    static void CreateInAudioStream(NodeBuilder& builder);
    static void CreateInAudioMonitoringStream(NodeBuilder& builder);
    static void CreateInAncillaryStream(NodeBuilder& builder);
    static void CreateOutVideoStream(NodeBuilder& builder);
    static void CreateOutMonitoringRedundancieStream(NodeBuilder& builder);
    static void CreateOutAudioStream(NodeBuilder& builder);
    static void CreateOutAncillaryStream(NodeBuilder& builder);

    // A stream and, where asked (always for output audio and ancillary), its
    // redundant copy in the one-element list "redundancies".
    static void CreateInVideoReplicationStream(NodeBuilder& builder, bool redundancy);
    static void CreateInAudioRedundanciesStream(NodeBuilder& builder, bool redundancy);
    static void CreateInAudioMonitoringRedundanciesStream(NodeBuilder& builder, bool redundancy);
    static void CreateInAncillaryRedundanciesStream(NodeBuilder& builder, bool redundancy);
    static void CreateOutVideoReplicationStream(NodeBuilder& builder, bool redundancy);
    static void CreateOutMonitoringReplicationStream(NodeBuilder& builder, bool redundancy);
    static void CreateLiveToTapeVideoReplicationStream(NodeBuilder& builder, bool redundancy);
    static void CreateOutAudioReplicationStream(NodeBuilder& builder);
    static void CreateOutAncillaryReplicationStream(NodeBuilder& builder, bool redundancy);

private:
    std::shared_ptr<ExternalValidation> externalValidation_;
    LiveIPFeatures features_;
};

} // namespace Qrv::Tavrolix::Configuration
