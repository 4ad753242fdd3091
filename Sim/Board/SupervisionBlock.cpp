/*
 * Reads and writes big-endian 32-bit words and an instruction byte in a shared memory window, and
 * plays a scripted tick in word 0. Field advances that tick once per call, either for an outside
 * caller or on the thread that runs from Start to Stop. SetScript picks how the tick moves.
 */
#include "Sim/SupervisionBlock.h"
#include <pthread.h>
#include "Sim/SharedRam.h"

#include <ThreadFault.h>

#include <endian.h>

#include <chrono>

namespace Sim {

SupervisionBlock::SupervisionBlock(_MMAP_COMRAM* window) : m_window(window) {}

SupervisionBlock::~SupervisionBlock()
{
    // The thread uses this object, so it must be joined before the members go.
    Stop();
}

std::uint8_t* SupervisionBlock::Base() const
{
    return reinterpret_cast<std::uint8_t*>(m_window) + Offset;
}

void SupervisionBlock::SetWord(int k, std::uint32_t value)
{
    // An index out of range is dropped here and reads as 0 in Word.
    if (k >= 0 && k < Words) {
        SharedRam::Store32(Base() + 4 * k, htobe32(value));
    }
}

std::uint32_t SupervisionBlock::Word(int k) const
{
    if (k < 0 || k >= Words) {
        return 0;
    }
    return be32toh(SharedRam::Load32(Base() + 4 * k));
}

std::uint8_t SupervisionBlock::Instruction() const
{
    return SharedRam::Load(Base() + InstructionOffset);
}

void SupervisionBlock::SetInstruction(std::uint8_t value)
{
    SharedRam::Store(Base() + InstructionOffset, value);
}

void SupervisionBlock::SetScript(Script script, unsigned period)
{
    m_period = period;
    m_script = script;
    m_fields = 0;
    m_jumped = false;
}

void SupervisionBlock::Field()
{
    ++m_fields;
    std::uint32_t tick = Word(0);
    const unsigned period = m_period;
    switch (m_script.load()) {
    case Script::Steady:
        ++tick;
        break;
    case Script::Frozen:
        break;
    case Script::Diverging:
        // With period 5, fields 5 and 10 add 2; the zero test avoids a modulo by zero.
        tick += period != 0 && m_fields % period == 0 ? 2 : 1;
        break;
    case Script::Jumping:
        // With period 5, the first field adds 6, later ones 1.
        tick += m_jumped ? 1 : period + 1;
        m_jumped = true;
        break;
    }
    SetWord(0, tick);
}

void SupervisionBlock::Start(unsigned periodMs)
{
    // Assigning over a joinable std::thread would terminate the process.
    Stop();
    m_running = true;
    m_thread = std::thread([this, periodMs] {
        QrvPlatform::RunThreadBody("sim-supervision", [this, periodMs] {
            while (m_running) {
                Field();
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            }
        });
    });
    pthread_setname_np(m_thread.native_handle(), "sim-supervision");
}

void SupervisionBlock::Stop()
{
    m_running = false;
    if (m_thread.joinable()) {
        // May wait out one sleep of periodMs.
        m_thread.join();
    }
}

} // namespace Sim
