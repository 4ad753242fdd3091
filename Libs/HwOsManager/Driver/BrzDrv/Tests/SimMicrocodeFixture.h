#pragma once
// The modules against the simulated microcode's command families: the
// shared RAM front end on the simulated board, with the mailbox engine and
// the version, global, player and recorder families answering.
#include "MailboxFixture.h"

#include <Sim/Microcode.h>
#include <Sim/MicrocodeGlobal.h>
#include <Sim/MicrocodeInformation.h>
#include <Sim/MicrocodePlayers.h>
#include <Sim/MicrocodeRecorders.h>

#include <chrono>
#include <functional>
#include <thread>

namespace MicrocodeTest {

class SimMicrocodeFixture : public MailboxFixture {
protected:
    void SetUp() override
    {
        MailboxFixture::SetUp();
        board.Start();
    }
    // Waits (bounded) for the responder to make `done` true.
    static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Members are destroyed after TearDown has stopped the responder, the
    // families before the engine.
    Sim::Microcode microcode{board};
    Sim::MicrocodeInformation information{microcode};
    Sim::MicrocodeGlobal global{microcode};
    Sim::MicrocodePlayers players{microcode};
    Sim::MicrocodeRecorders recorders{microcode};
};

} // namespace MicrocodeTest
