#pragma once
// The microcode's supervision block in the shared RAM window (offset 0x3124):
// 17 big-endian 32-bit words, word 0 the microcode's field tick, and the
// instruction byte at offset 0xBF of the block. A scripted writer advances
// the tick once per field: steady, frozen, diverging (a field skipped every
// `period` fields) or jumping (one jump by `period` ticks, then steady).
#include <HwOsBase/ComRam.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace Sim {

class SupervisionBlock {
public:
    static constexpr unsigned Offset = 0x3124;
    static constexpr int Words = 17;
    static constexpr unsigned InstructionOffset = 0xBF;
    enum class Script { Steady, Frozen, Diverging, Jumping };

    explicit SupervisionBlock(_MMAP_COMRAM* window);
    ~SupervisionBlock();
    SupervisionBlock(const SupervisionBlock&) = delete;
    SupervisionBlock& operator=(const SupervisionBlock&) = delete;

    void SetWord(int k, std::uint32_t value);
    std::uint32_t Word(int k) const;
    std::uint8_t Instruction() const;
    void SetInstruction(std::uint8_t value);

    void SetScript(Script script, unsigned period = 0);
    // One field of the microcode: word 0 advances as the script says.
    void Field();

    // A writer thread calling Field every periodMs until Stop (or the end).
    void Start(unsigned periodMs);
    void Stop();

private:
    std::uint8_t* Base() const;

    _MMAP_COMRAM* m_window;
    std::atomic<Script> m_script{Script::Steady};
    std::atomic<unsigned> m_period{0};
    unsigned m_fields = 0;
    bool m_jumped = false;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

} // namespace Sim
