// Remote controllers, the controllers of the channels per RS-422 port, the
// two-operator layout of the remotes, the timeline and the numbering of
// recorders in grid and GPI values.

#include <algorithm>

#include "ParameterStore/ConfigControl.h"

namespace {

// Returned when no port qualifies. It is larger than any valid port index, so it fails every check
// against PortCount, including the one that guards the tables in GetControllerPortAssociations.
constexpr unsigned int NoPort = 0xFFFFFFFFu;
constexpr unsigned int PortCount = 6;
// Equals the column count of the association tables, so a controller value below it can be used
// directly as a column.
constexpr unsigned int ControllerTypes = 13;
constexpr unsigned int ResourceRemote = 1;
// Members of the player and recorder parameter families.
constexpr unsigned int PlayerMembers = 6;
constexpr unsigned int RecorderMembers = 12;
constexpr unsigned int PostrollUsers = 8;

// Works only while the parameters of a family have consecutive ids. The index is not checked, so
// callers must keep it within the size of the family.
CONFIGPARAM Member(CONFIGPARAM first, unsigned int index)
{
    return static_cast<CONFIGPARAM>(first + index);
}

// a - b, or 0 when b is larger.
unsigned int Minus(unsigned int a, unsigned int b)
{
    // The comparison comes first because an unsigned subtraction below zero would wrap to a huge
    // count.
    return a > b ? a - b : 0;
}

// The role of a remote in the two-operator layout.
struct Role
{
    unsigned int op = 0;  // 0 none, else operator 1 or 2
    bool main = false;
};

// Remotes are numbered from 0 and take their role from a table, of which only the first entries
// apply. With three remotes, 0 and 1 belong to operator 1 and 2 is the main remote of operator 2,
// who then has no second one. When IsArkuvaneOnly holds, three remotes are laid out like two and
// four like three, so the last one gets no role. Fewer than two remotes give no roles at all.
Role RoleOf(const CConfigControl& s, short remote)
{
    unsigned int const n = s.GetRemoteCount();
    bool const arkuvane = s.IsArkuvaneOnly();
    if (remote < 0 || n < 2)
        return {};
    // Operator 1 main, operator 1 second, operator 2 main, operator 2 second.
    static constexpr Role full[4] = {{1, true}, {1, false}, {2, true}, {2, false}};
    static constexpr Role pair[2] = {{1, true}, {2, true}};
    unsigned int roles = 0;
    const Role* table = full;
    if (n == 2 || (n == 3 && arkuvane)) {
        table = pair;
        roles = 2;
    } else if (n == 3 || (n == 4 && arkuvane)) {
        roles = 3;
    } else {
        roles = 4;
    }
    // Negative numbers were turned away above, so the cast is harmless here. A remote past the
    // role count gets the default role with operator 0.
    return static_cast<unsigned int>(remote) < roles ? table[remote] : Role{};
}

// A parameter that cannot be read counts as one remote, which leaves the second remote of that
// operator on standby.
unsigned int OperatorRemoteCount(const CConfigControl& s, unsigned int op)
{
    unsigned int value = 1;
    if (s.GetParamValue(op == 1 ? CFG_PARAM_OPERATOR1_NB_REMOTE : CFG_PARAM_OPERATOR2_NB_REMOTE, value) != CFG_RC_OK)
        return 1;
    return value;
}

} // namespace

// ---- Ports and remote counts ------------------------------------------------

unsigned int CConfigControl::GetRemoteCount(unsigned int& first) const
{
    // Set before the scan so that the caller gets NoPort when no port is assigned to a remote.
    first = NoPort;
    unsigned int count = 0;
    for (unsigned int port = 0; port < PortCount; ++port) {
        if (IsEqual(Member(CFG_PARAM_RS422_RESOURCE_1, port), ResourceRemote)) {
            if (count++ == 0)
                first = port;
        }
    }
    return count;
}

unsigned int CConfigControl::GetRemoteCount() const
{
    unsigned int first = 0;
    return GetRemoteCount(first);
}

unsigned int CConfigControl::GetRemoteCountInPorts() const
{
    return GetRemoteCount();
}

// Remotes are numbered by ascending port, counting only the ports that hold one. If ports 1 and 4
// hold remotes, remote 0 is on port 1 and remote 1 on port 4.
unsigned int CConfigControl::GetPortOfRemote(unsigned int remote) const
{
    if (remote >= PortCount)
        return NoPort;
    // Advances only on ports holding a remote, because the && below skips the increment for the
    // others.
    unsigned int seen = 0;
    for (unsigned int port = 0; port < PortCount; ++port)
        if (IsEqual(Member(CFG_PARAM_RS422_RESOURCE_1, port), ResourceRemote) && seen++ == remote)
            return port;
    return NoPort;
}

unsigned int CConfigControl::GetActiveRemoteCountBoundedByPlayerCount() const
{
    return std::min(GetIntegerParameterValue(CFG_PARAM_NB_REMOTE), GetIntegerParameterValue(CFG_PARAM_NB_PLAYER));
}

// Yields 0 or 1, never more. All conditions must hold together, and five players or more than six
// rule it out whatever the other parameters say.
unsigned int CConfigControl::GetHxqRemoteCount() const
{
    unsigned int const players = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    bool const hxq = players <= 6 && players != 5 && IsTrue(CFG_PARAM_HXQ_ONOFF) &&
                     IsTrue(CFG_PARAM_HXQ_ARKUVANE_ONLY) && IsEqual(CFG_PARAM_NB_HXQ_REMOTE, 1);
    return hxq ? 1 : 0;
}

bool CConfigControl::IsArkuvaneOnly() const
{
    return IsEqual(CFG_PARAM_HXQ_ONOFF, 1) && IsEqual(CFG_PARAM_HXQ_ARKUVANE_ONLY, 1);
}

// The resource value is the index into the table: resource 2 gives controller 5, for example.
// Values past the end give 0.
unsigned int CConfigControl::ConvertResToCtrl(unsigned int resource)
{
    static constexpr unsigned int controllers[10] = {0, 1, 5, 6, 7, 9, 2, 4, 12, 3};
    return resource < std::size(controllers) ? controllers[resource] : 0;
}

// A port out of range, an unavailable parameter and a failed read all answer false, so callers
// cannot tell them from a port with another controller.
bool CConfigControl::IsControllerDefinedOnRs422Port(CFG_VALUE_CTRL controller, unsigned int port) const
{
    if (port >= PortCount)
        return false;
    CONFIGPARAM const id = Member(CFG_PARAM_RS422_RESOURCE_1, port);
    unsigned int resource = 0;
    if (!IsParamAvailable(id) || GetParamValue(id, resource) != CFG_RC_OK)
        return false;
    return IsControllerMatchingRs422Resource(controller, static_cast<CFG_VALUE_RES_422>(resource));
}

bool CConfigControl::IsControllerDefinedOnAnyRs422Port(CFG_VALUE_CTRL controller) const
{
    for (unsigned int port = 0; port < PortCount; ++port)
        if (IsControllerDefinedOnRs422Port(controller, port))
            return true;
    return false;
}

// Adds to the tables and counters and sets bits in type11Players without clearing anything, so the
// caller must initialise them all. A table may be null if its figures are not wanted; otherwise it
// needs a row for each of the six ports.
void CConfigControl::GetControllerPortAssociations(unsigned int players, unsigned int recorders,
                                                   unsigned char (*playPrimary)[13], unsigned char (*recPrimary)[13],
                                                   unsigned char (*playSecondary)[13],
                                                   unsigned char (*recSecondary)[13], unsigned int remotePort,
                                                   unsigned int& type11Players, unsigned int& playerCount,
                                                   unsigned int& recorderCount) const
{
    // Entries with an invalid port or controller are dropped silently, but the channel counters in
    // tally still go up for them.
    auto book = [](unsigned char (*table)[13], unsigned int row, unsigned int column) {
        if (table != nullptr && row < PortCount && column < ControllerTypes)
            ++table[row][column];
    };
    struct Family
    {
        CONFIGPARAM ctrl, port, secondaryCtrl, secondaryPort, secondaryMode;
    };
    auto tally = [&](const Family& f, unsigned int i, unsigned char (*primary)[13], unsigned char (*secondary)[13],
                     unsigned int& count, bool player) {
        unsigned int const c = GetIntegerParameterValue(Member(f.ctrl, i));
        // Controller 1 is booked on the port handed in by the caller; the port parameter of the
        // channel is not read.
        if (c == 1) {
            book(primary, remotePort, 1);
            ++count;
        } else if (c != 0) {
            book(primary, GetIntegerParameterValue(Member(f.port, i)), c);
            ++count;
            // One bit per player, counted from 0: player index 2 sets the value 4. The secondary
            // controller below can set the same bit.
            if (player && c == 11)
                type11Players |= 1u << i;
        }
        // Looked at even when the channel has no primary controller. It never raises the count, so
        // a channel is counted at most once.
        unsigned int const c2 = GetIntegerParameterValue(Member(f.secondaryCtrl, i));
        if (c2 != 0) {
            if (player && c2 == 11)
                type11Players |= 1u << i;
            unsigned int const q2 = GetIntegerParameterValue(Member(f.secondaryPort, i));
            // A nonzero secondary mode books the secondary controller in the primary table, next
            // to the primary ones.
            book(GetIntegerParameterValue(Member(f.secondaryMode, i)) != 0 ? primary : secondary, q2, c2);
        }
    };
    Family const playerFamily{CFG_PARAM_PLAY_CTRL_1, CFG_PARAM_PLAY_PORT_1, CFG_PARAM_PLAY_SECONDARY_CTRL_1,
                              CFG_PARAM_PLAY_SECONDARY_PORT_1, CFG_PARAM_PLAY_SECONDARY_MODE_1};
    Family const recorderFamily{CFG_PARAM_REC_CTRL_1, CFG_PARAM_REC_PORT_1, CFG_PARAM_REC_SECONDARY_CTRL_1,
                                CFG_PARAM_REC_SECONDARY_PORT_1, CFG_PARAM_REC_SECONDARY_MODE_1};
    // Channels beyond their parameter families do not exist.
    for (unsigned int i = 0; i < std::min(players, PlayerMembers); ++i)
        tally(playerFamily, i, playPrimary, playSecondary, playerCount, true);
    for (unsigned int j = 0; j < std::min(recorders, RecorderMembers); ++j)
        tally(recorderFamily, j, recPrimary, recSecondary, recorderCount, false);
}

bool CConfigControl::IsPYVZUBCtrlEnabled() const
{
    return IsEqual(CFG_PARAM_CTRL_PYV_ZUB, 1);
}

bool CConfigControl::IsWXNZUBCtrlEnabled() const
{
    return IsEqual(CFG_PARAM_CTRL_WXN_ZUB, 1);
}

// ---- Dual-controller operators ----------------------------------------------

bool CConfigControl::IsDualPyvEnabled() const
{
    return IsEqual(CFG_PARAM_DUAL_PYV_ENABLED, 1);
}

bool CConfigControl::IsMainDualOpRemote(short remote) const
{
    return IsDualPyvEnabled() && RoleOf(*this, remote).main;
}

// The main remote of an operator is active whatever the count; the second one only when its
// operator is set to two remotes. IsStandbyDualOpRemote covers the second remote when that count
// is 1.
bool CConfigControl::IsActiveDualOpRemote(short remote) const
{
    if (!IsDualPyvEnabled())
        return false;
    Role const role = RoleOf(*this, remote);
    return role.op != 0 && (role.main || OperatorRemoteCount(*this, role.op) == 2);
}

bool CConfigControl::IsStandbyDualOpRemote(short remote) const
{
    if (!IsDualPyvEnabled())
        return false;
    Role const role = RoleOf(*this, remote);
    return role.op != 0 && !role.main && OperatorRemoteCount(*this, role.op) == 1;
}

// 0 means the dual mode is off. While it is on, a remote without a role reports 1.
unsigned int CConfigControl::GetOperatorConfigType(short remote) const
{
    if (!IsDualPyvEnabled())
        return 0;
    return RoleOf(*this, remote).op == 2 ? 2 : 1;
}

// With 6 recorders and 4 given to operator 1, remotes of operator 1 get 4 and the others 2. A
// remote without a role falls in the second group.
unsigned int CConfigControl::GetDualOpRecorderCount(short remote) const
{
    unsigned int const first = GetIntegerParameterValue(CFG_PARAM_OPERATOR1_INPUT_COUNT);
    if (RoleOf(*this, remote).op == 1)
        return first;
    // More recorders given to operator 1 than there are leaves none to operator 2.
    return Minus(GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), first);
}

unsigned int CConfigControl::GetDualOpFirstShortcut(short remote) const
{
    if (!IsDualPyvEnabled() || Minus(GetRemoteCount(), GetHxqRemoteCount()) <= 2)
        return 0;
    // In the four-remote layout of RoleOf, odd numbers are the second remotes of their operators.
    bool const odd = static_cast<unsigned short>(remote) & 1u;
    switch (GetIntegerParameterValue(CFG_PARAM_NB_RECORDER)) {
    case 4:
    case 8:
        return odd ? 1 : 0;
    case 6:
        // With six recorders the offset also depends on the players: 1 for up to four, 2 for more.
        return odd ? (GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) <= 4 ? 1 : 2) : 0;
    default:
        return 0;
    }
}

unsigned int CConfigControl::GetTimelineFirstUser() const
{
    if (!IsDualPyvEnabled() || !IsEqual(CFG_PARAM_TIMELINE_OPERATOR, 2))
        return 0;
    // This is the number of operator 2's main remote in the RoleOf tables: 1 when each operator
    // has a single remote, 2 when operator 1 has two. Three remotes of which one is HXQ leave two,
    // hence 1.
    return Minus(GetRemoteCount(), GetHxqRemoteCount()) < 3 ? 1 : 2;
}

// ---- Timeline, post-roll and numbering --------------------------------------

bool CConfigControl::IsTimelineAvailable() const
{
    if (IsPlayoutLongGop() || GetNbAudioMono() > 16)
        return false;
    // Only video mode 3 has the further dual-play condition; other modes are accepted at this
    // point.
    if (!IsEqual(CFG_PARAM_VIDEO_MODE, 3))
        return true;
    return !IsCodecCfgDualPlay(0xFFFFFFFFu);
}

// All three outputs are written for any count, and the default lies within the limits. Counts
// without a case of their own, 0 included, are fixed at 2.
void CConfigControl::GetTimelineMonoPerTrackMetadata(unsigned int monoCount, unsigned int& minimum,
                                                     unsigned int& maximum, unsigned int& defaultValue) const
{
    switch (monoCount) {
    case 3:
        minimum = 3, maximum = 6, defaultValue = 3;
        break;
    case 4:
        minimum = 4, maximum = 4, defaultValue = 4;
        break;
    case 5:
    case 6:
        minimum = 1, maximum = 6, defaultValue = 1;
        break;
    default:
        minimum = 2, maximum = 2, defaultValue = 2;
        break;
    }
}

// Activation is set per user, numbered from 0, while the duration is one value shared by all of
// them. Inactive or invalid users get 0.
unsigned int CConfigControl::GetPostrollDuration(short user) const
{
    if (user < 0 || static_cast<unsigned int>(user) >= PostrollUsers)
        return 0;
    if (!IsTrue(Member(CFG_PARAM_POSTROLL_ACTIVE_USER_1, static_cast<unsigned int>(user))))
        return 0;
    return GetIntegerParameterValue(CFG_PARAM_POSTROLL_DURATION);
}

// Closes the gap between the two ranges of IsRecorderGridValue: 5 stays 5 and 13 becomes 6, up to
// 18 which becomes 11. Check the value there first, since 6 would wrap below zero.
unsigned int CConfigControl::GetRecorderNumberFromQuadChannel(unsigned int value)
{
    return value < 6 ? value : value - 7;
}

bool CConfigControl::IsRecorderGridValue(unsigned int value)
{
    return value <= 5 || (value >= 13 && value <= 18);
}

// Two runs of six values, with 23 between them belonging to no recorder.
bool CConfigControl::IsRecorderGpiInValue(unsigned int value)
{
    return (value >= 17 && value <= 22) || (value >= 24 && value <= 29);
}

// Expects a value accepted by IsRecorderGpiInValue. The second run subtracts one more to skip 23,
// so 22 gives 5 and 24 gives 6. Values below 17 would wrap.
unsigned int CConfigControl::GetRecorderNumberFromGpiControlValue(unsigned int value)
{
    return value <= 22 ? value - 17 : value - 18;
}
