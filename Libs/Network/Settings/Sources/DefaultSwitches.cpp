// The process-wide network settings object and what it is made with: the
// fixed paths under the file root and the board's real switches.

#include "Core/System/Os/RootedPath.h"
#include "Qrv/Tavrolix/SystemTools/Net/Network.h"
#include "Switch/Kj3pSwitch.h"
#include "Switch/Kj4Switch.h"

namespace Qrv::Tavrolix::SystemTools::Net {

namespace {

std::unique_ptr<HwOsManager::ISwitch> MakeSwitch(Network::SwitchType type)
{
    if (type == Network::Kj4)
        return std::make_unique<HwOsManager::Kj4Switch>();
    return std::make_unique<HwOsManager::Kj3pSwitch>();
}

} // namespace

Network::Options Network::Options::Defaults()
{
    Options options;
    options.settingsFile = Jvx::Os::RootedPath(SettingsFilePath);
    options.markerFile = Jvx::Os::RootedPath(MarkerFilePath);
    options.makeSwitch = MakeSwitch;
    options.providePcLanSettings = true;
    return options;
}

Network& Network::GetInstance()
{
    static Network instance(Options::Defaults());
    return instance;
}

} // namespace Qrv::Tavrolix::SystemTools::Net
