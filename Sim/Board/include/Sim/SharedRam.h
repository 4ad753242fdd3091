#pragma once
// How the simulated hardware reaches the shared RAM window: every byte and
// word it reads or writes there goes through these few functions, each one
// atomic access. The PC side keeps its plain volatile accesses, as against a
// real board, and the two meet on the window's bytes by design, each
// hand-over going through a status or busy byte. A real board's accesses are
// out of the thread checker's sight; so are these ones (see SharedRam.cpp),
// so that it checks the PC's own threads against each other on the window.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Sim::SharedRam {

std::uint8_t Load(const void* byte, std::memory_order order = std::memory_order_seq_cst);
void Store(void* byte, std::uint8_t value, std::memory_order order = std::memory_order_seq_cst);
std::uint8_t Exchange(void* byte, std::uint8_t value, std::memory_order order = std::memory_order_seq_cst);
// A word at a multiple of its size.
std::uint32_t Load32(const void* word, std::memory_order order = std::memory_order_seq_cst);
void Store32(void* word, std::uint32_t value, std::memory_order order = std::memory_order_seq_cst);
// Bytes one by one, first to last, each access with `order`.
void CopyIn(void* window, const void* bytes, std::size_t length, std::memory_order order = std::memory_order_relaxed);
void CopyOut(void* bytes, const void* window, std::size_t length, std::memory_order order = std::memory_order_relaxed);
void Fill(void* window, std::uint8_t value, std::size_t length);

// One byte of the window, with the operations of std::atomic_ref; assigned
// a value (or another cell's value), it stores it.
class Cell {
public:
    explicit Cell(std::uint8_t& byte) : m_byte(&byte) {}
    Cell(const Cell&) = default;
    std::uint8_t load(std::memory_order order = std::memory_order_seq_cst) const { return Load(m_byte, order); }
    void store(std::uint8_t value, std::memory_order order = std::memory_order_seq_cst) const
    {
        Store(m_byte, value, order);
    }
    std::uint8_t exchange(std::uint8_t value, std::memory_order order = std::memory_order_seq_cst) const
    {
        return Exchange(m_byte, value, order);
    }
    operator std::uint8_t() const { return load(); }
    const Cell& operator=(std::uint8_t value) const
    {
        store(value);
        return *this;
    }
    const Cell& operator=(const Cell& other) const
    {
        store(other.load());
        return *this;
    }

private:
    std::uint8_t* m_byte;
};

// The window (or a place in it) as bytes: w[i] is a Cell, w + n the place
// n bytes further.
class Span {
public:
    explicit Span(std::uint8_t* at) : m_at(at) {}
    Cell operator[](std::size_t i) const { return Cell(m_at[i]); }
    Span operator+(std::size_t n) const { return Span(m_at + n); }
    // For CopyIn, CopyOut and Fill.
    std::uint8_t* Address() const { return m_at; }

private:
    std::uint8_t* m_at;
};

} // namespace Sim::SharedRam
