#pragma once
// The simulated board behind the shared RAM front end, opened as the hub
// would have it, for programs that drive whole modules outside the test
// fixtures (fuzz targets, benchmarks). Lives for the whole process.
#include <BrzBase.h>
#include <ComramDriverApi.h>
#include <CommandRunner.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <Sim/Board.h>
#include <Sim/SetUidIdentity.h>
#include <TscTimer.h>
#include <WzDriverApi.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace MicrocodeSim {

// The board and its front end under a file root of the process's own, its
// microcode not started: a program that scripts the microcode starts it.
inline Sim::Board& OpenedBoard()
{
    static Sim::Board* board = [] {
        // Under $TMPDIR (else /tmp), removed when the program exits.
        static char root[4096];
        const char* base = std::getenv("TMPDIR");
        const int n = std::snprintf(root, sizeof root, "%s/qrv-microcode-XXXXXX",
                                    base != nullptr && *base != '\0' ? base : "/tmp");
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof root || mkdtemp(root) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        setenv("QRV_ROOT", root, 1);
        CTscTimer::SetFrequency(1000000000ull);
        auto* b = new Sim::Board();
        static Sim::SetUidIdentity identity;
        b->AttachProcessTable(std::string(root) + "/proc");
        Qrv::Device::InstallDeviceOps(b);
        QrvPlatform::InstallCommandRunner(b);
        Qrv::ZoltLinuxTools::InstallIdentity(&identity);
        ComramDriverApi* comram = ComramDriverApi::S_GetInstance();
        if (comram == nullptr)
            std::abort();
        GL_FeskoInterface_X.pComramDriverApi_O = comram;
        return b;
    }();
    return *board;
}

// The file root the board was opened under.
inline std::string Root()
{
    OpenedBoard();
    return std::getenv("QRV_ROOT");
}

// The board with its microcode started, and one module kept alive so later
// modules skip the start-up version read.
inline Sim::Board& Board()
{
    static Sim::Board* board = [] {
        Sim::Board* b = &OpenedBoard();
        b->Start();
        static cBrzBase keeper;
        return b;
    }();
    return *board;
}

namespace Detail {

inline Sim::Board* g_steppedBoard = nullptr;

// The stepped board's time-stamp counter: one millisecond further on every
// read, and every read (outside the board's own) answers what the PC posted.
inline std::uint64_t SteppedCounter()
{
    static thread_local bool answering = false;
    static std::uint64_t ticks = 0;
    ticks += 1000000; // 1 ms at the 1 GHz the board's front end is given
    if (!answering && g_steppedBoard != nullptr) {
        answering = true;
        g_steppedBoard->RespondOnce();
        answering = false;
    }
    return ticks;
}

} // namespace Detail

// The board with its microcode answered in the calling thread instead of a
// thread of its own: every wait on the time-stamp counter (the toolbox's
// command polls) answers the posted command at once, and a command that is
// never answered times out within a thousand reads. Fuzz targets that post
// commands use it: no thread hand-over per command, nothing left to chance.
// Not to be mixed with Board() in one program.
inline Sim::Board& SteppedBoard()
{
    static Sim::Board* board = [] {
        Sim::Board* b = &OpenedBoard();
        Detail::g_steppedBoard = b;
        CTscTimer::SetCounter(&Detail::SteppedCounter);
        static cBrzBase keeper;
        return b;
    }();
    return *board;
}

} // namespace MicrocodeSim
