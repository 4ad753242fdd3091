/*
 * Shows a curses form with the network settings of the installed system and writes back what the
 * operator confirms. Run drives it in order: read for Linux or DOS, build the form, handle keys
 * until Enter passes the checks, save, then announce the end. The step's own values (iface_, dns_,
 * hostname_) are the meeting point: reading fills them, the form is built from them, and
 * validation copies the fields back before saving uses them. A resize takes the same path, keeping
 * the typed text in these values while the form is torn down and rebuilt. The flags
 * interfaceUnknown_ and saveInterface_ stop settings that could not be read from being overwritten
 * by empty fields.
 */
#include "InstallerWizard/NetworkStep.h"

#include "InstallerLib/BoardIdentity.h"
#include "InstallerLib/InstallPackage.h"
#include "InstallerWizard/InstallWizard.h"
#include "InstallerWizard/PackageSteps.h"
#include "ZoltLinuxTools/DiskTools.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/NetworkTools.h"

#include <curses.h>
#include <form.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace Qrv::Tavrolix::InstallerWizard {

using InstallerLib::InstallPackage;
using InstallerLib::MsDos;
using Qrv::ZoltLinuxTools::DiskDiagnostics;
using Qrv::ZoltLinuxTools::DiskTools;
using Qrv::ZoltLinuxTools::DnsTools;
using Qrv::ZoltLinuxTools::NetworkTools;
using Qrv::ZoltLinuxTools::RootedPath;

namespace {

// Positions in both the layout table and fields_, so their order must match that table. Inputs run
// up to kDomain and labels follow: CreateNetworkForm separates them by comparing with kDomain. The
// order is also the one in which Tab and the arrows visit the inputs. fields_ in the header needs
// kFieldCount + 1 entries.
enum FieldIndex {
    kHostname = 0,
    kMode = 1,
    kAddress = 2,
    kNetmask = 3,
    kGateway = 4,
    kPrimary = 5,
    kSecondary = 6,
    kDomain = 7,
    kLabelHostname = 8,
    kLabelPcLan = 9,
    kLabelMode = 10,
    kLabelDns = 11,
    kLabelPrimary = 12,
    kLabelSecondary = 13,
    kLabelDomain = 14,
    kLabelAddress = 15,
    kLabelNetmask = 16,
    kLabelGateway = 17,
    kFieldCount = 18,
};

// TYPE_ENUM finds the end of the choices by the closing null pointer.
const char* kModes[] = {"static", "dhcp", nullptr};

std::string Or(const std::string& value, const char* fallback)
{
    return value.empty() ? std::string(fallback) : value;
}

uint32_t Ipv4(const std::string& text)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) {
        return 0;
    }
    return (a << 24) | (b << 16) | (c << 8) | d;
}

void SetVisible(FIELD* field, bool visible)
{
    if (field == nullptr) {
        return;
    }
    if (visible) {
        field_opts_on(field, O_VISIBLE);
    } else {
        field_opts_off(field, O_VISIBLE);
    }
}

// Right of a field that offers a list of choices: how to change it while it
// is the current field, blanks after. Plain text: a line-drawing arrow is
// a stray "." on a console without those characters.
constexpr char kChoiceHint[] = "<SPACE> changes";

// Only fields with the TYPE_ENUM type get the hint, so callers may pass whichever field is
// current. It starts one column after the field: for the mode field 13 + 8 + 1 = column 22. The
// blanks written on leaving are exactly as long as the hint, so they erase it completely.
void MarkChoiceField(Window* sub, FIELD* field, bool current)
{
    if (field_type(field) != TYPE_ENUM) {
        return;
    }
    int row = 0;
    int col = 0;
    int rows = 0;
    int cols = 0;
    int offscreen = 0;
    int buffers = 0;
    field_info(field, &rows, &cols, &row, &col, &offscreen, &buffers);
    const std::string text = current ? kChoiceHint : std::string(sizeof kChoiceHint - 1, ' ');
    mvwaddstr(sub, row, col + cols + 1, text.c_str());
}

// A key that types a character an address field does not take.
bool RefusedInAddress(int key)
{
    // The range test comes first: it lets control and curses function keys through to the form
    // driver, and keeps isdigit to values it is defined for. So 'a' is refused, while '7', '.' and
    // KEY_HOME are not.
    return key >= 32 && key < 127 && !std::isdigit(key) && key != '.';
}

} // namespace

bool NetworkStep::SameSubnet(const std::string& address, const std::string& netmask, const std::string& gateway)
{
    const uint32_t mask = Ipv4(netmask);
    return (Ipv4(address) & mask) == (Ipv4(gateway) & mask);
}

NetworkStep::NetworkStep(InstallerLib::BoardIdentityReader& identity)
    : WizardStep("Network Configuration", ""), identity_(identity)
{
}

NetworkStep::~NetworkStep()
{
    // The form, its fields and the derived windows are plain C objects that nothing else in this
    // class releases.
    FreeForm();
}

bool NetworkStep::IsDos() const
{
    // Without a package the step takes the Linux path.
    return package && package->GetPackageVersion().IsDos();
}

// Trims in place: the end is cut by writing a terminator into text, and the result points into the
// same buffer, so text must be writable and outlive the result. A text of blanks only gives the
// empty string at its end. The casts matter because isspace is undefined for negative char values.
const char* NetworkStep::TrimValue(char* text)
{
    if (text == nullptr) {
        return "";
    }
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    if (*text != '\0') {
        char* end = text + std::strlen(text);
        while (end > text && std::isspace(static_cast<unsigned char>(end[-1]))) {
            --end;
        }
        *end = '\0';
    }
    return text;
}

const char* NetworkStep::TrimIpAddress(char* text)
{
    const char* trimmed = TrimValue(text);
    // Only a text of four decimal numbers is rewritten (leading zeros
    // dropped); anything else stays as typed and fails the validation.
    static const std::regex dotted(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.?$)");
    std::cmatch m;
    if (text == nullptr || !std::regex_match(trimmed, m, dotted)) {
        return trimmed;
    }
    // The matches point into text, so the new string must be complete before it is copied over
    // them. At most three digits per group keep stoi in range.
    const std::string rewritten = std::to_string(std::stoi(m[1].str())) + "." + std::to_string(std::stoi(m[2].str())) +
                                  "." + std::to_string(std::stoi(m[3].str())) + "." +
                                  std::to_string(std::stoi(m[4].str()));
    // Never longer than the trimmed text.
    std::memmove(text, rewritten.c_str(), rewritten.size() + 1);
    return text;
}

// ---- reading and saving -------------------------------------------------------

std::vector<std::string> NetworkStep::EditedVersionNote(const InstallerLib::PackageVersion& edited,
                                                       const InstallerLib::PackageVersion& installed)
{
    // Three cases: no active version, the active version is the one just installed (or nothing is
    // known of an installed one), or another version stays active beside the new one. Only the
    // last names both.
    std::string text;
    if (edited.IsEmpty()) {
        text = "No version of the disk is active: these settings are saved nowhere.";
    } else if (installed.IsEmpty() || installed == edited) {
        text = "Settings of " + VersionLabel(edited, false) + ", the active version.";
    } else {
        text = "Settings of the active version " + VersionLabel(edited, false) + "; " + VersionLabel(installed, false) +
               " keeps its package's settings until made active.";
    }
    return WrapText(text, 68);
}

bool NetworkStep::ReadNetworkConfiguration()
{
    // Unknown until a reader finds the settings.
    interfaceUnknown_ = true;
    // Cleared only by ValidateNetworkForm, when unread settings were left empty.
    saveInterface_ = true;
    return IsDos() ? ReadDosNetworkConfiguration() : ReadLinuxNetworkConfiguration();
}

bool NetworkStep::SaveConfiguration()
{
    return IsDos() ? SaveDosNetworkConfiguration() : SaveLinuxConfiguration();
}

bool NetworkStep::ReadLinuxNetworkConfiguration()
{
    const std::string sys = RootedPath(InstallPackage::SystemMountPoint);
    // A partition that is already mounted is used as it is. Otherwise partition 2 of the chosen
    // disk is mounted, and without a disk the reading ends here, leaving network_ unset.
    if (!DiskDiagnostics::IsDirectoryMounted(sys.c_str()) &&
        (!disk || !DiskTools::MountPartition(disk->path.c_str(), 2, "ext4", sys.c_str(), false))) {
        InstallWizard::log(3, "Unable to mount system mount point");
        return false;
    }
    std::stringstream output;
    // A failing script does not end the reading; its result only sets the log level and the
    // message below.
    const bool scriptOk = NetworkTools::UpdateNetworkConfiguration(output);
    // What the script said, a log line each; a script that is missing or
    // failed without a word is said so.
    bool said = false;
    for (std::string line; std::getline(output, line);) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
            line.pop_back();
        }
        if (!line.empty()) {
            InstallWizard::log(scriptOk ? 0 : 2, line.c_str());
            said = true;
        }
    }
    if (!scriptOk && !said) {
        InstallWizard::log(2, (std::string("The network settings script of the installed system (") +
                               NetworkTools::SystemRoot +
                               "/etc/init.d/S38UpdateNetworkSettings) is missing or failed without a message")
                                  .c_str());
    }
    network_ = std::make_unique<NetworkTools>();
    // The form shows what the system's files hold, whether or not its
    // script ran: made-up values would replace the running ones on Enter.
    iface_ = network_->GetInterface("pc_lan_1");
    // An empty name is how a missing interface shows. The values are then reset to a static mode
    // with empty addresses, so the form opens with nothing that looks like a real setting.
    interfaceUnknown_ = iface_.name.empty();
    if (interfaceUnknown_) {
        InstallWizard::log(2, "No settings of pc_lan_1 found in the installed system");
        iface_ = {};
        iface_.family = "inet";
        iface_.method = "static";
    }
    dnsTools_ = std::make_unique<DnsTools>();
    dns_ = dnsTools_->GetInterface();
    const char* host = network_->GetHostname();
    hostname_ = host != nullptr ? host : "Tavrolix";
    // Covers both a system without a host name and one that still has the default. With serial
    // number 1234 the form proposes "Tavrolix-1234"; without a readable serial number the default
    // stays.
    if (hostname_ == "Tavrolix") {
        const InstallerLib::EepromInfo* info = identity_.Read();
        if (info != nullptr && !info->serialNumber.empty()) {
            hostname_ = "Tavrolix-" + info->serialNumber;
        }
    }
    return true;
}

bool NetworkStep::ReadDosNetworkConfiguration()
{
    const std::string dos = RootedPath(InstallPackage::DosMountPoint);
    if (!DiskDiagnostics::IsDirectoryMounted(dos.c_str()) &&
        (!disk || !DiskTools::MountPartition(disk->path.c_str(), 1, "fat16", dos.c_str(), false))) {
        InstallWizard::log(3, "Unable to mount dos mount point");
        return false;
    }
    // An unopened file leaves interfaceUnknown_ set, so the form shows its notice and empty fields
    // are not saved.
    std::ifstream in(dos + "/cecfg.bat");
    if (!in.is_open()) {
        return false;
    }
    interfaceUnknown_ = false;
    iface_.method = "static";
    std::string line;
    while (std::getline(in, line)) {
        char value[16] = {};
        if (std::sscanf(line.c_str(), "set NET_IP=%15s", value) == 1) {
            iface_.address = value;
        } else if (std::sscanf(line.c_str(), "set NET_MASK=%15s", value) == 1) {
            iface_.netmask = value;
        } else if (std::sscanf(line.c_str(), "set NET_GATEWAY=%15s", value) == 1) {
            iface_.gateway = value;
        }
    }
    return true;
}

bool NetworkStep::SaveLinuxConfiguration()
{
    // network_ is missing when the system partition could not be mounted, and saving then fails.
    // The interface is skipped when saveInterface_ is off, but the host name and DNS are still
    // written. network_ is saved last, so a refusal by the DNS tools returns before it.
    if (!network_ || (saveInterface_ && !network_->SetInterface("pc_lan_1", iface_)) ||
        !network_->SetHostname(hostname_.c_str())) {
        return false;
    }
    if (dnsTools_ && (!dnsTools_->SetInterface(dns_) || !dnsTools_->Save())) {
        return false;
    }
    return network_->Save();
}

bool NetworkStep::SaveDosNetworkConfiguration()
{
    // Leaving the settings alone on purpose counts as success, so Run reports no failed save.
    if (!saveInterface_) {
        return true;
    }
    return MsDos::SaveNetworkDosConfiguration(iface_, (RootedPath(InstallPackage::DosMountPoint) + "/cecfg.bat").c_str());
}

// ---- the form -----------------------------------------------------------------

void NetworkStep::FreeForm()
{
    // Reset together with the fields: ShowCurrentField would otherwise compare with, or repaint, a
    // freed field.
    highlighted_ = nullptr;
    if (form_ != nullptr) {
        // The order is required by the form library: a posted form cannot be freed, and a field
        // cannot be freed while it belongs to a form. The windows go after the form that draws in
        // them. Each pointer is cleared, so a second call does nothing.
        unpost_form(form_);
        free_form(form_);
        form_ = nullptr;
    }
    for (FIELD*& f : fields_) {
        if (f != nullptr) {
            free_field(f);
            f = nullptr;
        }
    }
    if (errors_ != nullptr) {
        delwin(errors_);
        errors_ = nullptr;
    }
    if (formSub_ != nullptr) {
        delwin(formSub_);
        formSub_ = nullptr;
    }
}

// Works on a copy, because field_buffer returns the library's own storage, padded with blanks to
// the field width, and the trimming writes into its argument. With ip set, leading zeros of an
// address are dropped too.
std::string NetworkStep::FieldText(int index, bool ip)
{
    const char* buffer = field_buffer(fields_[index], 0);
    std::vector<char> copy(buffer ? buffer : "", buffer ? buffer + std::strlen(buffer) + 1 : nullptr);
    if (copy.empty()) {
        copy.push_back('\0');
    }
    return ip ? TrimIpAddress(copy.data()) : TrimValue(copy.data());
}

void NetworkStep::UpdateDosConfigurationVisibility()
{
    // The form library refuses to hide the current field of a posted form, and the host name is
    // current at first. So the address becomes current before the two fields are hidden.
    set_current_field(form_, fields_[kAddress]);
    SetVisible(fields_[kHostname], false);
    SetVisible(fields_[kMode], false);
    // Blanks over the "Hostname:" and "Mode:" labels, which stand at these rows in column 1.
    mvwprintw(formSub_, 2, 1, "%10s", "");
    mvwprintw(formSub_, 5, 1, "%6s", "");
}

void NetworkStep::UpdatePcLan1StaticConfigurationVisibility()
{
    // The buffer is padded to the field's eight columns, so a comparison with the whole text
    // "static" would fail; the first five characters are enough to tell it from "dhcp". Hidden
    // fields are also passed over when moving between fields.
    const char* mode = field_buffer(fields_[kMode], 0);
    const bool isStatic = mode != nullptr && std::strncmp(mode, "stati", 5) == 0;
    for (int f : {kAddress, kNetmask, kGateway, kLabelAddress, kLabelNetmask, kLabelGateway}) {
        SetVisible(fields_[f], isStatic);
    }
}

void NetworkStep::ShowCurrentField()
{
    FIELD* current = current_field(form_);
    // Compared with the field painted last, so a move that the form refused repaints nothing.
    // After a rebuild highlighted_ is null and the first field is painted.
    if (current == highlighted_) {
        return;
    }
    if (highlighted_ != nullptr) {
        set_field_back(highlighted_, COLOR_PAIR(2));
        MarkChoiceField(formSub_, highlighted_, false);
    }
    if (current != nullptr) {
        set_field_back(current, COLOR_PAIR(1));
        // The mode field cannot be edited, only switched, so it shows no cursor.
        curs_set((field_opts(current) & O_EDIT) != 0 ? 1 : 0);
        MarkChoiceField(formSub_, current, true);
    }
    highlighted_ = current;
    wrefresh(formSub_);
    wrefresh(content_);
}

void NetworkStep::CreateNetworkForm()
{
    FreeForm();
    struct FieldLayout {
        int row;
        int col;
        int width;
        std::string text;
    };
    // Indexed by FieldIndex: a new row needs its enum value at the same position. Rows and columns
    // count from the form's top left corner. The texts come from the step's values, which is how
    // typed text returns after a resize.
    const FieldLayout layouts[kFieldCount] = {
        {2, 13, 24, hostname_},
        {5, 13, 8, Or(iface_.method, "static")},
        {6, 13, 15, iface_.address},
        {7, 13, 15, iface_.netmask},
        {8, 13, 15, iface_.gateway},
        {5, 51, 15, Or(dns_.primaryNameServer, "0.0.0.0")},
        {6, 51, 15, Or(dns_.secondaryNameServer, "0.0.0.0")},
        {7, 51, 24, dns_.searchDomain},
        {2, 1, 12, "Hostname:"},
        {4, 1, 12, "PC Lan 1"},
        {5, 1, 12, "Mode:"},
        {4, 40, 12, "DNS"},
        {5, 40, 12, "Primary:"},
        {6, 40, 12, "Secondary:"},
        {7, 40, 12, "Domain:"},
        {6, 1, 12, "IP Address:"},
        {7, 1, 12, "Submask:"},
        {8, 1, 12, "Gateway:"},
    };
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldLayout& s = layouts[i];
        FIELD* f = new_field(1, s.width, s.row, s.col, 0, 0);
        fields_[i] = f;
        if (f == nullptr) {
            continue;
        }
        if (i <= kDomain) {
            // The first key typed edits the value instead of blanking it.
            field_opts_off(f, O_AUTOSKIP | O_BLANK);
            set_field_back(f, COLOR_PAIR(2));
            if (i == kMode) {
                field_opts_off(f, O_EDIT);
                // The two numbers mean that case is ignored and that a value must match one choice
                // uniquely.
                set_field_type(f, TYPE_ENUM, kModes, 0, 1);
            } else if (i != kHostname && i != kDomain) {
                // The form then refuses to leave a field holding a malformed address. A blank one
                // still passes, because O_NULLOK is on by default, and the "leave the fields
                // empty" notice relies on that.
                set_field_type(f, TYPE_IPV4);
            }
        } else {
            // Without O_ACTIVE the form driver never stops on a label.
            field_opts_off(f, O_ACTIVE | O_EDIT | O_AUTOSKIP);
        }
        set_field_buffer(f, 0, s.text.c_str());
    }
    // new_form reads the fields up to a null pointer, hence the extra entry in fields_.
    fields_[kFieldCount] = nullptr;
    form_ = new_form(fields_);
    if (form_ == nullptr || content_ == nullptr) {
        return;
    }
    // Backspace at the start of a field then stays there instead of jumping to the previous field.
    form_opts_off(form_, O_BS_OVERLOAD);
    int rows = 0;
    int cols = 0;
    // The layout alone needs 51 + 24 = 75 columns and the hint 13 + 8 + 1 + 15 = 37, cut to the
    // width of the content window.
    scale_form(form_, &rows, &cols);
    // Room for the hint right of the mode field.
    cols = std::min(getmaxx(content_), std::max(cols, 13 + 8 + 1 + static_cast<int>(sizeof kChoiceHint - 1)));
    set_form_win(form_, content_);
    formSub_ = derwin(content_, rows, cols, 0, 0);
    set_form_sub(form_, formSub_);
    post_form(form_);
    // The last two rows name the version whose settings are edited.
    errors_ = derwin(content_, std::max(2, getmaxy(content_) - 12), std::max(1, getmaxx(content_) - 12), 10, 6);
    if (errors_ != nullptr) {
        wbkgdset(errors_, COLOR_PAIR(6));
    }
    if (IsDos()) {
        UpdateDosConfigurationVisibility();
    }
    UpdatePcLan1StaticConfigurationVisibility();
    ShowUnknownNotice();
    if (!IsDos() && content_ != nullptr) {
        const auto lines = EditedVersionNote(InstallPackage::GetCurrentLinuxVersion(),
                                             package ? package->GetPackageVersion() : InstallerLib::PackageVersion());
        // Counted up from the bottom edge, so the last line of the note stands on the last row.
        int row = getmaxy(content_) - static_cast<int>(lines.size());
        wattron(content_, COLOR_PAIR(5));
        for (const std::string& line : lines) {
            mvwaddnstr(content_, row++, 6, line.c_str(), std::max(1, getmaxx(content_) - 7));
        }
        wattroff(content_, COLOR_PAIR(5));
    }
    wrefresh(formSub_);
    wrefresh(content_);
    ShowCurrentField();
    SetBottomText("<ENTER> to apply configuration");
    // The cursor stands at the end of the first field's value.
    form_driver(form_, REQ_END_LINE);
    // Drawing the hint moved the window's cursor, so it is put back to the form's position.
    pos_form_cursor(form_);
    wrefresh(formSub_);
}

void NetworkStep::ShowUnknownNotice()
{
    if (!interfaceUnknown_ || errors_ == nullptr) {
        return;
    }
    mvwprintw(errors_, 0, 0, "%s", "The current PC Lan 1 settings could not be read.");
    mvwprintw(errors_, 1, 0, "%s", "Type them to set them, or leave the fields empty to keep them.");
    wrefresh(errors_);
}

// Copies the fields into the step's values before checking them, so these hold the typed text even
// when the result is false. Host name and interface errors return at once; DNS errors are
// collected, one row after another, and any of them makes the result false.
bool NetworkStep::ValidateNetworkForm()
{
    wclear(errors_);
    auto error = [this](int row, const char* text) { mvwprintw(errors_, row, 0, "%s", text); };
    iface_.method = FieldText(kMode, false);
    iface_.address = FieldText(kAddress, true);
    iface_.netmask = FieldText(kNetmask, true);
    iface_.gateway = FieldText(kGateway, true);
    // Settings that could not be read are only written when typed.
    saveInterface_ = !(interfaceUnknown_ && iface_.method != "dhcp" && iface_.address.empty() &&
                       iface_.netmask.empty() && iface_.gateway.empty());
    if (!saveInterface_) {
        InstallWizard::log(1, "PC Lan 1 settings left unchanged: they could not be read and none were typed");
    }
    if (!IsDos()) {
        hostname_ = FieldText(kHostname, false);
        iface_.hostName = hostname_;
        if (!NetworkTools::ValidateHostname(hostname_.c_str())) {
            const char* lines[] = {"Invalid hostname, here are the main constraints: ",
                                   "- Characters available: A-Z, a-z, 0-9, -",
                                   "- Hostnames cannot start by a number or a '-'", "- Hostnames cannot finish by a '-'",
                                   "- Hostnames can be segmented with '.'"};
            for (int i = 0; i < 5; ++i) {
                error(i, lines[i]);
            }
            wrefresh(errors_);
            return false;
        }
    }
    if (iface_.method != "dhcp" && saveInterface_) {
        const char* failure = nullptr;
        if (!NetworkTools::ValidateIpAddress(iface_.address.c_str())) {
            failure = "Invalid ip address";
        } else if (!NetworkTools::ValidateNetMask(iface_.netmask.c_str())) {
            failure = "Invalid net mask";
        } else if (!NetworkTools::ValidateIpAddress(iface_.gateway.c_str())) {
            failure = "Invalid gateway address";
        }
        if (failure != nullptr) {
            error(0, failure);
            wrefresh(errors_);
            return false;
        }
        // A gateway outside the address's subnet is most likely a typing
        // error: said once, kept when Enter is pressed again.
        const std::string typed = iface_.address + "/" + iface_.netmask + "/" + iface_.gateway;
        if (!SameSubnet(iface_.address, iface_.netmask, iface_.gateway) && gatewayWarned_ != typed) {
            gatewayWarned_ = typed;
            error(0, "Warning: the gateway is outside the subnet of the IP address.");
            error(1, "Press <ENTER> again to keep it.");
            wrefresh(errors_);
            InstallWizard::log(2, ("Gateway outside the subnet: " + typed).c_str());
            return false;
        }
    }
    dns_.primaryNameServer = FieldText(kPrimary, true);
    dns_.secondaryNameServer = FieldText(kSecondary, true);
    dns_.searchDomain = FieldText(kDomain, false);
    int row = 0;
    if (!DnsTools::ValidateIpAddress(dns_.primaryNameServer.c_str())) {
        error(row++, "Invalid dns primary ip address");
    }
    if (!DnsTools::ValidateIpAddress(dns_.secondaryNameServer.c_str())) {
        error(row++, "Invalid dns secondary ip address");
    }
    if (!dns_.searchDomain.empty() && !DnsTools::ValidateDomain(dns_.searchDomain.c_str())) {
        for (const char* l : {"Invalid domain, here are the main constraints: ", "- Characters available: A-Z, a-z, 0-9, -, .",
                              "- Domain cannot start by a number or a '-'", "- Domain cannot finish by a '-'",
                              "- Domain can be segmented with '.'"}) {
            error(row++, l);
        }
    }
    const bool noPrimary = dns_.primaryNameServer == "0.0.0.0";
    if (noPrimary != dns_.searchDomain.empty()) {
        error(row++, "Primary IP and domain should both be filled or left empty");
    }
    if (noPrimary && dns_.secondaryNameServer != "0.0.0.0") {
        error(row++, "Secondary IP can't be set if primary isn't");
    }
    // Lines of an earlier try go once the fields are right.
    wrefresh(errors_);
    return row == 0;
}

void NetworkStep::KeepTyped()
{
    if (form_ == nullptr) {
        return;
    }
    // The field in hand is taken into its buffer first.
    form_driver(form_, REQ_VALIDATION);
    // Addresses are only trimmed, not rewritten, so a half-typed value comes back as it was.
    hostname_ = FieldText(kHostname, false);
    iface_.method = FieldText(kMode, false);
    iface_.address = FieldText(kAddress, false);
    iface_.netmask = FieldText(kNetmask, false);
    iface_.gateway = FieldText(kGateway, false);
    dns_.primaryNameServer = FieldText(kPrimary, false);
    dns_.secondaryNameServer = FieldText(kSecondary, false);
    dns_.searchDomain = FieldText(kDomain, false);
}

void NetworkStep::BeforeRelayout()
{
    // -1 tells OnRelayout that there was no form, so a resize during reading or saving does not
    // create one.
    currentField_ = -1;
    if (form_ == nullptr) {
        return;
    }
    // Both the index and the typed text must be taken while the form still exists. The form's
    // windows derive from content_, so they are released before the new layout.
    currentField_ = field_index(current_field(form_));
    KeepTyped();
    FreeForm();
}

void NetworkStep::OnRelayout()
{
    if (currentField_ < 0) {
        return;
    }
    CreateNetworkForm();
    if (form_ != nullptr && currentField_ < kFieldCount && fields_[currentField_] != nullptr) {
        // The rebuilt form starts on its first field, so the operator is brought back to the one
        // in use before.
        set_current_field(form_, fields_[currentField_]);
        form_driver(form_, REQ_END_LINE);
        ShowCurrentField();
        pos_form_cursor(form_);
        wrefresh(formSub_);
    }
}

bool NetworkStep::Run()
{
    CreateWindow();
    // The result is not looked at: after a failed reading the form still opens, with the notice of
    // ShowUnknownNotice.
    RunWithProgress("Read network configuration", [this] { return ReadNetworkConfiguration(); });
    CreateNetworkForm();
    // Nothing typed while the settings were read fills or applies the form.
    DropTypedKeys();
    bool done = false;
    while (!done && form_ != nullptr) {
        const int key = ReadKey();
        if (refusalShown_ && errors_ != nullptr) {
            // Said until the next key, whichever it is (a move to another
            // field included).
            wclear(errors_);
            ShowUnknownNotice();
            wrefresh(errors_);
        }
        refusalShown_ = false;
        switch (key) {
        case ERR:
            // The terminal is gone: nothing can be confirmed.
            FreeForm();
            DestroyWindow();
            network_.reset();
            dnsTools_.reset();
            return false;
        case 9:
        case KEY_DOWN:
            // The driver checks the field before leaving it, so the current field may stay the
            // same.
            form_driver(form_, REQ_NEXT_FIELD);
            form_driver(form_, REQ_END_LINE);
            ShowCurrentField();
            break;
        case KEY_UP:
        case KEY_BTAB:
            form_driver(form_, REQ_PREV_FIELD);
            form_driver(form_, REQ_END_LINE);
            ShowCurrentField();
            break;
        case KEY_LEFT:
            form_driver(form_, REQ_PREV_CHAR);
            break;
        case KEY_RIGHT:
            form_driver(form_, REQ_NEXT_CHAR);
            break;
        case KEY_BACKSPACE:
        case 127:
            form_driver(form_, REQ_DEL_PREV);
            break;
        case KEY_DL:
        case KEY_DC:
            form_driver(form_, REQ_DEL_CHAR);
            break;
        case ' ':
            // Goes to the next mode and from the last back to the first. Fields without choices
            // deny the request, so a space is never typed into the host name or an address.
            form_driver(form_, REQ_NEXT_CHOICE);
            if (current_field(form_) == fields_[kMode]) {
                // Must follow the change of choice, since it reads the mode from the field's
                // buffer.
                UpdatePcLan1StaticConfigurationVisibility();
                // The reasons given for the other mode's fields no longer hold.
                if (errors_ != nullptr) {
                    wclear(errors_);
                    ShowUnknownNotice();
                    wrefresh(errors_);
                }
                wrefresh(formSub_);
                wrefresh(content_);
            }
            break;
        case 10:
            // Brings the text on screen into the field's buffer, which ValidateNetworkForm reads;
            // without it the latest typing could be missed.
            form_driver(form_, REQ_VALIDATION);
            if (ValidateNetworkForm()) {
                // The values are in the step by now, so the form can go before the pop-ups of the
                // saving.
                FreeForm();
                refresh();
                curs_set(0);
                done = true;
            }
            break;
        default: {
            FIELD* field = current_field(form_);
            const bool address = field == fields_[kAddress] || field == fields_[kNetmask] || field == fields_[kGateway] ||
                                 field == fields_[kPrimary] || field == fields_[kSecondary];
            if (address && RefusedInAddress(key)) {
                // Never dropped in silence.
                if (errors_ != nullptr) {
                    wclear(errors_);
                    mvwaddstr(errors_, 0, 0, "An address takes digits and dots only.");
                    wrefresh(errors_);
                    refusalShown_ = true;
                }
                break;
            }
            form_driver(form_, key);
            break;
        }
        }
        // Refreshed last, so the terminal's cursor ends up in the form and not in the error or
        // content window. After a confirmed form the window is gone.
        if (!done && formSub_ != nullptr) {
            wrefresh(formSub_);
        }
    }
    const bool saved = RunWithProgress("Save network configuration", [this] { return SaveConfiguration(); });
    // A failed save is announced but does not end the step early: the closing pop-up follows and
    // the result is still true. False is returned only when the terminal is lost.
    if (!saved) {
        InstallWizard::log(3, "Unable to save network configuration");
        // The operator learns of it before the reboot.
        SetBottomText("<ENTER> to continue");
        ShowProgressPopup("Unable to save network configuration! See installer.log", 0);
        WaitForKey(10);
        HideProgressPopup();
    }
    SetBottomText("<ENTER> to reboot");
    ShowProgressPopup(doneMessage.c_str(), 0);
    WaitForKey(10);
    HideProgressPopup();
    DestroyWindow();
    network_.reset();
    dnsTools_.reset();
    return true;
}

} // namespace Qrv::Tavrolix::InstallerWizard
