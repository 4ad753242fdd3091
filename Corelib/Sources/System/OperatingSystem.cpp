/*
 * Pairs a platform value with a version and turns both into readable text. The constructor refuses
 * values outside the known range, while the static name lookup answers them with a placeholder.
 */
#include "Core/System/OperatingSystem.hpp"

#include "Core/System/ArgumentException.hpp"
#include "Core/System/Int32.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System {

namespace {

// Indexed by platform value plus one, since the values start at -1: value 4 reads index 5, "Unix".
// Keep the order and the bounds in Known in step with this table.
char const* const platformNames[] = {
    "<Unknown>",
    "Microsoft Win32S",
    "Microsoft Windows 98",
    "Microsoft Windows NT",
    "Microsoft Windows CE",
    "Unix",
    "Xbox",
    "Mac OS X",
    "IOs",
    "Android",
};

bool Known(PlatformID platform) noexcept
{
    int const value = static_cast<int>(platform);
    return value >= -1 && value <= 8;
}

} // namespace

OperatingSystem::OperatingSystem(PlatformID platform, Version const& version)
    : platform_(platform), version_(version)
{
    if (!Known(platform)) {
        JVX_THROW(ArgumentException);
    }
    int const value = static_cast<int>(platform);
    // Versions without a build number carry no service pack.
    if (value >= 0 && value <= 5 && version.Build() >= 0 && version.Build() % 10 != 0) {
        servicePack_ = String::Format(String("Service Pack {0}"), version.Minor() % 10);
    }
}

OperatingSystem::~OperatingSystem() = default;

String OperatingSystem::PlatformName(PlatformID platform)
{
    if (!Known(platform)) {
        return String(platformNames[0]);
    }
    return String(platformNames[static_cast<int>(platform) + 1]);
}

String OperatingSystem::ToString() const
{
    // With an empty service pack the format leaves a space at the end, which the trim removes.
    return String::Format(String("{0} {1} {2}"), PlatformName(platform_), version_.ToString(), servicePack_)
        .TrimEnd(U' ');
}

} // namespace Jvx::System
