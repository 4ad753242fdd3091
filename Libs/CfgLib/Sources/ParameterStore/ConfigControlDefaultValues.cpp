// Default values computed from the configuration and the installation.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include <Wyx/WyxFile.h>

#include "Core/System/Os/RootedPath.h"

#include "ParameterStore/ConfigControl.h"

// Computes default values and the next or previous value when an operator steps through push
// targets, dabrims, GPI devices and controller ports. The default values, keyword names, push
// targets and dabrims are static and so shared by all CConfigControl objects, which means a refill
// changes the answers of each of them. The stepping methods search these lists and the stored
// parameters, and hand the result back through reference arguments without storing it. The lists
// have to be filled first, since an empty one offers nothing to step to.
std::uint32_t CConfigControl::mpDefaultParamValues_U32[7] = {};
char CConfigControl::mpKeywordFileList_c[KeywordFileSlots][KeywordNameSize] = {};
// Stays at 0xFFFFFFFF until InitKeywordFileList has run, which tells an unread list from a short
// one.
std::uint32_t CConfigControl::mNbKeywordFile_U32 = 0xFFFFFFFFu;
PUSH_TARGET_DESCR CConfigControl::mpPushList_X[PushListSize] = {};
DABRIM_DESCR CConfigControl::mpDabrimList_X[DabrimListSize] = {};
// The same marker is used here; GetDefaulDabrimValue treats it as an empty list.
std::uint32_t CConfigControl::mNbDabrim_U32 = 0xFFFFFFFFu;

void CConfigControl::SetDefaultParameterValues()
{
    unsigned const chassis = GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE);
    auto const oneOf = [chassis](std::initializer_list<unsigned> values) {
        for (unsigned v : values)
            if (v == chassis)
                return true;
        return false;
    };
    bool const compact = oneOf({5, 10});
    std::uint32_t* values = mpDefaultParamValues_U32;
    // The last three defaults depend on this one, so it must be set first. Chassis 10 is in this
    // list and also compact, which gives 4, 2, 3, 14, 2, 0, 0; chassis 5 is only compact and gives
    // 0, 2, 3, 14, 1, 1, 1.
    values[0] = oneOf({3, 9, 10, 11, 12, 13, 15, 17}) ? 4 : 0;
    values[1] = chassis >= 14 && chassis <= 18 ? 4 : 2;
    values[2] = compact ? 3 : 2;
    values[3] = compact ? 14 : 7;
    bool const trundel = values[0] == 4;
    values[4] = trundel ? (compact ? 2 : 7) : 1;
    values[5] = trundel ? 0 : 1;
    values[6] = trundel ? 0 : 1;
}

void CConfigControl::InitKeywordFileList()
{
    // Clearing the whole table lets a second run with fewer files leave no old names behind; slots
    // past the count read as empty strings.
    std::memset(mpKeywordFileList_c, 0, sizeof mpKeywordFileList_c);
    std::snprintf(mpKeywordFileList_c[0], KeywordNameSize, "%s", "--------");
    std::snprintf(mpKeywordFileList_c[1], KeywordNameSize, "%s", "dft_net");
    // The two fixed entries above take slots 0 and 1 and are included in the final count, so names
    // from the directory start at slot 2.
    std::uint32_t count = 2;
    std::string const directory = Jvx::Os::RootedPath(KeywordDirectory);
    WYXFINDFILE find;
    for (int found = Wyx_FindFileFirst(directory.c_str(), "*.kwd", false, &find); found == 0;
         found = Wyx_FindFileNext(&find)) {
        if ((find.Attribute_U8 & WYX_FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        // The length is bounded by the field size, so a name that fills the field without a
        // terminator is not read past its end.
        std::size_t const length = ::strnlen(find.Name_c, sizeof find.Name_c);
        if (length < 4)
            continue;
        // Drops the four characters of the extension, so news.kwd becomes news. The length test
        // above keeps this subtraction from wrapping.
        std::string const name(find.Name_c, length - 4);
        // The fixed entry in slot 1 already stands for this file, and a second one would show it
        // twice. Only these two spellings are caught.
        if (name == "dft_net" || name == "DFT_NET")
            continue;
        if (count >= KeywordFileSlots)
            break; // names beyond the list are ignored
        // A name too long for its slot is cut to fit and still ends with a terminator.
        std::snprintf(mpKeywordFileList_c[count], KeywordNameSize, "%s", name.c_str());
        ++count;
    }
    Wyx_FindFileClose(&find);
    mNbKeywordFile_U32 = count;
}

namespace {

// The records are raw bytes: the serial sits at offset 4 and, for push targets, the flags at
// offset 8, both little-endian, whatever the byte order of the host.
std::uint32_t PushSerial(const PUSH_TARGET_DESCR& entry) { return Qrv::Tavrolix::Configuration::Data::LoadLe32(entry.bytes + 4); }
std::uint32_t PushFlags(const PUSH_TARGET_DESCR& entry) { return Qrv::Tavrolix::Configuration::Data::LoadLe32(entry.bytes + 8); }
std::uint32_t DabrimSerial(const DABRIM_DESCR& entry) { return Qrv::Tavrolix::Configuration::Data::LoadLe32(entry.bytes + 4); }

constexpr CONFIGRETURNCODE PushTargetRefused = 15141;
constexpr CONFIGRETURNCODE PushTargetDuplicate = 15142;
constexpr CONFIGRETURNCODE PushTargetNever = 15143;

// The lowest int counts as a step up although it is negative. All other negative steps, and 0,
// count as down.
bool StepsUp(int step) { return step > 0 || step == static_cast<int>(0x80000000u); }

// The parameter's companion whose serial must differ, and whether the test
// applies in this configuration.
CONFIGPARAM PushCompanion(CONFIGPARAM id, bool dual)
{
    // With dual PYV off, the two push serials are compared with each other; with it on, the two
    // targets of one operator are. CFG_PARAM_NONE means there is nothing to compare.
    switch (id) {
    case CFG_PARAM_PUSH_SERIAL_1: return dual ? CFG_PARAM_NONE : CFG_PARAM_PUSH_SERIAL_2;
    case CFG_PARAM_PUSH_SERIAL_2: return dual ? CFG_PARAM_NONE : CFG_PARAM_PUSH_SERIAL_1;
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_1: return dual ? CFG_PARAM_OPERATOR1_PUSH_TARGET_2 : CFG_PARAM_NONE;
    case CFG_PARAM_OPERATOR1_PUSH_TARGET_2: return dual ? CFG_PARAM_OPERATOR1_PUSH_TARGET_1 : CFG_PARAM_NONE;
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_1: return dual ? CFG_PARAM_OPERATOR2_PUSH_TARGET_2 : CFG_PARAM_NONE;
    case CFG_PARAM_OPERATOR2_PUSH_TARGET_2: return dual ? CFG_PARAM_OPERATOR2_PUSH_TARGET_1 : CFG_PARAM_NONE;
    default: return CFG_PARAM_NONE;
    }
}

} // namespace

// Refuses only what the list speaks against: 0, 0xFFFFFFFF and serials not in the list all pass as
// OK.
CONFIGRETURNCODE CConfigControl::CheckPushTargetValue(CONFIGPARAM id, unsigned int serial) const
{
    if (serial == 0xFFFFFFFFu || serial == 0)
        return CFG_RC_OK;
    // Every reader of the push list stops at a 0 serial or at its end.
    const PUSH_TARGET_DESCR* entry = nullptr;
    for (unsigned i = 0; i < PushListSize && PushSerial(mpPushList_X[i]) != 0; ++i)
        if (PushSerial(mpPushList_X[i]) == serial) {
            entry = &mpPushList_X[i];
            break;
        }
    if (entry == nullptr)
        return CFG_RC_OK;
    CONFIGRETURNCODE code = CFG_RC_OK;
    std::uint32_t const flags = PushFlags(*entry);
    unsigned const target = GetIntegerParameterValue(CFG_PARAM_PUSH_TARGET);
    // Flag 4 rules the entry out for every target setting. Otherwise setting 0 needs flag 1 and
    // setting 1 needs flag 2, so an entry with flags 1 is refused when the setting is 1. Other
    // settings are not tested against these two flags.
    if ((flags & 0x4u) != 0)
        code = PushTargetNever;
    else if ((target == 0 && (flags & 0x1u) == 0) || (target == 1 && (flags & 0x2u) == 0))
        code = PushTargetRefused;
    CONFIGPARAM const companion = PushCompanion(id, IsEqual(CFG_PARAM_DUAL_PYV_ENABLED, 1));
    // Tested last, so a duplicate replaces a refusal found above.
    if (companion != CFG_PARAM_NONE && GetIntegerParameterValue(companion) == serial)
        code = PushTargetDuplicate;
    return code;
}

void CConfigControl::GetPushTargetValue(CONFIGPARAM id, unsigned int& value, int step) const
{
    // A step of 0 leaves the caller's value as it was.
    if (step == 0)
        return;
    unsigned const stored = GetIntegerParameterValue(id);
    // Valid targets in list order, up to the first 0 serial or the end of
    // the list, whichever comes first.
    unsigned valid[PushListSize];
    unsigned count = 0;
    int storedAt = -1;
    for (unsigned i = 0; i < PushListSize; ++i) {
        std::uint32_t const serial = PushSerial(mpPushList_X[i]);
        if (serial == 0)
            break;
        // Noted before the validity test, so a stored serial that is no longer valid still has a
        // place: the number of valid targets ahead of it.
        if (serial == stored && storedAt < 0)
            storedAt = static_cast<int>(count);
        if (CheckPushTargetValue(id, serial) == CFG_RC_OK)
            valid[count++] = serial;
    }
    unsigned next = 0xFFFFFFFFu, previous = 0xFFFFFFFFu;
    if (storedAt < 0) {
        // Not in the list: every valid target precedes it.
        if (count > 0)
            previous = valid[count - 1];
    } else {
        unsigned const at = static_cast<unsigned>(storedAt);
        bool const storedValid = at < count && valid[at] == stored;
        // If the stored serial is not valid, valid[at] is already the entry after it. With 10, 20,
        // 30 listed and 20 stored but invalid, valid holds 10 and 30 and storedAt is 1, so next is
        // 30 and previous is 10.
        unsigned const after = storedValid ? at + 1 : at;
        if (after < count)
            next = valid[after];
        // Stepping down from the first entry wraps to the last valid one. Stepping up past the
        // last does not wrap; next stays 0xFFFFFFFF.
        if (at > 0)
            previous = valid[at - 1];
        else if (count > 0)
            previous = valid[count - 1];
    }
    if (value == next && value == previous)
        return;
    // A stored serial missing from the list has no next, so both directions lead to the last valid
    // target.
    value = StepsUp(step) && storedAt >= 0 ? next : previous;
}

bool CConfigControl::GetDabrimInfo(unsigned int serial, DABRIM_DESCR& description) const
{
    // Cleared first, so a caller that gets false holds a zeroed description rather than old data.
    std::memset(&description, 0, sizeof description);
    for (unsigned i = 0; i < DabrimListSize; ++i)
        if (DabrimSerial(mpDabrimList_X[i]) == serial) {
            description = mpDabrimList_X[i];
            return true;
        }
    return false;
}

bool CConfigControl::GetDabrimPos(unsigned int serial, unsigned int& position) const
{
    // Position 0 is also a real position, so only the return value tells a miss from a match on
    // the first entry.
    position = 0;
    for (unsigned i = 0; i < DabrimListSize; ++i)
        if (DabrimSerial(mpDabrimList_X[i]) == serial) {
            position = i;
            return true;
        }
    return false;
}

bool CConfigControl::GetDabrimSerialByPos(unsigned int& serial, unsigned int position) const
{
    serial = 0xFFFFFFFFu;
    // The limit is the size of the array, not the number of loaded dabrims, so a slot past the
    // loaded ones still returns true with whatever serial it holds.
    if (position >= DabrimListSize)
        return false;
    serial = DabrimSerial(mpDabrimList_X[position]);
    return true;
}

void CConfigControl::GetDefaulDabrimValue(CONFIGPARAM id, unsigned int& value, int step) const
{
    if (step == 0)
        return;
    unsigned position = 0;
    // The return value is left unused on purpose of the logic below: an unknown serial starts from
    // position 0, so a step up leads to entry 1 if there is one, and a step down to the last
    // entry.
    GetDabrimPos(GetIntegerParameterValue(id), position);
    std::uint32_t const count = mNbDabrim_U32 == 0xFFFFFFFFu ? 0 : mNbDabrim_U32;
    if (count == 0)
        return;
    // Wraps at both ends of the loaded entries. With three of them, up from position 2 gives 0 and
    // down from 0 gives 2.
    if (StepsUp(step))
        position = position + 1 >= count ? 0 : position + 1;
    else
        position = position == 0 ? count - 1 : position - 1;
    GetDabrimSerialByPos(value, position);
}

namespace {

// RS-422 resource of the serially controlled GPI devices 10 to 16.
constexpr unsigned GpiDeviceResource[7] = {2, 3, 4, 6, 7, 5, 8};

} // namespace

void CConfigControl::GetGpiCtrlValue(CONFIGPARAM deviceParam, unsigned int& deviceValue, unsigned int& port,
                                     int step) const
{
    unsigned const storedDevice = GetIntegerParameterValue(deviceParam);
    // The port parameter lies 200 identifiers above its device parameter, so the two families must
    // keep that distance.
    unsigned const storedPort = GetIntegerParameterValue(static_cast<CONFIGPARAM>(deviceParam + 200));
    bool const up = StepsUp(step);
    unsigned const players = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned const recorders = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    // Returns the first port between the two bounds, both included, whose RS-422 resource matches,
    // or 0 if there is none. The search direction follows from the bounds, and numbers outside 1
    // to 6 are skipped instead of being turned into parameter identifiers.
    auto const portWith = [this](unsigned resource, int from, int to) -> unsigned {
        int const direction = from <= to ? 1 : -1;
        for (int k = from; k != to + direction; k += direction)
            if (k >= 1 && k <= 6 &&
                IsEqual(static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + k - 1), resource))
                return static_cast<unsigned>(k);
        return 0;
    };

    // Devices 10 to 16 can sit on several ports, so a matching port is looked for before the
    // device changes. The range test also keeps the index into the seven-entry resource table
    // valid.
    if (storedDevice >= 10 && storedDevice <= 16) {
        unsigned const resource = GpiDeviceResource[storedDevice - 10];
        unsigned const found = up ? portWith(resource, static_cast<int>(storedPort) + 1, 6)
                                  : portWith(resource, static_cast<int>(storedPort) - 1, 1);
        if (found != 0) {
            deviceValue = storedDevice;
            port = found;
            return;
        }
    }
    int device = static_cast<int>(storedDevice);
    for (;;) {
        device += up ? 1 : -1;
        // Device 13 is stepped over in both directions, so a step never selects it, although its
        // resource has a place in the table.
        if (device == 13)
            device += up ? 1 : -1;
        // There is no wrap: past either end the stored device and port are returned unchanged.
        // This also ends the loop when no further device is valid.
        if (device < 0 || device > 29) {
            deviceValue = storedDevice;
            port = storedPort;
            return;
        }
        unsigned const d = static_cast<unsigned>(device);
        unsigned foundPort = 0;
        bool valid = false;
        // Devices 0 to 5 need a player with that index, 17 to 22 stand for recorder indexes 0 to 5
        // and 24 to 29 for 6 to 11. Device 24 is therefore valid only with at least seven
        // recorders. Devices 7 to 9 match no rule and are passed over.
        if (d <= 5)
            valid = d < players;
        else if (d == 6 || d == 23)
            valid = true;
        else if (d >= 10 && d <= 16) {
            // Going up a device is entered at its lowest matching port, going down at its highest.
            foundPort = up ? portWith(GpiDeviceResource[d - 10], 1, 6) : portWith(GpiDeviceResource[d - 10], 6, 1);
            valid = foundPort != 0;
        } else if (d >= 17 && d <= 22)
            valid = d - 17 < recorders;
        else if (d >= 24)
            valid = d - 24 + 6 < recorders;
        if (valid) {
            deviceValue = d;
            port = foundPort;
            return;
        }
    }
}

// Proposes a recorder for an edit program, starting from the highest number and counting down past
// those other programs use. Unless one of the two controllers is 12, the answer is 0 with an OK
// code.
CONFIGRETURNCODE CConfigControl::GetDefaultValueForEditRecCtl(CONFIGPARAM editRecorder, CONFIGPARAM controller,
                                                              CONFIGPARAM secondaryController,
                                                              unsigned int& value) const
{
    value = 0;
    unsigned recorders = 0, players = 0, primary = 0, secondary = 0;
    for (auto [id, out] : {std::pair{CFG_PARAM_NB_RECORDER, &recorders}, std::pair{CFG_PARAM_NB_PLAYER, &players},
                           std::pair{controller, &primary}, std::pair{secondaryController, &secondary}}) {
        CONFIGRETURNCODE const code = Get(id, *out);
        if (code != CFG_RC_OK)
            return code;
    }
    if (primary != 12 && secondary != 12)
        return CFG_RC_OK;
    unsigned const own = editRecorder - CFG_PARAM_EDITREC_REC_CONTROL_PGM_1;
    unsigned candidate = recorders;
    // One pass in player order over at most five players; an entry lowers the candidate only if it
    // equals it at that moment. With four recorders and two other players on primary controller 12
    // whose programs use 4 and then 3, the candidate goes from 4 to 3 to 2.
    for (unsigned i = 0; i < 5 && i < players; ++i) {
        unsigned playerSecondary = 0, playerPrimary = 0, edit = 0;
        CONFIGRETURNCODE code = Get(static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_SECONDARY_CTRL_1 + i), playerSecondary);
        if (code == CFG_RC_OK)
            code = Get(static_cast<CONFIGPARAM>(CFG_PARAM_PLAY_CTRL_1 + i), playerPrimary);
        if (code == CFG_RC_OK)
            code = Get(static_cast<CONFIGPARAM>(CFG_PARAM_EDITREC_REC_CONTROL_PGM_1 + i), edit);
        if (code != CFG_RC_OK) {
            // A failed read still hands out the candidate reached so far, so value may be nonzero
            // beside an error code.
            if (candidate != 0)
                value = candidate;
            return code;
        }
        // The program's own player is left out when only its primary controller is 12, but counts
        // when its secondary one is.
        bool const counts = playerSecondary == 12 || (i != own && playerPrimary == 12);
        if (counts && edit == candidate && edit != 0)
            --candidate;
    }
    if (candidate != 0)
        value = candidate;
    return CFG_RC_OK;
}

bool CConfigControl::IsControllerMatchingRs422Resource(CFG_VALUE_CTRL controller, CFG_VALUE_RES_422 resource) const
{
    // Indexed by resource, and entry 0 is never used because of the range test below. Resource 3
    // belongs to controller 6. Resource 4 belongs to 7 and also accepts 8; resource 5 belongs to 9
    // and also accepts 10 and 11. A resource outside 1 to 9 matches only controller 0.
    static constexpr unsigned ControllerOfResource[10] = {0, 1, 5, 6, 7, 9, 2, 4, 12, 3};
    unsigned const c = static_cast<unsigned>(controller);
    unsigned const r = static_cast<unsigned>(resource);
    if (r < 1 || r > 9)
        return c == 0;
    unsigned const t = ControllerOfResource[r];
    return c == t || (t == 7 && c == 8) || (t == 9 && (c == 10 || c == 11));
}

unsigned int CConfigControl::GetParameterIndex(CONFIGPARAM first, CONFIGPARAM id) const
{
    // The subtraction is unsigned, so an id below first gives a very large index rather than a
    // negative one.
    return static_cast<unsigned>(id) - static_cast<unsigned>(first);
}

bool CConfigControl::IsControllerPortAvailable(CONFIGPARAM port, CONFIGPARAM a, CONFIGPARAM b) const
{
    // Moves from family b to the same position in family a, then requires a value above 1.
    // GetDefaultControllerPortValue takes its last two arguments in the opposite roles.
    return GetIntegerParameterValue(static_cast<CONFIGPARAM>(port + a - b)) > 1;
}

// Returns a zero-based index. The result 0 means either the first port or no match at all, and
// callers cannot tell the two apart.
unsigned int CConfigControl::GetFirstPortForController(CFG_VALUE_CTRL controller) const
{
    for (unsigned k = 0; k < 6; ++k)
        if (IsControllerMatchingRs422Resource(
                controller, static_cast<CFG_VALUE_RES_422>(
                                GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_RS422_RESOURCE_1 + k)))))
            return k;
    return 0;
}

unsigned int CConfigControl::GetDefaultControllerPortValue(CONFIGPARAM port, CONFIGPARAM a, CONFIGPARAM b) const
{
    // The controller is found at the same position in its own family: the third play port looks at
    // the third play controller. Controllers 0 and 1 have no port, which is reported as
    // 0xFFFFFFFF.
    unsigned const controller = GetIntegerParameterValue(static_cast<CONFIGPARAM>(port + b - a));
    if (controller <= 1)
        return 0xFFFFFFFFu;
    return GetFirstPortForController(static_cast<CFG_VALUE_CTRL>(controller));
}

unsigned int CConfigControl::GetDefaultOutputControllerPortValue(CONFIGPARAM port) const
{
    return GetDefaultControllerPortValue(port, CFG_PARAM_PLAY_PORT_1, CFG_PARAM_PLAY_CTRL_1);
}

unsigned int CConfigControl::GetDefaultInputControllerPortValue(CONFIGPARAM port) const
{
    return GetDefaultControllerPortValue(port, CFG_PARAM_REC_PORT_1, CFG_PARAM_REC_CTRL_1);
}

unsigned int CConfigControl::GetControllerPortDefaultValue(CONFIGPARAM controller) const
{
    // Takes the controller parameter itself, with no mapping from a port and without the special
    // case for controllers 0 and 1, so this never returns 0xFFFFFFFF.
    return GetFirstPortForController(static_cast<CFG_VALUE_CTRL>(GetIntegerParameterValue(controller)));
}

void CConfigControl::ResetGbePhysicalInterfaceParameterIfInvalid()
{
    // Only a value that fails its check is reset; a valid choice is kept.
    if (CheckParamValue(CFG_PARAM_GIGABIT_PHICAL_INTERFACE) != CFG_RC_OK)
        ResetParam(CFG_PARAM_GIGABIT_PHICAL_INTERFACE);
}
