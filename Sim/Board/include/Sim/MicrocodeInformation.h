#pragma once
// The simulated microcode's version and information family: command 1
// answers the version at mailbox bytes 4 to 9, command 4 the information
// word at byte 4, and command 82 (shut down) starts the shutdown progress
// byte of the information block (window offset 0x101), which then steps
// from 0 to its final value 20 over a settable time.
#include "Sim/Microcode.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace Sim {

class MicrocodeInformation {
public:
    static constexpr std::uint8_t VersionCommand = 1;
    static constexpr std::uint8_t InformationCommand = 4;
    static constexpr std::uint8_t ShutDownCommand = 82;
    static constexpr std::size_t InformationBlockOffset = 0x100;
    static constexpr std::size_t ShutdownProgressOffset = 0x101;
    static constexpr std::uint8_t ShutdownDone = 20;

    explicit MicrocodeInformation(Microcode& microcode);
    ~MicrocodeInformation();
    MicrocodeInformation(const MicrocodeInformation&) = delete;
    MicrocodeInformation& operator=(const MicrocodeInformation&) = delete;

    // Six bytes: major, minor, then four of the microcode's own. The
    // default is 16.22, the first version the PC accepts.
    void SetVersion(const std::array<std::uint8_t, 6>& version);
    void SetInformation(std::uint16_t word);
    // How long the shutdown takes from command 82 to progress 20.
    void SetShutdownTime(std::chrono::milliseconds duration);
    bool ShutdownStarted() const;
    std::uint8_t ShutdownProgress();

private:
    Board::Reply StartShutdown();
    void Poll();

    Microcode& m_microcode;
    mutable std::mutex m_lock;
    std::array<std::uint8_t, 6> m_version{16, 22, 0, 0, 0, 0};
    std::uint16_t m_information = 0;
    std::chrono::milliseconds m_shutdownTime{200};
    std::optional<std::chrono::steady_clock::time_point> m_shutdownStart;
};

} // namespace Sim
