#pragma once
// The two keyboard decoders of the text screen. Both turn terminal input
// into 16-bit key codes: the character or special key in the low 9 bits,
// Alt 0x1000, Ctrl 0x2000, Shift 0x4000; 0x9000 reports the release of Alt.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace KeyCode {
constexpr std::uint16_t Backspace = 0x0008;
constexpr std::uint16_t Tab = 0x0009;
constexpr std::uint16_t Enter = 0x000D;
constexpr std::uint16_t Escape = 0x001B;
constexpr std::uint16_t F1 = 0x0100;
constexpr std::uint16_t Delete = 0x010C;
constexpr std::uint16_t Up = 0x010D;
constexpr std::uint16_t Down = 0x010E;
constexpr std::uint16_t Left = 0x010F;
constexpr std::uint16_t Right = 0x0110;
constexpr std::uint16_t Home = 0x0111;
constexpr std::uint16_t PageUp = 0x0112;
constexpr std::uint16_t End = 0x0113;
constexpr std::uint16_t PageDown = 0x0114;
constexpr std::uint16_t PrintScreen = 0x0116;
constexpr std::uint16_t Insert = 0x0117;
constexpr std::uint16_t Alt = 0x1000;
constexpr std::uint16_t Ctrl = 0x2000;
constexpr std::uint16_t Shift = 0x4000;
constexpr std::uint16_t AltReleased = 0x9000;
} // namespace KeyCode

// The escape-sequence table: a sequence (ESC and up to 7 more bytes) as one
// 64-bit number, most significant byte first. 0 when it is not in the table.
std::uint16_t LookupVt100Sequence(const unsigned char* bytes, std::size_t count);
// Every (sequence, key code) row of the table, for tests.
std::vector<std::pair<std::string, std::uint16_t>> Vt100KeyTable();

// VT100 decoder. Bytes are split into keys: single bytes and escape sequences
// (CSI "ESC [" up to its final byte, SS3 "ESC O" and one byte, "ESC ESC"
// followed by either, or ESC and one byte). A sequence cut at the end of a
// read waits for the next read; a read time-out completes it as it stands.
class Vt100KeyDecoder {
public:
    void Feed(const unsigned char* data, std::size_t count, std::vector<std::uint16_t>& keys);
    // The read timed out: whatever is pending is decoded as it stands.
    void Flush(std::vector<std::uint16_t>& keys);
    bool HasPending() const { return length > 0; }

private:
    static constexpr std::size_t MaxSequence = 8;
    void Decode(const unsigned char* seq, std::size_t n, std::vector<std::uint16_t>& keys);
    // Length of the sequence at the start of seq; 0 when more bytes are needed.
    static std::size_t SequenceLength(const unsigned char* seq, std::size_t n, bool final);

    unsigned char pending[MaxSequence * 4];
    std::size_t length = 0;
};

// Decoder of medium-raw key events of a Linux console. The console's lock
// flags and keymap are reached through the hooks (null: flags off, no keymap).
class RawKeyDecoder {
public:
    struct Console {
        virtual ~Console() = default;
        virtual void SetLockFlags(unsigned char flags) = 0;
        // Low byte of the keymap entry; false when it cannot be read.
        virtual bool KeymapEntry(int table, int key, unsigned short& value) = 0;
    };

    explicit RawKeyDecoder(Console* console = nullptr, unsigned char lockFlags = 0);

    void Feed(const unsigned char* data, std::size_t count, std::vector<std::uint16_t>& keys);
    // One key number (press or release).
    void Key(int number, bool released, std::vector<std::uint16_t>& keys);

    bool ScrollLock() const { return scrollLock; }
    bool NumLock() const { return numLock; }
    bool CapsLock() const { return capsLock; }

private:
    void SendLocks();

    Console* console;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool scrollLock = false;
    bool numLock = false;
    bool capsLock = false;
    // A key number in three bytes: 0 then two bytes with bit 7 set.
    int pendingBytes = 0;
    bool pendingRelease = false;
    int pendingNumber = 0;
};
