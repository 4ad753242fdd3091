/*
 * Reads and changes the network files of the installed system through two Augeas trees, one for
 * interfaces, host name and hosts table, one for the resolver. Each tree is opened on first use,
 * shared by the objects of its class and kept until ResetAccessors. The getters and setters work
 * on the tree in memory; nothing reaches the disk before Save. When a tree could not be opened its
 * handle is null, and the small helpers turn that into empty results or false. The validation
 * functions use no tree and check only text.
 */
#include "ZoltLinuxTools/NetworkTools.h"

#include "ZoltLinuxTools/DiskDiagnostics.h"
#include "ZoltLinuxTools/InstallerSettings.h"
#include "ZoltLinuxTools/SafeFile.h"
#include "ZoltLinuxTools/SystemTools.h"

#include <augeas.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace Qrv::ZoltLinuxTools {

const char* const NetworkTools::SystemRoot = "/mnt/SYS/Versions/current";

namespace {

std::unique_ptr<NetworkTools::NetworkAccessor>& NetworkSlot()
{
    static std::unique_ptr<NetworkTools::NetworkAccessor> slot;
    return slot;
}

std::unique_ptr<DnsTools::DnsAccessor>& DnsSlot()
{
    static std::unique_ptr<DnsTools::DnsAccessor> slot;
    return slot;
}

augeas* OpenTree(const std::vector<std::pair<const char*, const char*>>& transforms)
{
    const std::string root = RootedPath(NetworkTools::SystemRoot);
    // The tree is rooted at the installed system, so /files/etc/hosts means its file and not the
    // running installer's. The two flags keep Augeas from loading modules and files at once: the
    // transforms set below must be in place first, and aug_load then parses just the files they
    // name.
    augeas* aug = ::aug_init(root.c_str(), nullptr, AUG_NO_LOAD | AUG_NO_MODL_AUTOLOAD);
    if (aug == nullptr) {
        return nullptr;
    }
    for (const auto& [node, value] : transforms) {
        ::aug_set(aug, node, value);
    }
    ::aug_load(aug);
    return aug;
}

std::string Get(augeas* aug, const std::string& path)
{
    const char* value = nullptr;
    // aug_get returns 1 only for exactly one matching node, so a missing node, an ambiguous path
    // and a node without a value all give an empty string. The text belongs to the tree and is
    // copied into the result.
    if (aug == nullptr || ::aug_get(aug, path.c_str(), &value) != 1 || value == nullptr) {
        return {};
    }
    return value;
}

// Tells a node with an empty value from one that is missing, which Get cannot.
bool Has(augeas* aug, const std::string& path)
{
    const char* value = nullptr;
    return aug != nullptr && ::aug_get(aug, path.c_str(), &value) == 1 && value != nullptr;
}

bool Set(augeas* aug, const std::string& path, const std::string& value)
{
    return aug != nullptr && ::aug_set(aug, path.c_str(), value.c_str()) == 0;
}

std::vector<std::string> Match(augeas* aug, const char* pattern)
{
    std::vector<std::string> result;
    char** matches = nullptr;
    // aug_match allocates the array and each path in it, and the caller frees both. With a null
    // tree n is -1, the loop is skipped and free gets a null pointer, which is allowed.
    const int n = aug != nullptr ? ::aug_match(aug, pattern, &matches) : -1;
    for (int i = 0; i < n; ++i) {
        result.emplace_back(matches[i]);
        std::free(matches[i]);
    }
    std::free(matches);
    return result;
}

// Splits at '.', a final dot adding no further part.
std::vector<std::string> SplitDots(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts in the middle are kept for the callers to reject: "a..b" gives "a", "", "b",
    // while "a.b." gives just "a", "b".
    while (start < text.size()) {
        const size_t dot = text.find('.', start);
        if (dot == std::string::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    if (!text.empty() && text.back() != '.' && parts.empty()) {
        parts.push_back(text);
    }
    return parts;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAlnum(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9');
}

// The names of "^[a-zA-Z]([a-zA-Z0-9]?[<separators>]*[a-zA-Z0-9])*$",
// checked in one pass: a letter first, letters, digits and separators
// after it, a letter or digit last.
bool MatchesName(const std::string& text, const char* separators)
{
    if (text.empty() || !IsLetter(text.front()) || !IsAlnum(text.back())) {
        return false;
    }
    for (char c : text) {
        if (!IsAlnum(c) && std::strchr(separators, c) == nullptr) {
            return false;
        }
    }
    return true;
}

bool ParseIpv4(const char* text, unsigned (&values)[4])
{
    if (text == nullptr || *text == '\0') {
        return false;
    }
    const std::string s = text;
    // Numbers are separated by single dots; only the very end may carry one.
    const auto parts = SplitDots(s);
    // "1.2.3.4." gives four parts and passes; "1.2.3.4.." gives a fifth, empty one and fails.
    if (parts.size() != 4) {
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        const std::string& p = parts[i];
        // Three digits at most keep v at 999 or less, so it cannot overflow. Leading zeros are
        // allowed and read as decimal: "010" is 10.
        if (p.empty() || p.size() > 3) {
            return false;
        }
        unsigned v = 0;
        for (char c : p) {
            if (c < '0' || c > '9') {
                return false;
            }
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        if (v > 255) {
            return false;
        }
        values[i] = v;
    }
    return true;
}

} // namespace

// ---- accessors ----------------------------------------------------------------

NetworkTools::NetworkAccessor::NetworkAccessor()
    : aug_(OpenTree({{"/augeas/load/Interfaces/lens", "Interfaces.lns"},
                     {"/augeas/load/Interfaces/incl", "/etc/network/interfaces"},
                     {"/augeas/load/Hostname/lens", "Hostname.lns"},
                     {"/augeas/load/Hostname/incl", "/etc/hostname"},
                     {"/augeas/load/Hosts/lens", "Hosts.lns"},
                     {"/augeas/load/Hosts/incl", "/etc/hosts"}}))
{
}

NetworkTools::NetworkAccessor::~NetworkAccessor()
{
    if (aug_ != nullptr) {
        ::aug_close(aug_);
    }
}

NetworkTools::NetworkAccessor* NetworkTools::NetworkAccessor::GetInstance()
{
    auto& slot = NetworkSlot();
    if (!slot) {
        // The constructor is private, so make_unique cannot call it. A failed open fills the slot
        // too, with a null handle, and is not tried again until ResetAccessors.
        slot.reset(new NetworkAccessor());
    }
    return slot.get();
}

DnsTools::DnsAccessor::DnsAccessor()
    : aug_(OpenTree({{"/augeas/load/Resolv/lens", "Resolv.lns"}, {"/augeas/load/Resolv/incl", "/etc/resolv.conf"}}))
{
}

DnsTools::DnsAccessor::~DnsAccessor()
{
    if (aug_ != nullptr) {
        ::aug_close(aug_);
    }
}

DnsTools::DnsAccessor* DnsTools::DnsAccessor::GetInstance()
{
    auto& slot = DnsSlot();
    if (!slot) {
        slot.reset(new DnsAccessor());
    }
    return slot.get();
}

void NetworkTools::ResetAccessors()
{
    // Deletes the accessors that existing NetworkTools and DnsTools objects point to, so those
    // objects must not be used afterwards; make new ones. Changes not saved are lost with the
    // trees.
    NetworkSlot().reset();
    DnsSlot().reset();
}

// ---- network ------------------------------------------------------------------

NetworkTools::NetworkTools() : accessor_(NetworkAccessor::GetInstance()) {}

bool NetworkTools::UpdateNetworkConfiguration(std::ostream& out)
{
    const std::string base = RootedPath(std::string(SystemRoot) + "/etc/init.d/S38UpdateNetworkSettings");
    std::string script;
    // The name with ".sh" wins when both exist; with neither, nothing is run and the result is
    // false.
    if (DiskDiagnostics::IsFile((base + ".sh").c_str())) {
        script = base + ".sh";
    } else if (DiskDiagnostics::IsFile(base.c_str())) {
        script = base;
    } else {
        return false;
    }
    return SystemTools::ExecuteCommand(CommandLine {script, "start"}, out, true);
}

std::string NetworkTools::FindInterface(const char* name)
{
    if (name == nullptr) {
        return {};
    }
    augeas* aug = accessor_->Handle();
    std::string found;
    // The iface nodes hold the interface name as their value. The loop runs on after a match, so
    // the last of several entries with the same name is taken.
    for (const auto& path : Match(aug, "/files/etc/network/interfaces/iface[*]")) {
        if (Get(aug, path) == name) {
            found = path;
        }
    }
    return found;
}

NetworkInterface NetworkTools::GetInterface(const char* name)
{
    NetworkInterface result;
    const std::string entry = FindInterface(name);
    if (entry.empty()) {
        return result;
    }
    augeas* aug = accessor_->Handle();
    result.name = name;
    result.address = Get(aug, entry + "/address");
    result.netmask = Get(aug, entry + "/netmask");
    result.gateway = Get(aug, entry + "/gateway");
    result.method = Get(aug, entry + "/method");
    result.family = Get(aug, entry + "/family");
    result.hostName = Get(aug, entry + "/hostname");
    return result;
}

NetworkInterface NetworkTools::CreateDefaultPcLan1Interface()
{
    NetworkInterface iface;
    iface.family = "inet";
    iface.method = "static";
    iface.address = "192.168.1.1";
    iface.netmask = "255.255.255.0";
    iface.gateway = "192.168.1.254";
    return iface;
}

bool NetworkTools::SetInterface(const char* name, NetworkInterface& iface)
{
    const std::string entry = FindInterface(name);
    if (entry.empty()) {
        return false;
    }
    augeas* aug = accessor_->Handle();
    bool ok = Set(aug, entry + "/method", iface.method) && Set(aug, entry + "/family", iface.family);
    // The entry keeps only the settings its method uses: "dhcp" removes address, netmask and
    // gateway and sets hostname, any other method does the reverse. Removal runs even after a
    // failed Set; the result is then false and the tree may be partly changed.
    if (iface.method != "dhcp") {
        if (ok) {
            ok = Set(aug, entry + "/address", iface.address) && Set(aug, entry + "/netmask", iface.netmask) &&
                 Set(aug, entry + "/gateway", iface.gateway);
        }
        ::aug_rm(aug, (entry + "/hostname").c_str());
    } else {
        for (const char* child : {"/address", "/netmask", "/gateway"}) {
            ::aug_rm(aug, (entry + child).c_str());
        }
        if (ok) {
            ok = Set(aug, entry + "/hostname", iface.hostName);
        }
    }
    return ok;
}

const char* NetworkTools::GetHostname()
{
    const char* value = nullptr;
    augeas* aug = accessor_->Handle();
    if (aug == nullptr || ::aug_get(aug, "/files/etc/hostname/hostname", &value) != 1) {
        return nullptr;
    }
    return value;
}

bool NetworkTools::SetHostname(const char* hostname)
{
    if (hostname == nullptr) {
        return false;
    }
    augeas* aug = accessor_->Handle();
    if (aug == nullptr) {
        return false;
    }
    const char* old = GetHostname();
    if (old != nullptr) {
        // GetHostname points into the tree, whose text can be freed when the node is set, so the
        // name is copied before any change.
        const std::string oldName = old;
        bool changed = false;
        bool lastOk = false;
        for (const auto& entry : Match(aug, "/files/etc/hosts/*")) {
            // Comment nodes also match the pattern but have no canonical child; Has drops them, so
            // an empty old name cannot match them.
            if (Has(aug, entry + "/canonical") && Get(aug, entry + "/canonical") == oldName) {
                changed = true;
                lastOk = Set(aug, entry + "/canonical", hostname);
            }
        }
        if (changed) {
            return lastOk && Set(aug, "/files/etc/hostname/hostname", hostname);
        }
    }
    // Reached when no hosts entry carried the old name. The label 01 differs from the plain
    // numbers 1, 2 and so on of the parsed entries, so it does not overwrite the first of them.
    // ipaddr is set first because the Hosts lens expects it before canonical.
    if (!Set(aug, "/files/etc/hosts/01/ipaddr", "127.0.1.1") || !Set(aug, "/files/etc/hosts/01/canonical", hostname)) {
        return false;
    }
    return Set(aug, "/files/etc/hostname/hostname", hostname);
}

bool NetworkTools::Save()
{
    augeas* aug = accessor_->Handle();
    return aug != nullptr && ::aug_save(aug) == 0;
}

bool NetworkTools::ValidateIpAddress(const char* text)
{
    unsigned values[4];
    return ParseIpv4(text, values);
}

bool NetworkTools::ValidateNetMask(const char* text)
{
    unsigned values[4];
    if (!ParseIpv4(text, values)) {
        return false;
    }
    const uint32_t mask = (values[0] << 24) | (values[1] << 16) | (values[2] << 8) | values[3];
    // Zero needs its own test: inverted it is all ones, adding one wraps to 0, and the check below
    // would accept it.
    if (mask == 0) {
        return false;
    }
    // A prefix: the inverted mask plus one is a power of two.
    const uint32_t inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

bool NetworkTools::ValidateHostname(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    const std::string s = text;
    if (s.size() < 2 || s.size() > 253) {
        return false;
    }
    const auto labels = SplitDots(s);
    if (labels.empty()) {
        return false;
    }
    for (const auto& l : labels) {
        // "srv1.lan" passes, as does "srv1.lan."; "a.lan" fails on its one-letter label and
        // "srv1..lan" on the empty one.
        if (l.size() < 2 || l.size() > 63 || !MatchesName(l, "-")) {
            return false;
        }
    }
    return true;
}

// ---- DNS ----------------------------------------------------------------------

DnsTools::DnsTools() : accessor_(DnsAccessor::GetInstance()) {}

DnsInterface DnsTools::GetInterface()
{
    DnsInterface dns {"0.0.0.0", "0.0.0.0", "0.0.0.0", ""};
    augeas* aug = accessor_->Handle();
    const auto servers = Match(aug, "/files/etc/resolv.conf/nameserver");
    std::string* slots[] = {&dns.primaryNameServer, &dns.secondaryNameServer, &dns.thirdNameServer};
    for (size_t i = 0; i < servers.size() && i < 3; ++i) {
        *slots[i] = Get(aug, servers[i]);
    }
    const auto domains = Match(aug, "/files/etc/resolv.conf/search/domain");
    if (!domains.empty()) {
        dns.searchDomain = Get(aug, domains.front());
    }
    return dns;
}

bool DnsTools::SetInterface(DnsInterface& dns)
{
    if (dns.primaryNameServer == "0.0.0.0") {
        emptyFile_ = true;
        return true;
    }
    augeas* aug = accessor_->Handle();
    bool ok = Set(aug, "/files/etc/resolv.conf/nameserver[1]", dns.primaryNameServer);
    if (ok && dns.secondaryNameServer != "0.0.0.0") {
        ok = Set(aug, "/files/etc/resolv.conf/nameserver[2]", dns.secondaryNameServer);
        if (ok && dns.thirdNameServer != "0.0.0.0") {
            ok = Set(aug, "/files/etc/resolv.conf/nameserver[3]", dns.thirdNameServer);
        }
    }
    if (!ok) {
        // The resolver file stays as it is.
        return false;
    }
    if (dns.searchDomain.empty()) {
        emptyFile_ = true;
        return true;
    }
    return Set(aug, "/files/etc/resolv.conf/search/domain", dns.searchDomain);
}

bool DnsTools::Save()
{
    if (!emptyFile_) {
        augeas* aug = accessor_->Handle();
        if (aug == nullptr || ::aug_save(aug) != 0) {
            return false;
        }
        // Settings written into an empty file come after an empty line:
        // the file is replaced whole without it.
        const std::string path = RootedPath(std::string(NetworkTools::SystemRoot) + "/etc/resolv.conf");
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const size_t start = text.find_first_not_of('\n');
        // start is the count of leading newlines: with two of them it is 2, and the text from
        // there on is written back. With 0 there is nothing to strip; npos means that the text is
        // empty or only newlines.
        if (start == 0 || start == std::string::npos) {
            return true;
        }
        return ReplaceFile(path, text.substr(start));
    }
    std::ofstream out(RootedPath(std::string(NetworkTools::SystemRoot) + "/etc/resolv.conf"), std::ios::trunc);
    const bool ok = out.is_open();
    out.close();
    emptyFile_ = false;
    return ok && !out.fail();
}

bool DnsTools::ValidateIpAddress(const char* text)
{
    return NetworkTools::ValidateIpAddress(text);
}

bool DnsTools::ValidateDomain(const char* text)
{
    if (text == nullptr) {
        return false;
    }
    // Unlike ValidateHostname this sets no length limits and refuses a final dot, since the last
    // character must be a letter or digit.
    return MatchesName(text, "-.");
}

} // namespace Qrv::ZoltLinuxTools
