/*
 * Runs parameter rules against tables of settings and expected codes. RunTable gives each Case a
 * fresh CConfigControl, sets the codec generation if the row names one, writes the settings in
 * list order and compares the rule's return value with the expected code. With builds a row from a
 * shared base list, while Hardware and Gv4Board make the server description that a test hands to
 * its own store.
 */
#pragma once
// Helpers of the rule tests: stores built from a list of settings, tables of
// (settings, candidate, expected code), and hardware descriptions.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Dependencies/ServerHardware.h"
#include "Dependencies/VideoBoard.h"
#include "ParameterStore/Tests/StoreTestSupport.h"

namespace ValidationTestSupport {

using Setting = std::pair<CONFIGPARAM, unsigned>;
using Settings = std::vector<Setting>;
using RuleCode = std::int32_t;
using ParameterRule = RuleCode (*)(const CConfigControl&, unsigned);

// A refused Set ends the list: ASSERT_EQ returns from this function alone, so the caller carries
// on with the store as it then stands.
inline void Apply(CConfigControl& s, const Settings& settings)
{
    for (const auto& [id, value] : settings)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id << " = " << value;
}

// The changes go after the base, so when both name the same parameter Apply writes the value from
// the changes last. The base is taken by value and the caller's list stays as it was.
inline Settings With(Settings base, const Settings& changes)
{
    base.insert(base.end(), changes.begin(), changes.end());
    return base;
}

struct Case
{
    const char* name;
    Settings settings;
    unsigned value;
    int expected;
    std::uint32_t codecType = 0;  // 1 Gv3, 2 Gv4; 0 leaves the store's own
};

inline void RunTable(ParameterRule rule, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        CConfigControl s;
        if (c.codecType != 0)
            StoreTestSupport::SetCodecType(s, c.codecType);
        Apply(s, c.settings);
        // EXPECT_EQ lets the later rows run after a mismatch, and the name tells which row failed.
        EXPECT_EQ(rule(s, c.value), c.expected) << c.name;
    }
}

// Counts in the underlying number, so At(first, 2) is the parameter numbered two above first.
inline CONFIGPARAM At(CONFIGPARAM first, unsigned offset)
{
    return static_cast<CONFIGPARAM>(static_cast<std::uint32_t>(first) + offset);
}

// A 6U server with the given video board and multiviewer board (and its
// VP4Z option).
inline Qrv::Tavrolix::Hardware::ServerHardware Hardware(
    std::shared_ptr<Qrv::Tavrolix::Hardware::VideoBoard> board,
    Qrv::Tavrolix::Hardware::MultiviewerBoard::MultiviewerType multiviewerType =
        Qrv::Tavrolix::Hardware::MultiviewerBoard::NONE,
    bool vp4z = false)
{
    using SH = Qrv::Tavrolix::Hardware::ServerHardware;
    Qrv::Tavrolix::Hardware::MultiviewerBoard multiviewer{0, multiviewerType};
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, SH::WZ3_6U, SH::REDUNDANT, multiviewer, vp4z, false,
              false, SH::GBE_ZGN, std::move(board), SH::QP873, SH::USB, 171, true, SH::ZGN_10GB, SH::STRV,
              SH::RAM_1GB, 0, true);
}

inline std::shared_ptr<Qrv::Tavrolix::Hardware::VideoBoard> Gv4Board(
    Qrv::Tavrolix::Hardware::GV4::InterfaceType type, std::uint32_t fpgaRevision)
{
    using Qrv::Tavrolix::Hardware::GV4;
    return std::make_shared<GV4>(type, 0, GV4::Slots{}, fpgaRevision);
}

} // namespace ValidationTestSupport
