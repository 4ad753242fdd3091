/*
 * Builds the store that the bridge's tests convert from, reads union choices back from the
 * resulting tree and captures what the bridge logs. MakeStore wraps the hardware of MakeHardware,
 * and Put then changes single parameters. RecordedLog swaps the process-wide logger while it
 * lives, so it must exist before the call whose messages a test wants to see.
 */
#pragma once
// Stores, trees and a recording configuration logger for the bridge's
// tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Dependencies/Features.h"
#include "Dependencies/ServerHardware.h"
#include "Dependencies/VideoBoard.h"
#include "IPConfiguration/Logger.h"
#include "IPConfiguration/Tests/TreeFixture.h"
#include "ParameterStore/ConfigControl.h"

namespace BridgeTest {

using SH = Qrv::Tavrolix::Hardware::ServerHardware;

inline SH MakeHardware(SH::Chassis chassis = SH::WZ_ZUB, bool yond = false, bool vp4z = false)
{
    return SH(SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16, SH::KJ3P, chassis, SH::REDUNDANT,
              Qrv::Tavrolix::Hardware::MultiviewerBoard{0, Qrv::Tavrolix::Hardware::MultiviewerBoard::NONE}, vp4z,
              false, yond, SH::GBE_ZGN, std::make_shared<Qrv::Tavrolix::Hardware::GV3>(), SH::QP873, SH::USB, 171,
              true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB, 0, true);
}

inline std::unique_ptr<CConfigControl> MakeStore(SH::Chassis chassis = SH::WZ_ZUB, bool yond = false,
                                                 bool vp4z = false)
{
    return std::make_unique<CConfigControl>(MakeHardware(chassis, yond, vp4z),
                                            Qrv::Tavrolix::Configuration::Features());
}

// A refused value ends Put at once, leaving the remaining pairs unset, but the calling test itself
// goes on.
inline void Put(CConfigControl& s, std::initializer_list<std::pair<CONFIGPARAM, unsigned>> values)
{
    for (const auto& [id, value] : values)
        ASSERT_EQ(s.Set(id, value), CFG_RC_OK) << id << " = " << value;
}

// The first alternative of a union.
inline std::string Kind(const Tree::Cfg& c, const std::string& uri)
{
    const auto& value = c.GetUnionParameter(Tree::URI(uri))->GetValue();
    return value.empty() ? std::string() : value.front();
}

// Every critical message of the configuration logger while it lives.
class RecordedLog
{
public:
    // The sink captures this object, so nothing may log through it after destruction; the
    // destructor replaces it for that reason.
    RecordedLog()
    {
        Qrv::Tavrolix::Configuration::Log() = Qrv::Tavrolix::Configuration::Logger(
            [this](const char* text) {
                std::lock_guard<std::mutex> lock(mutex);
                messages.emplace_back(text);
            },
            [](const char*) {}, [](const char*) {});
    }
    // Puts back a default logger, not the previous one, so two recorders must not be nested.
    ~RecordedLog() { Qrv::Tavrolix::Configuration::Log() = Qrv::Tavrolix::Configuration::Logger(); }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Empties the record, so a second call returns just what was logged since the first.
        return std::exchange(messages, {});
    }

private:
    std::mutex mutex;
    std::vector<std::string> messages;
};

} // namespace BridgeTest
