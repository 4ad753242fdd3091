// User configuration reset: the users follow from the controller each player
// and recorder is assigned, the RS-422 port of that controller, the remote
// count and a few mode switches. Also the two edit-recorder ports and the
// numbering of the codec modules' network ports.

#include <syslog.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "Dependencies/ServerHardware.h"
#include "ParameterStore/ConfigControl.h"

using Qrv::Tavrolix::Configuration::Helpers::IpConverter;

namespace {

// Ports are handled 0-based throughout the class, so port 0 is the first member of each port group
// and bit 0 of a user's port mask. The value 6 itself never names a port, which lets
// HighFrameRateUser use it for "no port".
constexpr unsigned PortCount = 6;
constexpr unsigned ControllerTypes = 13;
constexpr unsigned PlayerMembers = 6;
constexpr unsigned RecorderMembers = 12;
// Slot numbers run from 1 to 8, while the parameter groups are indexed from 0. Functions that
// write a slot therefore subtract 1 first.
constexpr unsigned UserSlots = 8;
constexpr unsigned ResourceRemote = 1;
constexpr unsigned ResourceEmptyUser = 7;
// Controller type 4 is the one that PortResourceOfType maps to resource 7, so this constant and
// ResourceEmptyUser describe the same kind of port from two sides and must change together.
constexpr unsigned EmptyUserType = 4;
constexpr unsigned EditRecorderResource = 8;

// Indexed by controller type (0 none, 1 to 12).
constexpr unsigned PortResourceOfType[ControllerTypes] = {0, 1, 6, 9, 7, 2, 3, 4, 4, 5, 5, 5, 8};
// Same index as the table above, with a different bit for each type from 1 to 12. ExtraUsers
// repeats the flags of types 2, 3 and 9 as literals, so a change here has to be carried over
// there.
constexpr unsigned UserFlagsOfType[ControllerTypes] = {0,     0x2,   0x80,   0x1,    0x400,  0x4,   0x40,
                                                       0x200, 0x2000, 0x100, 0x1000, 0x4000, 0x800};

// Relies on the parameters of a group having consecutive ids: index 0 is the "_1" parameter and
// index 5 the sixth. There is no range check, so callers must keep the index within the group.
CONFIGPARAM Member(CONFIGPARAM first, unsigned index)
{
    return static_cast<CONFIGPARAM>(first + index);
}

// Rebuilds the users of one store. The work tables hold, per port and
// controller type: A the players driven (primary, and secondary in
// secondary mode 1), B the recorders driven (the same), C the players driven
// as secondary in secondary mode 0, D a mark that some recorder is.
class UserLayout
{
public:
    // The counts are read once and capped, so that later loops stay inside the player and recorder
    // groups. Four recorders give the mask 0xF. allRecorders is computed from the member
    // recorders, which works because recorders is declared before it; reordering the members would
    // break this.
    UserLayout(CConfigControl& store_, CConfigControl& candidate_)
        : store(store_), candidate(candidate_),
          players(std::min(store_.GetIntegerParameterValue(CFG_PARAM_NB_PLAYER), PlayerMembers)),
          recorders(std::min(store_.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER), RecorderMembers)),
          allRecorders((1u << recorders) - 1u)
    {
    }

    // The order of the steps matters. RemoteCounts stores counts that RemoteMode reads back,
    // RemoteMode lists the ports ScanChannels needs for type 1, and the users can be created once
    // the tables are full. Tables and counters accumulate, so an object is good for one call.
    void Rebuild()
    {
        RemoteCounts();
        RemoteMode();
        ScanChannels();
        if (remoteMode)
            SpreadRemotePlayers();
        CreateUsers();
        HighFrameRateUser();
        if (remoteMode)
            ExtraUsers();
        // Slots behind the last user still hold the previous layout and are emptied. Three users
        // leave nextSlot at 4; with one extra user, clearing starts at slot 5. With eight slots
        // taken the loop does not run.
        for (unsigned slot = nextSlot + extraSlots; slot <= UserSlots; ++slot)
            ClearSlot(slot);
        // The three counts differ on purpose. With two users that drive players, one that drives
        // recorders alone and one HXQ user, userCount is 3 and nextSlot is 5, so the count is 2,
        // the minimum 3 and the maximum 4. Extra users enter none of them.
        Write(CFG_PARAM_NB_USER, userCount - hxqUsersWritten);
        Write(CFG_PARAM_MINIMUM_NB_USER, userCount);
        Write(CFG_PARAM_MAXIMUM_NB_USER, nextSlot - 1);
        // These writes come after the users and the clearing, so the last two slots end with these
        // recorder and resource values whatever the steps above put there.
        Write(CFG_PARAM_REC_USER_7, allRecorders);
        Write(CFG_PARAM_REC_USER_8, allRecorders);
        Write(CFG_PARAM_RES_USER_7, 1);
        Write(CFG_PARAM_RES_USER_8, 1);
        // Has to stay last, so that the copy carries the finished layout. A candidate with
        // external data is not overwritten; from this class it receives just the edit recorder
        // mask written in WriteUser.
        if (!candidate.HasExternalData())
            candidate.CopyDataFrom(store.Adapter());
    }

private:
    unsigned Read(CONFIGPARAM id) const { return store.GetIntegerParameterValue(id); }
    // The results of the validating writes are not used: a refused value
    // leaves its parameter as it was and the rebuild goes on.
    void Write(CONFIGPARAM id, unsigned value) { store.SetParamValue(id, value); }

    // Falls back to port 0 when no port carries a remote, so the result can always be used as an
    // index into the tables.
    unsigned FirstRemotePort() const { return remoteList.empty() ? 0 : remoteList.front(); }

    // Brings the stored remote counts in line with the mode before anything reads them. Without
    // the dual mode the stored count is kept and adjusted in a few cases; with it, the counts are
    // derived anew from the store's remote count.
    void RemoteCounts()
    {
        if (Read(CFG_PARAM_DUAL_PYV_ENABLED) != 1) {
            unsigned n = Read(CFG_PARAM_NB_REMOTE);
            // The first remote holds up to three players and the second takes the rest: five
            // players give two remotes with two players on the second. The player count is capped
            // at 6, so the second never gets more than three.
            if (store.IsPYVZUBCtrlEnabled()) {
                if (players <= 3) {
                    Write(CFG_PARAM_NB_REMOTE, 1);
                    Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 1);
                } else {
                    Write(CFG_PARAM_NB_REMOTE, 2);
                    Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, players - 3);
                }
                return;
            }
            // One remote is taken off the stored count, but never the last one. The test on the
            // ports limits this to a stored count that covers the remotes found there: a count of
            // 3 with two or three remotes in ports becomes 2. The local n is lowered too, because
            // the next check must see the new count.
            if (store.IsTrue(CFG_PARAM_HXQ_ONOFF) && store.IsTrue(CFG_PARAM_HXQ_ARKUVANE_ONLY) && n > 1 &&
                store.GetRemoteCountInPorts() <= n) {
                n = n - 1;
                Write(CFG_PARAM_NB_REMOTE, n);
            }
            // Four players on two remotes are split 3 + 1 instead of 2 + 2 when the mix check
            // refuses. The stored 1 sets secondRemote later, which selects the masks 0x7 and 0x8.
            // The impact output is needed for the call and not evaluated.
            AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact{};
            if (n == 2 && players == 4 && !store.CheckMixAllowedForPlayer(2, impact) &&
                Read(CFG_PARAM_VIDEO_MODE) != 3)
                Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 1);
            return;
        }
        unsigned const half = players / 2;
        bool const hxqOnly = store.IsArkuvaneOnly();
        // With hxqOnly, one remote is moved from the normal count to the HXQ count: a total of 3
        // is stored as 2 + 1, otherwise as 3 + 0. The normal count stops at 4, so a total of 5
        // becomes 4 + 1 or 4 + 0.
        switch (store.GetRemoteCount()) {
        case 3:
            Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, half);
            if (hxqOnly) {
                Write(CFG_PARAM_NB_REMOTE, 2);
                Write(CFG_PARAM_NB_HXQ_REMOTE, 1);
                Write(CFG_PARAM_OPERATOR1_NB_REMOTE, 1);
                Write(CFG_PARAM_OPERATOR2_NB_REMOTE, 1);
            } else {
                Write(CFG_PARAM_NB_REMOTE, 3);
                Write(CFG_PARAM_OPERATOR2_NB_REMOTE, 1);
                Write(CFG_PARAM_NB_HXQ_REMOTE, 0);
            }
            break;
        // Operator counts that a case does not write keep their stored values, and
        // SpreadRemotePlayers reads them later to choose the masks.
        case 4:
            Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 1);
            if (hxqOnly) {
                Write(CFG_PARAM_NB_REMOTE, 3);
                Write(CFG_PARAM_NB_HXQ_REMOTE, 1);
                Write(CFG_PARAM_OPERATOR2_NB_REMOTE, 1);
            } else {
                Write(CFG_PARAM_NB_REMOTE, 4);
                Write(CFG_PARAM_NB_HXQ_REMOTE, 0);
            }
            break;
        case 5:
            Write(CFG_PARAM_NB_REMOTE, 4);
            Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 1);
            Write(CFG_PARAM_NB_HXQ_REMOTE, hxqOnly ? 1 : 0);
            break;
        case 6:
            Write(CFG_PARAM_NB_REMOTE, 4);
            Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, 1);
            Write(CFG_PARAM_NB_HXQ_REMOTE, 0);
            break;
        // Takes all totals outside 3 to 6, including 0 and 1, and sets up two remotes, one for
        // each operator, with half of the players on the second.
        default:
            Write(CFG_PARAM_NB_REMOTE, 2);
            Write(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE, half);
            Write(CFG_PARAM_NB_HXQ_REMOTE, 0);
            Write(CFG_PARAM_OPERATOR1_NB_REMOTE, 1);
            Write(CFG_PARAM_OPERATOR2_NB_REMOTE, 1);
            break;
        }
    }

    // Loads the remote state for the later steps. Outside the remote mode the fields keep their
    // zero defaults, which is what makes HighFrameRateUser return at once and CreateUsers skip its
    // first pass.
    void RemoteMode()
    {
        remoteMode = store.IsModePyv();
        if (!remoteMode) {
            for (unsigned n = 0; n < PlayerMembers; ++n)
                Write(Member(CFG_PARAM_REMOTE_CTRL_PLAY_1, n), 0);
            return;
        }
        activeRemotes = store.GetActiveRemoteCountBoundedByPlayerCount();
        // Just the exact value 1 selects the 3 + 1 split; a count of 2 or 3 is not treated as a
        // special case.
        secondRemote = Read(CFG_PARAM_NB_PLAY_ON_SECOND_REMOTE) == 1;
        hxqRemotes = store.GetHxqRemoteCount();
        // All six members are written, not just the configured players, so that a player removed
        // from the configuration does not keep an old value.
        for (unsigned n = 0; n < PlayerMembers; ++n)
            Write(Member(CFG_PARAM_REMOTE_CTRL_PLAY_1, n),
                  n < players && Read(Member(CFG_PARAM_PLAY_CTRL_1, n)) == 1 ? 3 : 0);
        // The list is in ascending port order, and its positions count: entry i later receives
        // mask i. It must be read before WriteUser starts to rewrite the port resources.
        for (unsigned port = 0; port < PortCount; ++port)
            if (Read(Member(CFG_PARAM_RS422_RESOURCE_1, port)) == ResourceRemote)
                remoteList.push_back(port);
    }

    // Assignments naming a port or controller type that does not exist
    // drive nothing.
    static bool InTable(unsigned port, unsigned type) { return port < PortCount && type < ControllerTypes; }

    // Turns the assignments of players and recorders into the tables A to D. Players on remotes
    // are all gathered on the first remote port here; SpreadRemotePlayers divides them afterwards.
    void ScanChannels()
    {
        for (unsigned i = 0; i < players; ++i) {
            unsigned const bit = 1u << i;
            unsigned const type = Read(Member(CFG_PARAM_PLAY_CTRL_1, i));
            if (type != 0) {
                unsigned port = Read(Member(CFG_PARAM_PLAY_PORT_1, i));
                // For type 1 the stored port number is not used, as the port follows from where
                // the remotes are connected.
                if (type == 1) {
                    port = FirstRemotePort();
                    remotePlayers |= bit;
                }
                if (InTable(port, type)) {
                    // Marked for primary assignments alone. A port that drives players solely as a
                    // secondary controller in mode 1 enters A without this mark, so its user takes
                    // a slot but is not added to userCount.
                    drivesPlayers[port] = true;
                    A[port][type] |= bit;
                }
            }
            unsigned const secondaryType = Read(Member(CFG_PARAM_PLAY_SECONDARY_CTRL_1, i));
            unsigned const secondaryPort = Read(Member(CFG_PARAM_PLAY_SECONDARY_PORT_1, i));
            unsigned const secondaryMode = Read(Member(CFG_PARAM_PLAY_SECONDARY_MODE_1, i));
            if (type != 0)
                Write(Member(CFG_PARAM_PLAY_CTRLED_BY_1, i), 0);
            unsigned const number = i + 1;
            // The default recorder is stored 0-based and has the same number as the player;
            // players beyond the last recorder share the last one. With six players and four
            // recorders, players 4, 5 and 6 all get 3. Without recorders the value is 0.
            Write(Member(CFG_PARAM_PLAY_DEFAULT_REC_1, i),
                  number <= recorders ? number - 1 : (recorders == 0 ? 0 : recorders - 1));
            // A secondary controller counts only beside a primary one. Mode 0 puts the player in
            // C, which makes it visible to the user without control; any other mode puts it in A
            // like a primary assignment.
            if (type != 0 && secondaryType != 0 && InTable(secondaryPort, secondaryType))
                (secondaryMode == 0 ? C : A)[secondaryPort][secondaryType] |= bit;
        }
        for (unsigned j = 0; j < recorders; ++j) {
            unsigned const type = Read(Member(CFG_PARAM_REC_CTRL_1, j));
            // Without a primary controller the recorder is skipped whole, so its secondary
            // assignment has no effect either.
            if (type == 0)
                continue;
            unsigned const bit = 1u << j;
            unsigned const port = type == 1 ? FirstRemotePort() : Read(Member(CFG_PARAM_REC_PORT_1, j));
            if (InTable(port, type))
                B[port][type] |= bit;
            unsigned const secondaryType = Read(Member(CFG_PARAM_REC_SECONDARY_CTRL_1, j));
            unsigned const secondaryPort = Read(Member(CFG_PARAM_REC_SECONDARY_PORT_1, j));
            unsigned const secondaryMode = Read(Member(CFG_PARAM_REC_SECONDARY_MODE_1, j));
            Write(Member(CFG_PARAM_REC_CTRLED_BY_1, j), 0);
            if (secondaryType == 0 || !InTable(secondaryPort, secondaryType))
                continue;
            // In mode 0 the port gets a mark and no recorder bit. The mark is enough for
            // CreateUsers to make a user, but the recorder does not appear in that user's control
            // mask.
            if (secondaryMode == 0)
                D[secondaryPort][secondaryType] = true;
            else
                B[secondaryPort][secondaryType] |= bit;
        }
    }

    // The n-th and the (n+1)-th players of a set, as a mask.
    static unsigned TwoPlayersFrom(unsigned set, unsigned first)
    {
        // first counts from 0 within the set. For the set 0x2D (bits 0, 2, 3 and 5) and first = 2
        // the result is 0x28. A set with too few members gives a mask with one bit or none.
        unsigned mask = 0;
        for (unsigned i = 0, seen = 0; i < 32 && seen < first + 2; ++i) {
            if ((set & (1u << i)) == 0)
                continue;
            if (seen >= first)
                mask |= 1u << i;
            ++seen;
        }
        return mask;
    }

    // Divides the players gathered on the first remote port among the remotes, by a table over the
    // number of remote players and active remotes. It changes A, drivesPlayers and activeRemotes,
    // all of which CreateUsers relies on, so it has to run before it.
    void SpreadRemotePlayers()
    {
        unsigned const spread = static_cast<unsigned>(std::popcount(remotePlayers));
        if (activeRemotes >= 2) {
            // No more remotes stay active than there are remote ports or remote players. Three
            // active remotes with two remote ports become 2, and the lowered value also serves
            // CreateUsers and HighFrameRateUser.
            activeRemotes = std::min({activeRemotes, static_cast<unsigned>(remoteList.size()), spread});
            // Starts at 1 because ScanChannels has already marked the first remote port. Without
            // these marks the users of the other remotes would be missing from userCount.
            for (unsigned i = 1; i < activeRemotes && i < 5; ++i)
                drivesPlayers[remoteList[i]] = true;
        }
        bool const dual = Read(CFG_PARAM_DUAL_PYV_ENABLED) == 1;
        bool const op1 = Read(CFG_PARAM_OPERATOR1_NB_REMOTE) == 1;
        bool const op2 = Read(CFG_PARAM_OPERATOR2_NB_REMOTE) == 1;
        bool const sixBySix = players == 6 && recorders == 6;
        std::vector<unsigned> sets;
        // The tens digit is the number of remote players and the units digit the active remotes,
        // so 42 means four players on two remotes. Bit 0 of a mask is the first player. A pair
        // without a case leaves sets empty, and the first remote keeps what ScanChannels gathered.
        switch (spread * 10 + activeRemotes) {
        case 22: sets = {0x1, 0x2}; break;
        case 23: sets = {0x3, 0x4}; break;
        case 24: sets = secondRemote ? std::vector<unsigned>{0x3, 0x4} : std::vector<unsigned>{0x2, 0xC}; break;
        case 32: sets = {0x3, 0x4}; break;
        case 33: sets = {0x1, 0x2, 0x4}; break;
        case 34: sets = {0x3, 0x4, 0x8}; break;
        case 42:
            // The one case that picks from the actual remote players: the first two go to one
            // remote, the next two to the other. The other cases use fixed masks.
            if (dual)
                sets = {TwoPlayersFrom(remotePlayers, 0), TwoPlayersFrom(remotePlayers, 2)};
            else if ((sixBySix && store.GetCodecType() != 2) || secondRemote)
                sets = {0x7, 0x8};
            else
                sets = {0x3, 0xC};
            break;
        case 43:
            // An empty mask holds the place of a remote without players, so that the following
            // mask still reaches the right port: in {0x3, 0x0, 0xC} the third remote gets players
            // 3 and 4.
            sets = dual && op1 ? std::vector<unsigned>{0x3, 0x0, 0xC}
                   : dual      ? std::vector<unsigned>{0x1, 0x2, 0xC}
                               : std::vector<unsigned>{0x3, 0x4, 0x8};
            break;
        case 44:
            // Each half is chosen by its own operator flag. With op1 set and op2 not, the result
            // is {0x3, 0x0, 0x4, 0x8}.
            if (dual) {
                sets = op1 ? std::vector<unsigned>{0x3, 0x0} : std::vector<unsigned>{0x1, 0x2};
                sets.insert(sets.end(), op2 ? std::initializer_list<unsigned>{0xC, 0x0}
                                            : std::initializer_list<unsigned>{0x4, 0x8});
            } else {
                sets = {0x1, 0x2, 0x4, 0x8};
            }
            break;
        case 52:
            sets = sixBySix       ? std::vector<unsigned>{0x7, 0x18}
                   : secondRemote ? std::vector<unsigned>{0x7, 0x8}
                                  : std::vector<unsigned>{0x3, 0xC};
            break;
        case 53:
            sets = sixBySix ? std::vector<unsigned>{0x7, 0x8, 0x10} : std::vector<unsigned>{0x3, 0x4, 0x8};
            break;
        case 54:
            sets = sixBySix ? std::vector<unsigned>{0x3, 0x4, 0x8, 0x10} : std::vector<unsigned>{0x1, 0x2, 0x4, 0x8};
            break;
        case 62: sets = {0x7, 0x38}; break;
        case 63:
            sets = dual && op1 ? std::vector<unsigned>{0x7, 0x0, 0x38}
                   : dual      ? std::vector<unsigned>{0x3, 0x4, 0x38}
                               : std::vector<unsigned>{0x7, 0x18, 0x20};
            break;
        case 64:
            if (dual) {
                sets = op1 ? std::vector<unsigned>{0x7, 0x0} : std::vector<unsigned>{0x3, 0x4};
                sets.insert(sets.end(), op2 ? std::initializer_list<unsigned>{0x38, 0x0}
                                            : std::initializer_list<unsigned>{0x18, 0x20});
            } else {
                sets = {0x7, 0x8, 0x10, 0x20};
            }
            break;
        default:
            break;
        }
        // The masks replace what was in the table. The loop stops at the shorter of the two lists,
        // so a mask without a port is dropped.
        for (unsigned i = 0; i < sets.size() && i < remoteList.size(); ++i)
            A[remoteList[i]][1] = sets[i];
        // The first remote controls at most the first three players. This matters when no case
        // matched and all remote players are still gathered here: 0xF becomes 0x7, while 0x3
        // stays.
        unsigned& first = A[FirstRemotePort()][1];
        first = std::min(first, 7u);
    }

    // False when all eight slots are taken: the user is dropped and logged,
    // and the counts leave it out.
    bool TakeSlot(unsigned port, unsigned type)
    {
        // This is a check alone; the caller advances nextSlot after it has filled the slot. With
        // all slots taken nextSlot stands at 9.
        if (nextSlot <= UserSlots)
            return true;
        syslog(LOG_WARNING, "User configuration: more than %u users; the user of port %u (controller %u) is dropped",
               UserSlots, port, type);
        return false;
    }

    // Fills the next slot for one port and controller type from the tables, then advances the
    // counters. CreateUsers calls it in the order in which the users are to be numbered.
    void WriteUser(unsigned port, unsigned type, unsigned recorderSet)
    {
        // The port's resource follows its controller even when the user
        // itself no longer fits.
        Write(Member(CFG_PARAM_RS422_RESOURCE_1, port), PortResourceOfType[type]);
        if (!TakeSlot(port, type))
            return;
        unsigned const slot = nextSlot - 1;
        unsigned const driven = A[port][type];
        // The user sees both its driven players and those in C, but controls the driven ones
        // alone. With A = 0x1 and C = 0x2 the masks are 0x3 and 0x1, and the player count is 1.
        Write(Member(CFG_PARAM_PLAY_USER_1, slot), driven | C[port][type]);
        Write(Member(CFG_PARAM_CTRL_PLAY_USER_1, slot), driven);
        Write(Member(CFG_PARAM_REC_USER_1, slot), allRecorders);
        Write(Member(CFG_PARAM_CTRL_REC_USER_1, slot), recorderSet);
        unsigned count = 0;
        for (unsigned i = 0; i < players; ++i) {
            if ((driven & (1u << i)) == 0)
                continue;
            ++count;
            // The first driven player with an edit recorder number decides; the number is kept in
            // a member, so later users of type 12 keep their normal recorder mask. Recorder 3
            // gives the mask 0x4, which replaces the one written above.
            if (remoteMode && type == 12 && editRecorder == 0) {
                editRecorder = Read(Member(CFG_PARAM_EDITREC_REC_CONTROL_PGM_1, i));
                // A recorder number beyond the mask drives no recorder.
                if (editRecorder != 0 && editRecorder <= 32) {
                    CONFIGPARAM const id = Member(CFG_PARAM_CTRL_REC_USER_1, slot);
                    Write(id, 1u << (editRecorder - 1));
                    // The candidate is written directly as well, since a candidate with external
                    // data does not get the copy at the end of Rebuild.
                    candidate.SetParamValue(id, 1u << (editRecorder - 1));
                }
            }
        }
        Write(Member(CFG_PARAM_NB_CTRL_PLAY_USER_1, slot), count);
        Write(Member(CFG_PARAM_HXQ_MODE_USER_1, slot), 0);
        // The first user gets two more bits than the others: type 2 yields 0xB8 in slot 1 and 0xA0
        // in any later slot.
        Write(Member(CFG_PARAM_RES_USER_1, slot), UserFlagsOfType[type] | (nextSlot == 1 ? 0x38u : 0x20u));
        // Bits 0 to 5 name the port and 0x40 marks the first user, so a first user on port 0 gets
        // 0x41. ExtraUsers reads these masks back to see which ports are in use.
        Write(Member(CFG_PARAM_COM_USER_1, slot), (1u << port) | (nextSlot == 1 ? 0x40u : 0u));
        ++nextSlot;
        if (drivesPlayers[port])
            ++userCount;
    }

    // Makes a user without players or recorders for a port set to resource 7. The resource is
    // already right and is not written again. Unlike in WriteUser, the user is counted whether or
    // not the port drives players.
    void WriteEmptyUser(unsigned port)
    {
        if (!TakeSlot(port, EmptyUserType))
            return;
        unsigned const slot = nextSlot - 1;
        Write(Member(CFG_PARAM_PLAY_USER_1, slot), 0);
        Write(Member(CFG_PARAM_CTRL_PLAY_USER_1, slot), 0);
        Write(Member(CFG_PARAM_REC_USER_1, slot), 0);
        Write(Member(CFG_PARAM_CTRL_REC_USER_1, slot), 0);
        Write(Member(CFG_PARAM_HXQ_MODE_USER_1, slot), 0);
        Write(Member(CFG_PARAM_RES_USER_1, slot), 0x400);
        Write(Member(CFG_PARAM_COM_USER_1, slot), 1u << port);
        ++nextSlot;
        ++userCount;
    }

    void CreateUsers()
    {
        bool const dual = Read(CFG_PARAM_DUAL_PYV_ENABLED) == 1;
        // The passes fix the numbering: remotes first, then other controllers that drive players,
        // then those with just recorders or secondary players, and last the empty users. When
        // there are more than eight, the later passes lose theirs.
        for (unsigned pass = remoteMode ? 0 : 1; pass <= 3; ++pass) {
            for (unsigned port = 0; port < PortCount; ++port) {
                if (pass == 3) {
                    // Earlier passes may have rewritten the resource, so it is read afresh here.
                    // The table checks keep out a port whose type 4 controller has had its user
                    // already, as that leaves the resource at 7 too.
                    if (Read(Member(CFG_PARAM_RS422_RESOURCE_1, port)) == ResourceEmptyUser &&
                        A[port][EmptyUserType] == 0 && B[port][EmptyUserType] == 0 && C[port][EmptyUserType] == 0 &&
                        !D[port][EmptyUserType])
                        WriteEmptyUser(port);
                    continue;
                }
                for (unsigned type = 0; type < ControllerTypes; ++type) {
                    bool qualifies = false;
                    if (pass == 0) {
                        unsigned const created = nextSlot - 1;
                        // In dual mode a remote gets a user even when its mask is empty. This pass
                        // runs first and goes through the ports in ascending order, so the number
                        // of users made so far is also the position of the next remote in the
                        // list.
                        qualifies = type == 1 && (A[port][1] != 0 || (dual && created < 4 && created < activeRemotes &&
                                                                      created < remoteList.size() &&
                                                                      remoteList[created] == port));
                    } else if (pass == 1) {
                        qualifies = type != 1 && A[port][type] != 0;
                    } else {
                        // Requires an empty A, so a pair that got its user for its players is not
                        // given a second one.
                        qualifies = A[port][type] == 0 && (B[port][type] != 0 || C[port][type] != 0 || D[port][type]);
                    }
                    if (qualifies) {
                        WriteUser(port, type, B[port][type]);
                        // A port gets at most one user in each pass, for the lowest type that
                        // qualifies.
                        break;
                    }
                }
            }
        }
    }

    // Adds one user for the HXQ remote behind those of CreateUsers. PortCount and 1 are passed to
    // TakeSlot just for the log text.
    void HighFrameRateUser()
    {
        if (hxqRemotes == 0 || !TakeSlot(PortCount, 1))
            return;
        unsigned const slot = nextSlot - 1;
        Write(Member(CFG_PARAM_RES_USER_1, slot), 2);
        unsigned const port = activeRemotes <= 5 ? store.GetPortOfRemote(activeRemotes) : PortCount;
        // No remote at that position: no port.
        Write(Member(CFG_PARAM_COM_USER_1, slot), port < PortCount ? 1u << port : 0u);
        Write(Member(CFG_PARAM_NB_CTRL_PLAY_USER_1, slot), 0);
        Write(Member(CFG_PARAM_PLAY_USER_1, slot), 0);
        Write(Member(CFG_PARAM_CTRL_PLAY_USER_1, slot), 0);
        Write(Member(CFG_PARAM_REC_USER_1, slot), 0);
        Write(Member(CFG_PARAM_CTRL_REC_USER_1, slot), 0);
        Write(Member(CFG_PARAM_HXQ_MODE_USER_1, slot), 1);
        ++nextSlot;
        ++userCount;
        // Counted in userCount and here, so that Rebuild can take it out of the user count while
        // it stays in the minimum.
        ++hxqUsersWritten;
    }

    // Gives a slot to controllers that are connected but drive nothing, going by the port resource
    // (6, 9 or 5). Port 0 is left out. nextSlot is not moved, which keeps these users out of the
    // stored counts; extraSlots tells Rebuild where clearing starts.
    void ExtraUsers()
    {
        unsigned taken = 0;
        // Covers the slots filled so far, including the one of HighFrameRateUser. The 0x40 bit of
        // the first user does no harm, as ports go up to bit 5.
        for (unsigned slot = 0; slot + 1 < nextSlot; ++slot)
            taken |= Read(Member(CFG_PARAM_COM_USER_1, slot));
        for (unsigned port = 1; port < PortCount; ++port) {
            unsigned const resource = Read(Member(CFG_PARAM_RS422_RESOURCE_1, port));
            unsigned const flags = resource == 6 ? 0x80u : resource == 9 ? 0x1u : resource == 5 ? 0x100u : 0u;
            if (flags == 0 || (taken & (1u << port)) != 0)
                continue;
            unsigned const slotNumber = nextSlot + extraSlots;
            if (slotNumber > UserSlots) {
                syslog(LOG_WARNING, "User configuration: no slot left for the controller of port %u", port);
                continue;
            }
            unsigned const slot = slotNumber - 1;
            Write(Member(CFG_PARAM_PLAY_USER_1, slot), 0);
            Write(Member(CFG_PARAM_CTRL_PLAY_USER_1, slot), 0);
            Write(Member(CFG_PARAM_REC_USER_1, slot), allRecorders);
            Write(Member(CFG_PARAM_CTRL_REC_USER_1, slot), 0);
            Write(Member(CFG_PARAM_COM_USER_1, slot), 1u << port);
            Write(Member(CFG_PARAM_RES_USER_1, slot), flags);
            ++extraSlots;
        }
    }

    // Takes the 1-based slot number, unlike the slot variables elsewhere, which are already
    // 0-based.
    void ClearSlot(unsigned slotNumber)
    {
        unsigned const slot = slotNumber - 1;
        for (CONFIGPARAM first : {CFG_PARAM_PLAY_USER_1, CFG_PARAM_CTRL_PLAY_USER_1, CFG_PARAM_REC_USER_1,
                                  CFG_PARAM_CTRL_REC_USER_1, CFG_PARAM_RES_USER_1, CFG_PARAM_COM_USER_1,
                                  CFG_PARAM_HXQ_MODE_USER_1})
            Write(Member(first, slot), 0);
    }

    CConfigControl& store;
    CConfigControl& candidate;
    unsigned const players;
    unsigned const recorders;
    unsigned const allRecorders;

    bool remoteMode = false;
    bool secondRemote = false;
    unsigned activeRemotes = 0;
    unsigned hxqRemotes = 0;
    // Ports with a remote, 0-based and ascending; filled in remote mode alone.
    std::vector<unsigned> remoteList;
    // Bit i is set when player i has controller type 1. SpreadRemotePlayers takes the number of
    // bits as its player count.
    unsigned remotePlayers = 0;
    unsigned A[PortCount][ControllerTypes] = {};
    unsigned B[PortCount][ControllerTypes] = {};
    unsigned C[PortCount][ControllerTypes] = {};
    bool D[PortCount][ControllerTypes] = {};
    bool drivesPlayers[PortCount] = {};

    // Number of the next free slot, from 1; 9 when all are taken. nextSlot - 1 is thus the number
    // of users made so far.
    unsigned nextSlot = 1;
    unsigned extraSlots = 0;
    // Counts users whose port drives players, plus empty and HXQ users; it can be lower than the
    // number of slots in use.
    unsigned userCount = 0;
    unsigned hxqUsersWritten = 0;
    unsigned editRecorder = 0;
};

} // namespace

// A fresh object for each call, so tables and counters start at zero. Both stores are held by
// reference and have to outlive the call, which they do here.
void CConfigControl::ResetUserConfiguration(CConfigControl& candidate)
{
    UserLayout(*this, candidate).Rebuild();
}

// Derives both ports from the port resources. WriteUser sets resource 8 for controller type 12, so
// after a user reset this has to run again to follow the new layout.
void CConfigControl::UpdateEditRecRS422Ports()
{
    // Both are reset first, so that a port that no longer has an edit recorder does not remain
    // stored when fewer than two are found.
    ResetParam(CFG_PARAM_EDIT_REC1_RS422);
    ResetParam(CFG_PARAM_EDIT_REC2_RS422);
    bool first = true;
    for (unsigned n = 1; n <= PortCount; ++n) {
        if (GetIntegerParameterValue(Member(CFG_PARAM_RS422_RESOURCE_1, n - 1)) != EditRecorderResource)
            continue;
        // Ports are stored 1-based. Resource 8 on the second and fifth port gives 2 and 5; a
        // further match would replace the second value.
        SetParamValue(first ? CFG_PARAM_EDIT_REC1_RS422 : CFG_PARAM_EDIT_REC2_RS422, n);
        first = false;
    }
}

// Numbers the addresses of modules 2 to 8 from that of module 1, separately for both network
// ports. Masks and gateways get just their last byte from module 1.
void CConfigControl::IncrementIpIOValue()
{
    // The first parameter (the address) of each module's block of six:
    // address, mask and gateway of port 1, then of port 2.
    static constexpr CONFIGPARAM modules[8] = {
        CFG_PARAM_VIDEO_NETWORK_PORT_MODULE1_PORT1_IPADDRESS, CFG_PARAM_VIDEO_NETWORK_PORT_MODULE2_PORT1_IPADDRESS,
        CFG_PARAM_VIDEO_NETWORK_PORT_MODULE3_PORT1_IPADDRESS, CFG_PARAM_VIDEO_NETWORK_PORT_MODULE4_PORT1_IPADDRESS,
        CFG_PARAM_VIDEO_NETWORK_PORT_MODULE5_PORT1_IPADDRESS, CFG_PARAM_VIDEO_NETWORK_PORT_MODULE6_PORT1_IPADDRESS,
        CFG_PARAM_VIDEO_NETWORK_PORT_MODULE7_PORT1_IPADDRESS, CFG_PARAM_VIDEO_NETWORK_PORT_MODULE8_PORT1_IPADDRESS,
    };
    // With two addresses per module the step is 2, which leaves room for the second port's address
    // between two modules.
    unsigned const stepPerModule = hardware.UseSingleIpAddress() ? 1 : 2;
    for (unsigned port = 0; port < 2; ++port) {
        // Maps module, port and field to an id: which is 0 for the address, 1 for the mask and 2
        // for the gateway. It depends on the six ids of a block being consecutive.
        auto field = [port](unsigned module, unsigned which) {
            return static_cast<CONFIGPARAM>(modules[module] + 3 * port + which);
        };
        unsigned char a, b, c, d8, maskLast, gatewayLast, x;
        GetIPAddressFields(field(0, 0), a, b, c, d8);
        GetIPAddressFields(field(0, 1), x, x, x, maskLast);
        GetIPAddressFields(field(0, 2), x, x, x, gatewayLast);
        // The last byte keeps the numbering of the modules; it steps over
        // 255 and wraps, and the address rules judge the result.
        unsigned d = d8;
        unsigned step = 0;
        for (unsigned module = 1; module < 8; ++module) {
            // A module whose address is not available does not use up a number, so the available
            // ones stay evenly spaced.
            if (IsParamAvailable(field(module, 0))) {
                step += stepPerModule;
                // d keeps the shift for the modules that follow. From 252 with step 1 the results
                // are 253 and 254; then 255 is hit, d becomes 254, and the next ones are 1 and 2,
                // so 0 is passed over as well.
                if (d + step == 255)
                    d += 2;
                SetParamValue(field(module, 0),
                              IpConverter::MakeIpAddress(a, b, c, static_cast<unsigned char>((d + step) & 0xFF)));
            }
            for (unsigned which = 1; which <= 2; ++which) {
                if (!IsParamAvailable(field(module, which)))
                    continue;
                unsigned char o1, o2, o3, o4;
                // The module keeps its own first three bytes here and takes over the last one
                // alone.
                GetIPAddressFields(field(module, which), o1, o2, o3, o4);
                SetParamValue(field(module, which),
                              IpConverter::MakeIpAddress(o1, o2, o3, which == 1 ? maskLast : gatewayLast));
            }
        }
    }
}
