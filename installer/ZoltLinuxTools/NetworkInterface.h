// Records of the network settings of the installed system.
#pragma once

#include <string>

namespace Qrv::ZoltLinuxTools {

struct NetworkInterface {
    std::string name;
    std::string address;
    std::string netmask;
    std::string gateway;
    std::string method; // "static" or "dhcp"
    std::string family; // "inet"
    std::string hostName;
};

struct DnsInterface {
    std::string primaryNameServer;
    std::string secondaryNameServer;
    std::string thirdNameServer;
    std::string searchDomain;
};

} // namespace Qrv::ZoltLinuxTools
