// The server configuration's controllers, remotes and serial ports: who
// drives and plays which channel, the users' ports and the remote counts.

#include <algorithm>

#include "ParameterStore/Config.h"

namespace {

// A bit in a user's CFG_PARAM_RES_USER mask, tested with IsInMask. RemoteController below is a
// whole value compared with IsEqual, so the two can't be interchanged.
constexpr unsigned RemoteUserFlag = 0x2;
constexpr unsigned RemoteController = 1;

// Steps from the first parameter of a numbered family to its index-th sibling, counting from 0.
// This relies on the family's enumerators being consecutive, and nothing is checked here, so
// callers must bound the index first.
CONFIGPARAM Param(CONFIGPARAM first, unsigned index)
{
    return static_cast<CONFIGPARAM>(first + index);
}

// Bit `bit` of `mask`; a bit beyond the word is never set.
bool HasBit(unsigned mask, unsigned bit)
{
    return bit < 32 && (mask >> bit & 1u) != 0;
}

} // namespace

// Toggles control of a channel in the masks of the first two users who play it or, failing any
// player, record it. Control changes hands when exactly one of the two had it. Returns 0 once both
// masks are written and 1 when nothing was changed.
int CConfig::SwitchCtrl(unsigned char channel)
{
    // Keeps the shift below, and the later one by the smaller recorder number, within the 32-bit
    // word.
    if (channel > 31)
        return 1;
    unsigned const bit = 1u << channel;
    unsigned highestPlayed = 0;
    unsigned found[2] = {};
    unsigned count = 0;
    for (unsigned u = 0; u < UserCount && count < 2; ++u) {
        unsigned const played = GetIntegerParameterValue(Param(CFG_PARAM_PLAY_USER_1, u));
        // Finds the user's highest played channel among the low eight, as a number counted from 1.
        // A user who plays none of them leaves the earlier value alone.
        for (unsigned k = 8; k-- > 0;)
            if (HasBit(played, k)) {
                highestPlayed = k + 1;
                break;
            }
        if ((played & bit) != 0)
            found[count++] = u;
    }
    // The scan stops at the second user found, so later users who also play the channel keep their
    // control bits as they are.
    if (count == 2) {
        for (unsigned u : found) {
            // Exclusive or flips just this channel's bit: with masks 0x4 and 0x0 for channel 2,
            // the users end with 0x0 and 0x4. Other channels stay untouched.
            CONFIGPARAM const driven = Param(CFG_PARAM_CTRL_PLAY_USER_1, u);
            SetParamValue(driven, GetIntegerParameterValue(driven) ^ bit);
        }
        return 0;
    }
    // A single user has nobody to exchange control with.
    if (count == 1)
        return 1;

    // No user plays it: a recorder, numbered after the played players.
    if (channel < highestPlayed)
        return 1;
    // The check above keeps this from going below zero. If the one playing user has mask 0x3,
    // highestPlayed is 2 and channel 3 becomes recorder 1, whose bit is 0x2.
    unsigned const recorder = channel - highestPlayed;
    unsigned const recorderBit = 1u << recorder;
    count = 0;
    for (unsigned u = 0; u < UserCount && count < 2; ++u)
        if ((GetIntegerParameterValue(Param(CFG_PARAM_REC_USER_1, u)) & recorderBit) != 0)
            found[count++] = u;
    if (count < 2)
        return 1;
    for (unsigned u : found) {
        CONFIGPARAM const driven = Param(CFG_PARAM_CTRL_REC_USER_1, u);
        SetParamValue(driven, GetIntegerParameterValue(driven) ^ recorderBit);
    }
    return 0;
}

// The user must both drive the player and pass the resource test for the given flags. An unknown
// user or a player beyond the mask gives false.
bool CConfig::IsUserCtrlOnRes(unsigned char user, unsigned char player, unsigned int flags) const
{
    if (user >= UserCount)
        return false;
    return HasBit(GetIntegerParameterValue(Param(CFG_PARAM_CTRL_PLAY_USER_1, user)), player) &&
           IsInMask(Param(CFG_PARAM_RES_USER_1, user), flags);
}

bool CConfig::IsCtrlOnRes(unsigned char player, unsigned int flags) const
{
    for (unsigned u = 0; u < UserCount; ++u)
        if (IsUserCtrlOnRes(static_cast<unsigned char>(u), player, flags))
            return true;
    return false;
}

bool CConfig::IsCtrlOnRemote(unsigned char player) const
{
    return IsCtrlOnRes(player, RemoteUserFlag);
}

bool CConfig::IsCtrlOnPlayer(unsigned char player) const
{
    for (unsigned u = 0; u < UserCount; ++u)
        if (HasBit(GetIntegerParameterValue(Param(CFG_PARAM_CTRL_PLAY_USER_1, u)), player))
            return true;
    return false;
}

bool CConfig::IsPlayerOnRemote(unsigned char player) const
{
    // The first user found playing the player settles the answer. Later users who play it too are
    // not consulted, even if they have the remote flag.
    for (unsigned u = 0; u < UserCount; ++u)
        if (HasBit(GetIntegerParameterValue(Param(CFG_PARAM_PLAY_USER_1, u)), player))
            return IsInMask(Param(CFG_PARAM_RES_USER_1, u), RemoteUserFlag);
    return false;
}

// Shared by the player and recorder variants, which pass their own parameters. Both controllers
// must be non-zero and some user must hold the secondary port; otherwise the result is false and
// the two output arguments keep their old values.
bool CConfig::IsSecondaryCtrlOn(CONFIGPARAM controller, CONFIGPARAM secondaryController, CONFIGPARAM port,
                                CONFIGPARAM secondaryPort, CONFIGPARAM playedFirst, unsigned int channel,
                                unsigned char& primaryUser, unsigned char& secondaryUser) const
{
    if (GetIntegerParameterValue(controller) == 0 || GetIntegerParameterValue(secondaryController) == 0)
        return false;
    unsigned const q1 = GetIntegerParameterValue(port);
    unsigned const q2 = GetIntegerParameterValue(secondaryPort);
    // 255 stands for no user found. Only the secondary is required, so a true result can still
    // hand back 255 as the primary user.
    unsigned primary = 255, secondary = 255;
    for (unsigned u = 0; u < UserCount; ++u) {
        unsigned const ports = GetIntegerParameterValue(Param(CFG_PARAM_COM_USER_1, u));
        // A user counts as primary by holding the port, or by being remote and having the channel
        // in the mask family given by playedFirst. There is no early exit, so the last matching
        // user wins, and one user may be both primary and secondary.
        if (HasBit(ports, q1))
            primary = u;
        else if (IsInMask(Param(CFG_PARAM_RES_USER_1, u), RemoteUserFlag) &&
                 HasBit(GetIntegerParameterValue(Param(playedFirst, u)), channel))
            primary = u;
        if (HasBit(ports, q2))
            secondary = u;
    }
    if (secondary == 255)
        return false;
    primaryUser = static_cast<unsigned char>(primary);
    secondaryUser = static_cast<unsigned char>(secondary);
    return true;
}

bool CConfig::IsSecondaryCtrlOnPGM(unsigned char player, unsigned char& primaryUser,
                                   unsigned char& secondaryUser) const
{
    if (player >= PlayerSlots)
        return false;
    return IsSecondaryCtrlOn(Param(CFG_PARAM_PLAY_CTRL_1, player), Param(CFG_PARAM_PLAY_SECONDARY_CTRL_1, player),
                             Param(CFG_PARAM_PLAY_PORT_1, player), Param(CFG_PARAM_PLAY_SECONDARY_PORT_1, player),
                             CFG_PARAM_PLAY_USER_1, player, primaryUser, secondaryUser);
}

bool CConfig::IsSecondaryCtrlOnPGM(unsigned char player) const
{
    // Callers of this overload need just the yes or no, so the users found are dropped.
    unsigned char primary = 255, secondary = 255;
    return IsSecondaryCtrlOnPGM(player, primary, secondary);
}

bool CConfig::IsSecondaryCtrlOnREC(unsigned char recorder, unsigned char& primaryUser,
                                   unsigned char& secondaryUser) const
{
    if (recorder >= RecorderSlots)
        return false;
    return IsSecondaryCtrlOn(Param(CFG_PARAM_REC_CTRL_1, recorder), Param(CFG_PARAM_REC_SECONDARY_CTRL_1, recorder),
                             Param(CFG_PARAM_REC_PORT_1, recorder), Param(CFG_PARAM_REC_SECONDARY_PORT_1, recorder),
                             CFG_PARAM_REC_USER_1, recorder, primaryUser, secondaryUser);
}

// True when, for one of the given players, some user plays without driving or drives without
// playing. With players 0x3, played 0x3 and driven 0x1, the masks differ in 0x2 and the answer is
// true.
bool CConfig::IsSecondaryCtrlOnAny(unsigned char players) const
{
    for (unsigned u = 0; u < UserCount; ++u) {
        unsigned const played = GetIntegerParameterValue(Param(CFG_PARAM_PLAY_USER_1, u));
        unsigned const driven = GetIntegerParameterValue(Param(CFG_PARAM_CTRL_PLAY_USER_1, u));
        if ((players & (played ^ driven)) != 0)
            return true;
    }
    return false;
}

// Returns the user's lowest port that has an accepted resource, as its bit number in the port
// mask, or -1. Bits below Rs422PortCount are RS422 ports and the rest, up to bit 7, are RS232
// ports.
int CConfig::GetMainComForUser(unsigned char user) const
{
    if (user >= UserCount)
        return -1;
    unsigned const ports = GetIntegerParameterValue(Param(CFG_PARAM_COM_USER_1, user));
    for (unsigned k = 0; k < 8; ++k) {
        if (!HasBit(ports, k))
            continue;
        if (k < Rs422PortCount) {
            unsigned const resource = GetIntegerParameterValue(Param(CFG_PARAM_RS422_RESOURCE_1, k));
            if (resource >= 1 && resource <= 8)
                return static_cast<int>(k);
        } else if (IsEqual(Param(CFG_PARAM_RS232_RESOURCE_1, k - Rs422PortCount), 1)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Takes the user's lowest RS422 port whatever its resource value, unlike GetMainComForUser, which
// skips ports whose resource it doesn't accept. The pair 255 and 0 means an unknown user or no
// such port.
std::pair<std::uint8_t, std::uint32_t> CConfig::GetMainPortAndController(unsigned char user) const
{
    if (user < UserCount) {
        unsigned const ports = GetIntegerParameterValue(Param(CFG_PARAM_COM_USER_1, user));
        for (unsigned k = 0; k < Rs422PortCount; ++k)
            if (HasBit(ports, k))
                return {static_cast<std::uint8_t>(k), GetIntegerParameterValue(Param(CFG_PARAM_RS422_RESOURCE_1, k))};
    }
    return {255, 0};
}

// The resource must be exactly one of the listed values; a combination of them falls to the
// default and gives -1.
int CConfig::GetUserComForRes(unsigned char user, unsigned int resource) const
{
    if (user >= UserCount)
        return -1;
    unsigned const ports = GetIntegerParameterValue(Param(CFG_PARAM_COM_USER_1, user));
    switch (resource) {
    case 1: case 4: case 64: case 128: case 256: case 512: case 1024: case 2048: case 4096: case 8192: case 16384:
        // RS232 ports are renumbered from 0, so the result alone doesn't tell the kind of port:
        // bit Rs422PortCount gives 0, just as bit 0 does.
        for (unsigned k = 0; k < 8; ++k)
            if (HasBit(ports, k))
                return static_cast<int>(k < Rs422PortCount ? k : k - Rs422PortCount);
        return -1;
    case 2:
        // This resource needs a user with the remote flag, and only RS422 ports are considered.
        if (!IsInMask(Param(CFG_PARAM_RES_USER_1, user), RemoteUserFlag))
            return -1;
        for (unsigned k = 0; k < Rs422PortCount; ++k)
            if (HasBit(ports, k))
                return static_cast<int>(k);
        return -1;
    case 8:
        // The user needs at least one of the six lowest port bits, but the number returned comes
        // from the RS232 resource settings, the first port being preferred.
        if ((ports & 0x3Fu) == 0)
            return -1;
        if (IsEqual(CFG_PARAM_RS232_RESOURCE_1, 1))
            return 0;
        if (IsEqual(CFG_PARAM_RS232_RESOURCE_2, 1))
            return 1;
        return -1;
    default:
        return -1;
    }
}

unsigned int CConfig::RemotePortCount() const
{
    unsigned count = 0;
    for (unsigned k = 0; k < Rs422PortCount; ++k)
        count += IsEqual(Param(CFG_PARAM_RS422_RESOURCE_1, k), RemoteController) ? 1 : 0;
    return count;
}

unsigned char CConfig::GetNbPlayAvailableForRemote() const
{
    // Capped at PlayerSlots so that a larger configured count can't lead Param past the player
    // family.
    unsigned const players = std::min(GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), PlayerSlots);
    unsigned count = 0;
    for (unsigned p = 0; p < players; ++p)
        count += IsEqual(Param(CFG_PARAM_PLAY_CTRL_1, p), RemoteController) ? 1 : 0;
    return static_cast<unsigned char>(count);
}

// Each remote needs both a port and a player set to the remote controller, so the scarcer one
// decides: 3 ports and 2 such players give 2.
unsigned char CConfig::GetRemoteCountWrtRS422PortsAndPlayers() const
{
    if (GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) == 0)
        return 0;
    return static_cast<unsigned char>(std::min<unsigned>(RemotePortCount(), GetNbPlayAvailableForRemote()));
}

unsigned char CConfig::GetRemoteCountInResourceUserMask() const
{
    unsigned count = 0;
    for (unsigned u = 0; u < UserCount; ++u)
        count += IsInMask(Param(CFG_PARAM_RES_USER_1, u), RemoteUserFlag) ? 1 : 0;
    return static_cast<unsigned char>(count);
}

// Counts all configured players, whatever their controller, and the arkuvane setting adds one
// more. With 4 players, that setting on and 6 remote ports, the result is 5; with 3 ports it is 3.
unsigned int CConfig::GetRemoteCountWrtRS422PortsPlayersAndArkuvaneController() const
{
    unsigned const ports = RemotePortCount();
    unsigned const players = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    bool const arkuvane = IsTrue(CFG_PARAM_HXQ_ONOFF) && IsTrue(CFG_PARAM_HXQ_ARKUVANE_ONLY);
    // A count read from a damaged configuration must not wrap.
    unsigned const controllers = arkuvane && players < 0xFFFFFFFFu ? players + 1 : players;
    return std::min(controllers, ports);
}

unsigned int CConfig::GetMaxActivableRemoteCount() const
{
    if (!IsModePyv())
        return 0;
    return std::min(GetRemoteCountWrtRS422PortsPlayersAndArkuvaneController(), 4u);
}

// Playing depends on the play mask alone. The other two kinds require the user to drive the
// player, and a remote user must also have the kind's bit in the player's remote setting: 1 for
// Control, 2 for ControlPlay. The user index isn't checked here, so callers do it.
bool CConfig::PlayerQualifies(unsigned int user, unsigned int player, PlayerKind kind) const
{
    if (kind == PlayerKind::Play)
        return HasBit(GetIntegerParameterValue(Param(CFG_PARAM_PLAY_USER_1, user)), player);
    if (!HasBit(GetIntegerParameterValue(Param(CFG_PARAM_CTRL_PLAY_USER_1, user)), player))
        return false;
    if (!IsInMask(Param(CFG_PARAM_RES_USER_1, user), RemoteUserFlag))
        return true;
    unsigned const allowed = kind == PlayerKind::Control ? 1u : 2u;
    return IsInMask(Param(CFG_PARAM_REMOTE_CTRL_PLAY_1, player), allowed);
}

// Gives the lowest qualifying player, -1 for an unknown user and -2 for a known user without one.
// The public getters pass both negative codes on.
int CConfig::FirstPlayerOfUser(unsigned int user, PlayerKind kind) const
{
    if (user >= UserCount)
        return -1;
    for (unsigned k = 0; k < PlayerSlots; ++k)
        if (PlayerQualifies(user, k, kind))
            return static_cast<int>(k);
    return -2;
}

namespace {

// Turns a player number into its mask, 3 becoming 8, while negative codes go through unchanged.
// Callers must therefore test the sign before using the result as a mask.
int AsBit(int index)
{
    return index < 0 ? index : 1 << index;
}

} // namespace

int CConfig::GetUserFirstCtrl(unsigned int user) const
{
    return AsBit(FirstPlayerOfUser(user, PlayerKind::Control));
}

int CConfig::GetUserFirstPlay(unsigned int user) const
{
    return AsBit(FirstPlayerOfUser(user, PlayerKind::Play));
}

int CConfig::GetUserFirstCtrlPlay(unsigned int user) const
{
    return AsBit(FirstPlayerOfUser(user, PlayerKind::ControlPlay));
}

int CConfig::GetUserNumFirstCtrl(unsigned int user) const
{
    return FirstPlayerOfUser(user, PlayerKind::Control);
}

int CConfig::GetUserNumFirstPlay(unsigned int user) const
{
    return FirstPlayerOfUser(user, PlayerKind::Play);
}

int CConfig::GetUserNumFirstCtlPlay(unsigned int user) const
{
    return FirstPlayerOfUser(user, PlayerKind::ControlPlay);
}

// The lowest-numbered user holding the port wins; -1 means nobody holds it, which includes port
// numbers beyond the mask.
int CConfig::GetUserFromDsp(unsigned char port) const
{
    for (unsigned u = 0; u < UserCount; ++u)
        if (HasBit(GetIntegerParameterValue(Param(CFG_PARAM_COM_USER_1, u)), port))
            return static_cast<int>(u);
    return -1;
}

// Collects every player that GetUserFirstCtrl could pick from. Here 0 covers both an unknown user
// and one without such a player.
unsigned short CConfig::GetUserCtrl(unsigned int user) const
{
    if (user >= UserCount)
        return 0;
    unsigned mask = 0;
    for (unsigned k = 0; k < PlayerSlots; ++k)
        if (PlayerQualifies(user, k, PlayerKind::Control))
            mask |= 1u << k;
    return static_cast<unsigned short>(mask);
}

namespace {

// Players joined by a split or a take share codecs within a module (kind 0)
// or across modules (kind 1).
bool MixAnswer(const CConfigControl& store, unsigned char a, unsigned char b, bool withinModule, bool acrossModules)
{
    // Sharing within a module is tested first, so a pair that shares in both ways is answered by
    // withinModule alone.
    if (store.CheckPlayersCodecSharing(a, b, 0))
        return withinModule;
    if (store.CheckPlayersCodecSharing(a, b, 1))
        return acrossModules;
    return false;
}

} // namespace

bool CConfig::CheckSplitAllowedForSuccessivePlayer(unsigned char player) const
{
    // The low byte is read as signed, so 128 to 255 become negative and no pair passes the range
    // check below.
    auto const players = static_cast<std::int8_t>(GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) & 0xFFu);
    // Held as an int so that player 255 gives 256 and is refused, rather than wrapping round to
    // player 0.
    int const next = player + 1;
    if (next >= players || next >= static_cast<int>(PlayerSlots))
        return false;
    // CheckMixAllowedByPlayerCodecMode gets both flags to fill in; MixAnswer then picks the one
    // that fits how the two players share codecs.
    bool within = false, across = false;
    if (!CheckMixAllowedByPlayerCodecMode(within, across))
        return false;
    // Only the second player is tested: if its channel is reversible, its direction must be 1.
    if (IsTrue(Param(CFG_PARAM_REVERSIBILITY_CHANNEL_1, next)) &&
        !IsEqual(Param(CFG_PARAM_REVERSIBLE_CHANNEL_DIRECTION_1, next), 1))
        return false;
    return MixAnswer(*this, player, static_cast<unsigned char>(next), within, across);
}

// Unlike the split check, the two players needn't be neighbours and may come in either order, but
// they must differ and both lie within the configured count and the slots.
bool CConfig::CheckTakeAllowedForPlayers(unsigned char from, unsigned char to) const
{
    if (from == to)
        return false;
    auto const players = static_cast<unsigned char>(GetIntegerParameterValue(CFG_PARAM_NB_PLAYER) & 0xFFu);
    if (from >= players || to >= players || to >= PlayerSlots || from >= PlayerSlots)
        return false;
    bool within = false, across = false;
    if (!CheckMixAllowedByPlayerCodecMode(within, across))
        return false;
    // The direction condition applies to the destination alone; the player being left isn't
    // tested.
    if (IsTrue(Param(CFG_PARAM_REVERSIBILITY_CHANNEL_1, to)) &&
        !IsEqual(Param(CFG_PARAM_REVERSIBLE_CHANNEL_DIRECTION_1, to), 1))
        return false;
    return MixAnswer(*this, from, to, within, across);
}
