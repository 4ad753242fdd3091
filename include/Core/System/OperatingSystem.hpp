#pragma once

#include "Core/System/Object.hpp"
#include "Core/System/PlatformID.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Version.hpp"

namespace Jvx::System {

// A platform, its version and a service-pack text.
class OperatingSystem : public Object {
public:
    // A platform outside -1 to 8: ArgumentException. The service pack is
    // "Service Pack <minor % 10>" for platforms 0 to 5 whose build number is
    // not a multiple of 10, and empty otherwise.
    OperatingSystem(PlatformID platform, Version const& version);
    OperatingSystem(OperatingSystem const&) = default;
    ~OperatingSystem() override;

    PlatformID Platform() const noexcept { return platform_; }
    String const& ServicePack() const noexcept { return servicePack_; }
    Version const& GetVersion() const noexcept { return version_; }

    // "<platform name> <version> <service pack>" without trailing spaces.
    String ToString() const override;

    // The display name of a platform; "<Unknown>" for -1 and for values
    // outside the table.
    static String PlatformName(PlatformID platform);

private:
    PlatformID platform_;
    String servicePack_;
    Version version_;
};

} // namespace Jvx::System
