#pragma once
// A message FIFO in the shared RAM: 16 message slots and 15 data buffers of
// 54 bytes, one writer and one reader, one on each side. Each side moves only
// its own index byte, and only once the slot and its data are complete; the
// other side's index is always taken with a stable read.
#include <UcodeApiAudioSdtiRecords.h>

#include <cstdint>

namespace QRV::Ucode::Api::Sdti {

class ComRamFifo {
public:
    static constexpr unsigned Slots = 16;
    static constexpr unsigned Buffers = 15;
    static constexpr unsigned BufferSize = 54;

    ComRamFifo() = default;
    explicit ComRamFifo(SDTI_MESSAGE_FIFO volatile* fifo) { Init(fifo); }
    // Zeroes the FIFO and binds to it; false for null (nothing changes).
    bool Init(SDTI_MESSAGE_FIFO volatile* fifo);

    unsigned GetFree(unsigned char& readIndex, unsigned char& writeIndex) const;
    unsigned GetFree() const;
    unsigned GetUsed(unsigned char& readIndex, unsigned char& writeIndex) const;
    unsigned GetUsed() const;
    unsigned GetLastFree() const { return m_lastFree; }
    unsigned char GetBufferIdxForWrite(unsigned char writeIndex) const;
    unsigned char GetBufferIdxForRead(unsigned char readIndex) const;

    bool WriteMessage(unsigned char a, unsigned char b, unsigned short c, unsigned char d, const unsigned char* data,
                      unsigned int length);
    // length: room in data on entry, bytes delivered on return.
    bool ReadMessage(unsigned char& a, unsigned char& b, unsigned short& c, unsigned char& d, unsigned char* data,
                     unsigned int& length);

private:
    volatile std::uint8_t* Bytes() const { return reinterpret_cast<volatile std::uint8_t*>(m_fifo); }
    volatile std::uint8_t* Slot(unsigned index) const { return Bytes() + 4 + 8 * (index % Slots); }
    volatile std::uint8_t* Buffer(unsigned index) const { return Bytes() + 132 + BufferSize * (index % Buffers); }

    SDTI_MESSAGE_FIFO volatile* m_fifo = nullptr;
    std::uint32_t m_lastFree = 0;
};

} // namespace QRV::Ucode::Api::Sdti
