/*
 * Queues messages in a ring of slots whose payloads lie in consecutive buffers of a second ring.
 * No allocation table exists: each slot records its first buffer and buffer count, and the next
 * free buffer and free count are derived from these. Init must bind the area before WriteMessage
 * can fill a slot or ReadMessage can copy out the oldest and release its buffers.
 */
#include "ComRamFifo.h"

#include <HwOsBase/StableRead.h>

namespace QRV::Ucode::Api::Sdti {

static_assert(sizeof(SDTI_MESSAGE_FIFO) == 944);

bool ComRamFifo::Init(SDTI_MESSAGE_FIFO volatile* fifo)
{
    if (fifo == nullptr)
        return false;
    SetBytes(fifo, 0, sizeof(SDTI_MESSAGE_FIFO));
    m_fifo = fifo;
    m_lastFree = Buffers;
    return true;
}

unsigned char ComRamFifo::GetBufferIdxForWrite(unsigned char writeIndex) const
{
    // A message starts where the previous slot's buffers end: first 13 with count 4 gives buffer
    // 2. For index 0 the previous slot is 15, zeroed by Init, so the first message starts at
    // buffer 0.
    const volatile std::uint8_t* previous = Slot((writeIndex + Slots - 1) % Slots);
    return static_cast<unsigned char>((previous[6] + previous[5]) % Buffers);
}

unsigned char ComRamFifo::GetBufferIdxForRead(unsigned char readIndex) const
{
    return static_cast<unsigned char>(Slot(readIndex)[6] % Buffers);
}

unsigned ComRamFifo::GetFree(unsigned char& readIndex, unsigned char& writeIndex) const
{
    if (m_fifo == nullptr)
        return 0;
    readIndex = ReadStableTo_8(Bytes() + 1);
    writeIndex = ReadStableTo_8(Bytes() + 0);
    // Equal indexes mean empty, not full: WriteMessage spends at least one of the 15 buffers per
    // message, so it cannot fill all 16 slots.
    if (readIndex == writeIndex)
        return Buffers;
    const unsigned next = GetBufferIdxForWrite(writeIndex);
    const unsigned oldest = GetBufferIdxForRead(readIndex);
    if (next == oldest)
        return 0;
    // With next 12 and oldest 4 the free run wraps: 4 - 12 + 15 = 7.
    return next < oldest ? oldest - next : oldest - next + Buffers;
}

unsigned ComRamFifo::GetFree() const
{
    unsigned char r = 0, w = 0;
    return GetFree(r, w);
}

unsigned ComRamFifo::GetUsed(unsigned char& readIndex, unsigned char& writeIndex) const
{
    return Buffers - GetFree(readIndex, writeIndex);
}

unsigned ComRamFifo::GetUsed() const
{
    return Buffers - GetFree();
}

bool ComRamFifo::WriteMessage(unsigned char a, unsigned char b, unsigned short c, unsigned char d,
                              const unsigned char* data, unsigned int length)
{
    if (length == 0 || data == nullptr || m_fifo == nullptr)
        return false;
    unsigned char r = 0, w = 0;
    // Stored even if the write is then refused; it is the room before this message.
    m_lastFree = GetFree(r, w);
    const unsigned needed = length / BufferSize + (length % BufferSize != 0 ? 1 : 0);
    if (needed > m_lastFree)
        return false;
    volatile std::uint8_t* slot = Slot(w);
    const unsigned char first = GetBufferIdxForWrite(w);
    slot[2] = static_cast<std::uint8_t>(c);
    slot[3] = static_cast<std::uint8_t>(c >> 8);
    slot[1] = b;
    slot[0] = a;
    slot[4] = d;
    slot[5] = static_cast<std::uint8_t>(needed);
    slot[6] = first;
    unsigned done = 0;
    for (unsigned i = 0; i < needed; ++i) {
        const unsigned chunk = length - done < BufferSize ? length - done : BufferSize;
        CopyBytes(Buffer(first + i), data + done, chunk);
        done += chunk;
    }
    Write_8(Bytes() + 0, static_cast<unsigned char>((w + 1) % Slots));
    return true;
}

bool ComRamFifo::ReadMessage(unsigned char& a, unsigned char& b, unsigned short& c, unsigned char& d,
                             unsigned char* data, unsigned int& length)
{
    if (data == nullptr || m_fifo == nullptr)
        return false;
    unsigned char r = 0, w = 0;
    if (GetFree(r, w) == Buffers)
        return false;
    const volatile std::uint8_t* slot = Slot(r);
    const unsigned count = slot[5];
    // Room is checked in whole buffers because the exact byte length is not stored: a 60-byte
    // message needs and returns 108. A refused message stays queued.
    if (length < BufferSize * count)
        return false;
    a = slot[0];
    b = slot[1];
    c = static_cast<unsigned short>(slot[2] | (slot[3] << 8));
    d = slot[4];
    const unsigned first = GetBufferIdxForRead(r);
    for (unsigned i = 0; i < count; ++i)
        CopyBytes(data + BufferSize * i, Buffer(first + i), BufferSize);
    length = BufferSize * count;
    // This step frees the buffers for the writer, so the copy must come first.
    Write_8(Bytes() + 1, static_cast<unsigned char>((r + 1) % Slots));
    return true;
}

} // namespace QRV::Ucode::Api::Sdti
