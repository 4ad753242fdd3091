// The last step of an installation: the network form of the installed
// system (PC LAN 1, host name, DNS), saved for Linux or for DOS.
#pragma once

#include "InstallerWizard/DiskSteps.h"
#include "InstallerWizard/PackageSteps.h"
#include "InstallerWizard/Wizard.h"
#include "ZoltLinuxTools/NetworkInterface.h"

#include <memory>
#include <string>
#include <vector>

struct fieldnode;
struct formnode;

namespace Qrv::ZoltLinuxTools {
class NetworkTools;
class DnsTools;
}

namespace Qrv::Tavrolix::InstallerLib {
class BoardIdentityReader;
}

namespace Qrv::Tavrolix::InstallerWizard {

class NetworkStep : public WizardStep {
public:
    explicit NetworkStep(InstallerLib::BoardIdentityReader& identity);
    ~NetworkStep() override;

    bool Run() override;
    bool ReadNetworkConfiguration();
    bool SaveConfiguration();
    bool ReadDosNetworkConfiguration();
    bool ReadLinuxNetworkConfiguration();
    bool SaveDosNetworkConfiguration();
    bool SaveLinuxConfiguration();
    void CreateNetworkForm();
    bool ValidateNetworkForm();
    void ShowCurrentField();
    void UpdateDosConfigurationVisibility();
    void UpdatePcLan1StaticConfigurationVisibility();
    // Says on the form that the interface's settings could not be read.
    void ShowUnknownNotice();

    static const char* TrimValue(char* text);
    static const char* TrimIpAddress(char* text);
    // Whether the gateway lies in the subnet of the address (dotted texts).
    static bool SameSubnet(const std::string& address, const std::string& netmask, const std::string& gateway);

    const Qrv::ZoltLinuxTools::NetworkInterface& GetInterface() const { return iface_; }
    const Qrv::ZoltLinuxTools::DnsInterface& GetDns() const { return dns_; }
    const std::string& GetHostname() const { return hostname_; }

    PackagePtr package;
    // Said in the pop-up that ends the step, before the restart.
    std::string doneMessage = "Installation is done, remove the USB key then press <ENTER>";

    // The lines under the form that name the version whose settings it
    // edits: `edited` is the version the installed system runs, `installed`
    // the one just installed (the same or another, beside it).
    static std::vector<std::string> EditedVersionNote(const InstallerLib::PackageVersion& edited,
                                                      const InstallerLib::PackageVersion& installed);
    DiskPtr disk;

protected:
    // The form is made again at the new size with what was typed in it.
    void BeforeRelayout() override;
    void OnRelayout() override;

private:
    bool IsDos() const;
    // What the fields hold now, kept in the step's values (no check).
    void KeepTyped();
    std::string FieldText(int index, bool ip);
    void FreeForm();

    InstallerLib::BoardIdentityReader& identity_;
    formnode* form_ = nullptr;
    Window* formSub_ = nullptr;
    Window* errors_ = nullptr;
    fieldnode* highlighted_ = nullptr;
    fieldnode* fields_[19] = {};
    std::unique_ptr<Qrv::ZoltLinuxTools::NetworkTools> network_;
    std::unique_ptr<Qrv::ZoltLinuxTools::DnsTools> dnsTools_;
    Qrv::ZoltLinuxTools::NetworkInterface iface_;
    std::string hostname_;
    Qrv::ZoltLinuxTools::DnsInterface dns_;
    // No settings of the interface were found: nothing is shown for them,
    // and they are saved only when the user typed them.
    bool interfaceUnknown_ = false;
    bool saveInterface_ = true;
    // Address, mask and gateway whose gateway warning was shown: a second
    // Enter on the same values keeps them.
    std::string gatewayWarned_;
    // The field that was current when a resize came.
    int currentField_ = -1;
    // A character refused in an address field is said until the next key.
    bool refusalShown_ = false;
};

} // namespace Qrv::Tavrolix::InstallerWizard
