#pragma once

namespace Qrv::Configuration {

class Visible {
public:
    virtual ~Visible() = default;
    virtual bool IsVisible() const = 0;
};

// Whether a parameter is shown; also what visibility dependencies compute.
class Visibility : public Visible {
public:
    explicit Visibility(bool visible = true) : visible_(visible) {}
    bool IsVisible() const override { return visible_; }

private:
    bool visible_;
};

} // namespace Qrv::Configuration
