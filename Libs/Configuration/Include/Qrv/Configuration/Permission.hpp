#pragma once

namespace Qrv::Configuration {

// The right to edit the parameters that share this object; granted when made.
class Permission {
public:
    bool IsGranted() const { return granted_; }
    void SetGranted(bool granted) { granted_ = granted; }

private:
    bool granted_ = true;
};

} // namespace Qrv::Configuration
