#pragma once

// The families of dependencies and rules that the IP configuration factory
// registers, one function each, in the order of the factory. Kept out of
// the factory's interface; the tests reach them here.

#include <cstdint>

namespace Qrv::Configuration {
class ConfigurationBuilder;
}

namespace Qrv::Tavrolix::Configuration::Families {

using Builder = ::Qrv::Configuration::ConfigurationBuilder;

// Dependencies.
void AudioTrackDependencies(Builder& builder);
void DefaultSFPDependencies(Builder& builder);
void StreamNamingDependencies(Builder& builder);
void LiveToTapeDependencies(Builder& builder);
void RedundanciesDependencies(Builder& builder);
void MBBDependencies(Builder& builder, uint32_t chassis);

// Validation rules.
void TreeValidationRules(Builder& builder);
void PlayerBandwidthValidation(Builder& builder);
void RecorderBandwidthValidation(Builder& builder);
void Replication2022_7Validation(Builder& builder);

} // namespace Qrv::Tavrolix::Configuration::Families
