/*
 * Checks network settings: SDTI speed and number, the gigabit board's options and addresses, the
 * DNS mode, and the addresses of the video network ports. Rules on a single value return 0 or a
 * rule code, while rules that weigh several parameters return a Result naming those at fault. Most
 * decide from the store alone; the DNS rule instead asks a network-configuration client and parses
 * its text answer. Addresses are held as 32-bit numbers with the first octet in the low byte,
 * which matters wherever they are compared by subnet or by last octet.
 */
#include "Validation/NetworkConfigurationValidator.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Dependencies/ServerHardware.h"
#include "NetCfg/NetCfgApi.h"
#include "ParameterStore/ConfigControl.h"
#include "Validation/RuleSupport.h"
#include "ParameterStore/GbePrioritizationConfigurator.h"
#include "QRV/Generic/Serialization/Binary.h"

namespace Qrv::Tavrolix::Configuration::Validators {

namespace {

using namespace Support;

using RuleCode = Validation::RuleCode;
using Validation::Result;

// All 32 bits set. The address rules refuse this value with codes of their own, distinct from
// those for 0.
constexpr std::uint32_t Unset = 0xFFFFFFFFu;

// CFG_PARAM_CHASSIS_TYPE numbering (3 to 18), not the hardware models.
unsigned int ChassisType(const CConfigControl& store) { return Value(store, CFG_PARAM_CHASSIS_TYPE); }



// One field of a dotted answer read as a decimal integer the way the
// standard conversion does (blanks, a sign, digits, anything after them
// ignored); false when it holds no number or the number does not fit.
bool ReadNumber(const std::string& field, int& value)
{
    // strtol does not reset errno on success, so an old ERANGE would otherwise make a good number
    // look out of range.
    errno = 0;
    char* end = nullptr;
    long const number = std::strtol(field.c_str(), &end, 10);
    // The end pointer has not moved when no digits were found, which tells "abc" apart from a real
    // 0. "12abc" still reads as 12.
    if (end == field.c_str())
        return false;
    // The INT limits matter where long is wider than int: a number can then fit strtol and still
    // be lost in the cast.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

// Works in two stages: the switch settles the values with conditions of their own, and what breaks
// out of it is accepted except on chassis 18. On that chassis only 0 passes, plus 5 when IsKj4
// holds. Code 15283 marks values 1 and 5, 15163 the others.
RuleCode NetworkConfigurationValidator::ValidateSDTISpeed(const CConfigControl& store, unsigned int value)
{
    unsigned int const chassis = ChassisType(store);
    switch (value) {
    case 0:
        return 0;
    case 1:
        return 15283;
    case 5:
        return chassis == 18 && store.IsKj4() ? 0 : 15283;
    case 2:
        if (store.IsBrzx())
            return 15163;
        break;
    case 3:
        if (!store.IsKj4())
            return 15163;
        break;
    default:
        break;
    }
    return chassis == 18 ? 15163 : 0;
}

RuleCode NetworkConfigurationValidator::ValidateNetNumber(const CConfigControl& store, unsigned int value)
{
    unsigned int const chassis = ChassisType(store);
    // The default range is 0 to 29. Chassis 16 and 17 widen it for net type 4 only, to 0 to 34, or
    // 0 to 59 in test department mode; chassis 18 narrows it to 0 to 2. So 34 passes on chassis 16
    // with net type 4 and fails there with another net type.
    bool valid = value < 30;
    if ((chassis == 16 || chassis == 17) && store.IsEqual(CFG_PARAM_NET_TYPE, 4))
        valid = store.IsTrue(CFG_PARAM_TEST_DEPARTMENT_MODE) ? value < 60 : value <= 34;
    else if (chassis == 18)
        valid = value < 3;
    return valid ? 0 : 15316;
}

RuleCode NetworkConfigurationValidator::ValidateGigabitPrioritizationMode(const CConfigControl& store,
                                                                         unsigned int value)
{
    // Mode 1 needs the board and the third chip codec active on the first channel parameter; mode
    // 2 needs just the board. Other modes are accepted unchecked.
    if (value == 1)
        return store.IsGbeBoardDetected() && store.IsParamAvailable(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1) &&
                       store.IsEqual(CFG_PARAM_THIRD_CHIP_CODEC_ACTIVE_1, 1)
                   ? 0
                   : 15211;
    if (value == 2)
        return store.IsGbeBoardDetected() ? 0 : 15211;
    return 0;
}

RuleCode NetworkConfigurationValidator::ValidateGigabitPhysicalInterface(const CConfigControl& store,
                                                                        unsigned int value)
{
    switch (value) {
    case 0:
    case 1:
        return 15230;
    case 2:
        return store.IsZgn1GbeCapable() ? 0 : 15230;
    case 3: {
        unsigned int const chassis = ChassisType(store);
        // Capability alone is not enough for interface 3: chassis 5, 10 and 11 are excluded even
        // if the capability is reported.
        return store.IsZgn10GbeCapable() && chassis != 5 && chassis != 10 && chassis != 11 ? 0 : 15230;
    }
    default:
        return 0;
    }
}

RuleCode NetworkConfigurationValidator::ValidateGigabitLinkAggregation(const CConfigControl& store,
                                                                      unsigned int value)
{
    if (value == 0)
        return 0;
    // Aggregation depends on the interface already in the store, so changing the interface can
    // invalidate a value accepted earlier.
    unsigned int const physical = Value(store, CFG_PARAM_GIGABIT_PHICAL_INTERFACE);
    return physical == 2 || physical == 3 ? 0 : 15249;
}

std::array<std::uint8_t, 4> NetworkConfigurationValidator::ParseDnsAnswer(const char* answer, std::size_t size)
{
    std::array<std::uint8_t, 4> octets{};
    if (answer == nullptr)
        return octets;
    // The length is bounded by both the caller's size and the buffer constant, so the answer need
    // not end in a zero byte.
    std::size_t const length = ::strnlen(answer, std::min(size, DnsAnswerSize));
    std::string const text(answer, length);
    std::size_t filled = 0;
    std::size_t start = 0;
    // The start may equal the text length after a trailing dot; substr then gives an empty field,
    // whereas a start beyond the end would throw.
    while (filled < octets.size() && start <= text.size()) {
        std::size_t const dot = text.find('.', start);
        std::size_t const stop = dot == std::string::npos ? text.size() : dot;
        std::string const field = text.substr(start, stop - start);
        // Empty fields are skipped without using up an octet, so "10..5" gives 10, 5, 0, 0.
        if (!field.empty()) {
            int number = 0;
            // An unreadable field ends the parse but keeps the octets already filled.
            if (!ReadNumber(field, number))
                break;
            // Just the low eight bits are kept: 300 becomes 44.
            octets[filled++] = static_cast<std::uint8_t>(number & 0xFF);
        }
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return octets;
}

RuleCode NetworkConfigurationValidator::ValidateDnsModeConfiguration(const CConfigControl&, unsigned int value)
{
    if (value == 0)
        return 0;
    // Starts out zeroed, so if the call writes nothing the buffer parses to four zero octets and
    // the mode is refused.
    char answer[DnsAnswerSize] = {};
    {
        // The inner scope destroys the client before the answer is parsed.
        NetCfg::NetCfgApi client("[ConfigurationForm]");
        client.Dns_GetPrimary(answer, sizeof answer);
    }
    auto const octets = ParseDnsAnswer(answer, sizeof answer);
    // A single octet other than 0 is taken as proof that a primary server is set; four zeros mean
    // there is none.
    for (std::uint8_t octet : octets)
        if (octet != 0)
            return 0;
    return 12575;
}

bool NetworkConfigurationValidator::ValidateGigabitPrioritizationParameters(const CConfigControl& store)
{
    // With mode 0 or interface 4 there is nothing to compute, so the parameters count as valid.
    if (store.IsEqual(CFG_PARAM_GIGABIT_PRIORITIZATION_MODE, 0) || store.IsEqual(CFG_PARAM_GIGABIT_PHICAL_INTERFACE, 4))
        return true;
    GbePrioritizationConfigurator const configurator;
    return configurator.ComputeGigabitPrioritizationParameters(&store);
}

Result NetworkConfigurationValidator::ValidateGigabitPrioritization(const CConfigControl& store)
{
    if (ValidateGigabitPrioritizationParameters(store))
        return Result();
    ParameterIdentifiers named;
    for (CONFIGPARAM id : {CFG_PARAM_NB_CONNECTIONS_HIRES, CFG_PARAM_NB_CONNECTIONS_LOWRES,
                           CFG_PARAM_NB_CONNECTIONS_UNRESERVED}) {
        auto data = std::make_unique<PARAM_DATA>();
        data->descriptor.id = id;
        store.GetParamData(*data);
        // Equal limits leave the user no room to change the value, so only connection counts with
        // a real range are named as something to adjust.
        if (data->descriptor.minimum != data->descriptor.maximum)
            named.Add(id);
    }
    return Result(15184, named);
}

// Returns at the first failure, so the order sets which problem is reported: zero values, then
// all-ones values, then clashes between addresses, and last the subnet test. The later steps lean
// on the earlier ones. Gateways may be 0, as only addresses and masks are tested for it.
Result NetworkConfigurationValidator::ValidateGigabitIPConfiguration(const CConfigControl& store)
{
    if (!store.IsGbeBoardDetected())
        return Result();
    unsigned int address1 = 0, mask1 = 0, gateway1 = 0, address2 = 0, mask2 = 0, gateway2 = 0;
    store.GetParamValue(CFG_PARAM_EDIT_GBE1_IP_ADDRESS, address1);
    store.GetParamValue(CFG_PARAM_EDIT_GBE1_MASK_ADDRESS, mask1);
    store.GetParamValue(CFG_PARAM_EDIT_GBE1_GATEWAY_ADDRESS, gateway1);
    store.GetParamValue(CFG_PARAM_EDIT_GBE2_IP_ADDRESS, address2);
    store.GetParamValue(CFG_PARAM_EDIT_GBE2_MASK_ADDRESS, mask2);
    store.GetParamValue(CFG_PARAM_EDIT_GBE2_GATEWAY_ADDRESS, gateway2);
    if (address1 == 0)
        return Fail(15113, {CFG_PARAM_EDIT_GBE1_IP_ADDRESS});
    if (mask1 == 0)
        return Fail(15114, {CFG_PARAM_EDIT_GBE1_MASK_ADDRESS});
    if (address2 == 0)
        return Fail(15116, {CFG_PARAM_EDIT_GBE2_IP_ADDRESS});
    if (mask2 == 0)
        return Fail(15117, {CFG_PARAM_EDIT_GBE2_MASK_ADDRESS});
    if (address1 == Unset)
        return Fail(15121, {CFG_PARAM_EDIT_GBE1_IP_ADDRESS});
    if (mask1 == Unset)
        return Fail(15122, {CFG_PARAM_EDIT_GBE1_MASK_ADDRESS});
    if (gateway1 == Unset)
        return Fail(15123, {CFG_PARAM_EDIT_GBE1_GATEWAY_ADDRESS});
    if (address2 == Unset)
        return Fail(15124, {CFG_PARAM_EDIT_GBE2_IP_ADDRESS});
    if (mask2 == Unset)
        return Fail(15125, {CFG_PARAM_EDIT_GBE2_MASK_ADDRESS});
    if (gateway2 == Unset)
        return Fail(15126, {CFG_PARAM_EDIT_GBE2_GATEWAY_ADDRESS});
    if (address1 == address2)
        return Fail(15130, {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, CFG_PARAM_EDIT_GBE2_IP_ADDRESS});
    // The address is known not to be 0 by now, so a gateway left at 0 cannot match it.
    if (address1 == gateway1)
        return Fail(15187, {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, CFG_PARAM_EDIT_GBE1_GATEWAY_ADDRESS});
    if (address2 == gateway2)
        return Fail(15188, {CFG_PARAM_EDIT_GBE2_IP_ADDRESS, CFG_PARAM_EDIT_GBE2_GATEWAY_ADDRESS});
    // Swapping brings the first octet to the top, so that dividing by a power of two strips the
    // host part.
    std::uint32_t const host1 = Swap32(address1);
    std::uint32_t const host2 = Swap32(address2);
    // The smaller mask covers the larger subnet, and testing with it catches one port's subnet
    // lying inside the other's.
    std::uint32_t const wider = std::min(Swap32(mask1), Swap32(mask2));
    // For the mask 0xFFFFFF00 this gives 0x100. Hosts 0x0A000105 and 0x0A000120 both divide to
    // 0x0A0001, so they share a subnet and are refused with 15131.
    std::uint32_t const block = wider & (~wider + 1u);  // lowest set bit; masks are not 0 here
    if (host1 / block == host2 / block)
        return Fail(15131, {CFG_PARAM_EDIT_GBE1_IP_ADDRESS, CFG_PARAM_EDIT_GBE2_IP_ADDRESS});
    return Result();
}

// --- video network interfaces ---

bool VideoNetworkInterfaceIPAddressesValidator::IsDHCPMode(const CConfigControl* store)
{
    // The mode counts only while its parameter is available; a leftover 1 in an unavailable
    // parameter is ignored.
    return store->IsParamAvailable(CFG_PARAM_NETWORK_PORT_DHCP_MODE) &&
           store->IsEqual(CFG_PARAM_NETWORK_PORT_DHCP_MODE, 1);
}

bool VideoNetworkInterfaceIPAddressesValidator::IsQSFPMode(const CConfigControl* store)
{
    return store->IsEqual(CFG_PARAM_NETWORK_PORT_NATING_ENABLED, 1);
}

// First picks the parameters in use from the DHCP and QSFP modes, then tests each address. The
// QSFP mode has two addresses, the other sixteen. Only the first odd one is named, so several may
// have to be corrected one after another.
Result VideoNetworkInterfaceIPAddressesValidator::ValidateInterfaceIPAdresses(const CConfigControl& store)
{
    if (store.Hardware().UseSingleIpAddress())
        return Result();
    bool const dhcp = IsDHCPMode(&store);
    std::vector<CONFIGPARAM> addresses;
    if (IsQSFPMode(&store)) {
        CONFIGPARAM const first =
            dhcp ? CFG_PARAM_NETWORK_DHCP_QSFP_MODULE1_PORT1_IPADDRESS : CFG_PARAM_NETWORK_QSFP_MODULE1_PORT1_IPADDRESS;
        // Address parameters of neighbouring ports lie three identifiers apart, here and in the
        // loops below.
        addresses = {first, At(first, 3)};
    } else {
        CONFIGPARAM const low =
            dhcp ? CFG_PARAM_NETWORK_PORT_DHCP_MODULE1_PORT1_IPADDRESS : CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS;
        CONFIGPARAM const high =
            dhcp ? CFG_PARAM_NETWORK_PORT_DHCP_MODULE5_PORT1_IPADDRESS : CFG_PARAM_VIDEO_NETWORK_PORT_MODULE5_PORT1_IPADDRESS;
        // Covers offsets 0, 3 and so on up to 21 from the first port of module 1; the next loop
        // does the same from module 5. Inserting a parameter into either series would shift what
        // is read.
        for (unsigned int k = 0; k < 8; ++k)
            addresses.push_back(At(low, 3 * k));
        for (unsigned int k = 0; k < 8; ++k)
            addresses.push_back(At(high, 3 * k));
    }
    for (CONFIGPARAM id : addresses) {
        unsigned int address = 0;
        store.GetParamValue(id, address);
        // For 0x0500000A the shift leaves 5, whose lowest bit is 1, so the address is refused. An
        // address of 0 counts as even and passes.
        if (((address >> 24) & 1u) != 0)  // the last octet is the high byte
            return Result(15293, ParameterIdentifiers(id));
    }
    return Result();
}

} // namespace Qrv::Tavrolix::Configuration::Validators
