// Loading, saving and applying whole configurations.

#include <cstring>
#include <map>

#include <syslog.h>
#include <algorithm>

#include "Core/System/Os/RootedPath.h"
#include "Dependencies/Version.h"
#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/ConfigUpgrader.h"
#include "ParameterStore/IPConfigurationBridgeSlot.h"

namespace Bridge = Qrv::Tavrolix::Configuration::IPConfigurationBridgeSlot;
using Qrv::Tavrolix::Configuration::Data::MatchesCategory;

namespace {

// Moves whole configurations between files, the live store and their defaults. Loading reads a
// file into a store without external data, upgrades it, exports it and passes it on to the IP
// configuration of its line; saving stamps the version first. SetConfig brings a candidate into
// this store in two stages: it selects and checks every parameter, then copies them in apply
// order, so a refusal comes before the first copy. ResetConfig uses the same ordering to restore
// defaults.
constexpr CONFIGRETURNCODE LoadRefusedOnLiveConfiguration = 12573;
constexpr CONFIGRETURNCODE DolbyChangeNotAllowed = 12547;
constexpr CONFIGRETURNCODE ProtectedParameterNotAllowed = 12548;
constexpr CONFIGRETURNCODE GbeSecondAddressSwitched = 15172;
constexpr CONFIGRETURNCODE GbeFirstAddressSwitched = 15171;
constexpr std::uint64_t VersionCategoryOnly = 0x2000;
// The low 40 bits. A mask made only of categories from bit 40 upwards skips validation and the
// address check in SetConfig.
constexpr std::uint64_t ValidatedCategories = (std::uint64_t{1} << 40) - 1;

// A load or save reaches the IP configuration of its line only when it
// succeeded: a refused or failed load, or a save that wrote nothing, must
// never push another line's values into this line.
void UpdateLineOf(const CConfigControl& store, const char* path)
{
    int line = 0;
    // LineOfPath decides whether the path belongs to a line and fills in its number; other paths
    // fall through to the warning test.
    if (Bridge::LineOfPath(path, line)) {
        Bridge::UpdateIPConfiguration(store, line);
        return;
    }
    // 24 is the length of the literal, so this is a prefix match. Files elsewhere are ordinary and
    // pass silently; only a file that looks like a line file is reported.
    if (path != nullptr && std::strncmp(path, "/mnt/APPS/data/setup/cfg", 24) == 0)
        syslog(LOG_WARNING, "Configuration line file without a usable line number: %s", path);
}

} // namespace

CONFIGRETURNCODE CConfigControl::Load(const char* path, LoadFilter filter)
{
    if (HasExternalData())
        return LoadRefusedOnLiveConfiguration;
    CONFIGPARAM last = CFG_PARAM_NONE;
    // Callers name the line files by their installed paths; the file root
    // places them.
    CONFIGRETURNCODE const code =
        CConfigModel::Load(path == nullptr ? nullptr : Jvx::Os::RootedPath(path).c_str(), last, filter);
    // Codes up to CFG_RC_PROTECTED_CHANGED count as success. Anything above leaves before the
    // upgrade, the exports and the line update.
    if (code > CFG_RC_PROTECTED_CHANGED)
        return code;
    // Upgrades before exporting, so that both exports and the line's IP configuration are made
    // from upgraded values.
    Qrv::Tavrolix::Configuration::ConfigUpgrader(*this, last).Upgrade(filter.mask);
    if (filter.mask != VersionCategoryOnly) {
        ExportToSim();
        ExportToSom();
    }
    // Takes the path as the caller gave it, not the rooted one, because the line is recognised by
    // its installed path.
    UpdateLineOf(*this, path);
    return code;
}

CONFIGRETURNCODE CConfigControl::Load(const char* path, unsigned long long mask)
{
    return Load(path, LoadFilter{mask, 0xFF00u});
}

CONFIGRETURNCODE CConfigControl::LoadWorkflowConfiguration(const char* path, unsigned long long mask)
{
    return Load(path, LoadFilter{mask, 0x0000u});
}

CONFIGRETURNCODE CConfigControl::LoadAllParameters(const char* path)
{
    return Load(path, LoadFilter{CFG_CATEGORY_FULL_MASK, 0xFFFFu});
}

CONFIGRETURNCODE CConfigControl::Save(const char* path, bool overwrite)
{
    // Has to precede the write so that the file carries the current version. The store keeps the
    // new version even if the save then fails.
    SetVersionParameter();
    CONFIGRETURNCODE const code =
        CConfigModel::Save(path == nullptr ? nullptr : Jvx::Os::RootedPath(path).c_str(), overwrite);
    if (code == CFG_RC_OK && IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 7))
        UpdateLineOf(*this, path);
    return code;
}

void CConfigControl::SetVersionParameter()
{
    CConfigModel::Set(CFG_PARAM_VERSION, Qrv::Tavrolix::Configuration::ConfigurationVersion().c_str());
}

CConfigControl::Result CConfigControl::SetConfig(CConfigControl& candidate, unsigned long long mask,
                                                 SECURITY_LEVEL level, bool force,
                                                 const ParameterIdentifiers* restriction)
{
    // Raises the applying flag for the whole call and lowers it on every way out, including the
    // early returns.
    struct ApplyingScope
    {
        bool& flag;
        explicit ApplyingScope(bool& f) : flag(f) { flag = true; }
        ~ApplyingScope() { flag = false; }
    } const scope(applying);

    Result result;
    bool const candidateLive = candidate.HasExternalData();
    // A candidate with external data is not exported here, and further down its parameters are
    // kept without being compared.
    if (!candidateLive)
        result = SetSimSom(candidate);
    SetVideoBitRate(GetIntegerParameterValue(CFG_PARAM_REQUESTED_VIDEO_BITRATE_1));

    auto const callerLevel = static_cast<std::int32_t>(level);
    std::int32_t highest = 0;
    if (result.GetCode() < CFG_RC_FIRST_ERROR) {
        // Runs before the Dolby states are compared, so that the comparison sees the candidate
        // with its J3 and J4 settings made.
        candidate.SetJ3J4();
        unsigned pairs = 0, converters = 0, candidatePairs = 0;
        bool const rec = GetDolbyRecStatus(pairs, converters);
        // Overwrites converters from the call before, so that value takes no part in the
        // comparison; the record flag, the pairs and the play bits do.
        bool const candidateRec = candidate.GetDolbyRecStatus(candidatePairs, converters);
        unsigned play[3] = {}, candidatePlay[3] = {};
        GetDolbyPlayStatus(play, sizeof play);
        candidate.GetDolbyPlayStatus(candidatePlay, sizeof candidatePlay);
        if (rec != candidateRec || pairs != candidatePairs || std::memcmp(play, candidatePlay, sizeof play) != 0) {
            highest = 1;
            // The level matters only when this store is live. Otherwise the change is allowed and
            // merely noted in highest.
            if (callerLevel <= 0 && HasExternalData())
                result = Result(DolbyChangeNotAllowed, ParameterIdentifiers());
        }
    }

    // Sorted by applyOrder. Parameters with equal order keep their order from the descriptor
    // table, since a multimap appends equal keys.
    std::multimap<std::uint32_t, const PARAMDESCRIPTOR*> kept;
    bool userResetRequired = false;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = definitions->descriptors[r];
        std::uint64_t const categories = row.categoryMaskLow | std::uint64_t{row.categoryMaskHigh} << 32;
        if ((categories & mask) == 0)
            continue;
        if (restriction != nullptr && !restriction->Contains(row.id))
            continue;
        if (!candidateLive && Equals(candidate, row))
            continue;
        kept.emplace(row.applyOrder, &row);
        auto const rowLevel = static_cast<std::int32_t>(row.securityLevel);
        highest = std::max(highest, rowLevel);
        // The walk does not stop at a refusal, so with several protected parameters the last one
        // in table order determines the code.
        if (rowLevel > callerLevel && HasExternalData())
            result = Result(rowLevel == 1 ? ProtectedParameterNotAllowed : DolbyChangeNotAllowed,
                            ParameterIdentifiers());
        else if (!userResetRequired)
            userResetRequired = IsUserConfigResetRequiredWhenParameterIsChanged(row.id);
    }
    // Also catches a failed export from the start of the method. No parameter has been copied up
    // to here.
    if (result.GetCode() >= CFG_RC_FIRST_ERROR)
        return result;
    // With force, an empty selection still goes through validation and ends in the user reset.
    if (!force && kept.empty())
        return result;
    if ((mask & ValidatedCategories) != 0) {
        result = candidate.Validate();
        if (result.GetCode() >= CFG_RC_FIRST_ERROR)
            return result;
        // Compares the candidate with the addresses this store still holds, so it must come before
        // the copy loop.
        result = CheckGbeIPAddressesAreNotSwitched(&candidate);
        if (result.GetCode() >= CFG_RC_FIRST_ERROR)
            return result;
    }

    for (const auto& [order, row] : kept) {
        (void)order;
        switch (row->type) {
        case CFG_TYPE_INTEGER: {
            unsigned value = 0;
            // The qualified calls go straight to the base class for both reading and writing.
            candidate.CConfigModel::Get(row->id, value);
            CConfigModel::Set(row->id, value);
            break;
        }
        case CFG_TYPE_STRING: {
            char text[CFG_STRING_SLOT_SIZE] = {};
            candidate.CConfigModel::Get(row->id, text, sizeof text);
            CConfigModel::Set(row->id, static_cast<const char*>(text));
            break;
        }
        case CFG_TYPE_RAW: {
            std::uint8_t raw[CFG_RAW_BUFFER_SIZE] = {};
            // Limits the copy to the local buffer when the descriptor allows a larger value.
            int const size = static_cast<int>(std::min<std::uint32_t>(row->maximum, sizeof raw));
            candidate.CConfigModel::Get(row->id, static_cast<void*>(raw), size);
            CConfigModel::Set(row->id, static_cast<const void*>(raw), size);
            break;
        }
        default:
            break;
        }
        switch (row->id) {
        case CFG_PARAM_NB_CONNECTIONS_HIRES:
        case CFG_PARAM_NB_CONNECTIONS_LONGGOP:
        case CFG_PARAM_NB_CONNECTIONS_LOWRES:
        case CFG_PARAM_NB_CONNECTIONS_UNRESERVED:
        case CFG_PARAM_GIGABIT_PRIORITIZATION_MODE:
            // Recomputes from what has been copied so far, which makes applyOrder matter: a
            // high-resolution count that arrives while the stored mode is not 2 is set back to 0
            // by this call.
            ComputeGigabitPrioritizationParameters(false);
            break;
        default:
            break;
        }
    }
    // Only a highest level of exactly 1 reports a protected change; 0 and levels above 1 report
    // plain success.
    result = Result(highest == 1 ? CFG_RC_PROTECTED_CHANGED : CFG_RC_OK, ParameterIdentifiers());
    if (userResetRequired || force)
        ResetUserConfiguration(candidate);
    return result;
}

CConfigControl::Result CConfigControl::SetSimSom(CConfigControl& candidate)
{
    // The second export runs only if the first returned exactly 0; even a code below
    // CFG_RC_FIRST_ERROR ends it here.
    Result const sim = candidate.ExportToSim();
    if (sim.GetCode() != 0)
        return sim;
    return candidate.ExportToSom();
}

CONFIGRETURNCODE CConfigControl::ResetConfig(unsigned long long mask, bool resetOnRequest)
{
    struct ResettingScope
    {
        bool& flag;
        explicit ResettingScope(bool& f) : flag(f) { flag = true; }
        ~ResettingScope() { flag = false; }
    } const scope(resetting);

    std::multimap<std::uint32_t, CONFIGPARAM> selected;
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
        const PARAMDESCRIPTOR& row = definitions->descriptors[r];
        if (!MatchesCategory(mask, row))
            continue;
        // Parameters marked this way survive an ordinary reset and need the caller's explicit
        // request.
        if ((row.categoryMaskHigh & CFG_CATEGORY_HIGH_RESET_ON_REQUEST) != 0 && !resetOnRequest)
            continue;
        // Collected first and reset afterwards, because the table is not walked in apply order.
        selected.emplace(row.applyOrder, row.id);
    }
    // The first failure is reported; the walk goes on so that every other
    // parameter still takes its default.
    CONFIGRETURNCODE first = CFG_RC_OK;
    for (const auto& [order, id] : selected) {
        (void)order;
        CONFIGRETURNCODE const code = ResetParam(id);
        if (first == CFG_RC_OK && code >= CFG_RC_FIRST_ERROR)
            first = code;
    }
    return first;
}

CConfigControl::Result CConfigControl::CheckGbeIPAddressesAreNotSwitched(const CConfigControl* candidate) const
{
    unsigned const address1 = GetIntegerParameterValue(CFG_PARAM_EDIT_GBE1_IP_ADDRESS);
    unsigned const mask1 = GetIntegerParameterValue(CFG_PARAM_EDIT_GBE1_MASK_ADDRESS);
    unsigned const address2 = GetIntegerParameterValue(CFG_PARAM_EDIT_GBE2_IP_ADDRESS);
    unsigned const mask2 = GetIntegerParameterValue(CFG_PARAM_EDIT_GBE2_MASK_ADDRESS);
    // A takeover in one direction is enough, no full exchange is needed, but address and mask must
    // both match. The identifier returned names the port that currently owns the pair.
    if (candidate->GetIntegerParameterValue(CFG_PARAM_EDIT_GBE1_IP_ADDRESS) == address2 &&
        candidate->GetIntegerParameterValue(CFG_PARAM_EDIT_GBE1_MASK_ADDRESS) == mask2)
        return Result(GbeSecondAddressSwitched, ParameterIdentifiers(CFG_PARAM_EDIT_GBE2_IP_ADDRESS));
    if (candidate->GetIntegerParameterValue(CFG_PARAM_EDIT_GBE2_IP_ADDRESS) == address1 &&
        candidate->GetIntegerParameterValue(CFG_PARAM_EDIT_GBE2_MASK_ADDRESS) == mask1)
        return Result(GbeFirstAddressSwitched, ParameterIdentifiers(CFG_PARAM_EDIT_GBE1_IP_ADDRESS));
    return Result();
}
