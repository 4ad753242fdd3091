#pragma once

#include <utility>

#include "Qrv/Configuration/Visibility.hpp"

namespace Qrv::Configuration {

// The effective metadata of a parameter: its kind's value metadata, its
// visibility and whether it may be edited.
template <class M>
class ParameterMetadata : public Visible {
public:
    ParameterMetadata(M valueMetadata, Visibility visibility, bool editable)
        : valueMetadata_(std::move(valueMetadata)), visibility_(visibility), editable_(editable)
    {
    }

    const M& GetValueMetadata() const { return valueMetadata_; }
    const Visibility& GetVisibility() const { return visibility_; }
    bool IsEditable() const { return editable_; }
    bool IsVisible() const override { return visibility_.IsVisible(); }

private:
    M valueMetadata_;
    Visibility visibility_;
    bool editable_;
};

} // namespace Qrv::Configuration
