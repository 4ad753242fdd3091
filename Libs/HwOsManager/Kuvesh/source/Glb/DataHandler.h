#pragma once
// Keyed data buffer: variable-length records under 32-bit keys in one flat
// buffer whose bytes are saved and loaded as they are (the board keeps it as
// file 27). Everything needed to find the records lives inside the buffer:
//
//   offset 0 upward        record data, contiguous, in descriptor order
//   S-12                   trailer {signature, free space, data end}
//   S-24, S-36, ... down   descriptors {key, length, offset}, 12 bytes each
//   after the last one     end mark: a descriptor of three zero words
//
// free space = S - data end - 12 x (records + 2). Words are 32-bit unsigned in
// the processor's order (little-endian; the board reads them so).
#include <bit>
#include <cstdint>

namespace QRV::Tavrolix::DataBackup {

static_assert(std::endian::native == std::endian::little, "the saved buffer's words are little-endian");

struct KeyDescriptor {
    std::uint32_t key;
    std::uint32_t length;
    std::uint32_t offset;
};
static_assert(sizeof(KeyDescriptor) == 12 && alignof(KeyDescriptor) == 4);

class DataHandler {
public:
    static constexpr unsigned DefaultSize = 0x500000;
    static constexpr std::uint32_t SignatureValue = 0x20180321;
    static constexpr unsigned Failure = 0xFFFFFFFF;
    // Trailer and end mark: the smallest usable buffer.
    static constexpr unsigned MinimumSize = 2 * sizeof(KeyDescriptor);

    // 0 means DefaultSize. The size is rounded down to a multiple of 4 (the
    // descriptors are words) and is at least MinimumSize. The buffer starts fresh.
    explicit DataHandler(unsigned size = 0);
    ~DataHandler();
    DataHandler(const DataHandler&) = delete;
    DataHandler& operator=(const DataHandler&) = delete;

    // Clears the buffer, writes a fresh trailer, resets both cursors.
    void Init();

    // Creates, replaces or extends the record of `key` and positions the write
    // cursor for WriteData. Returns the offset where the new bytes begin, or
    // Failure (nothing changed, write cursor of capacity 0) for key 0, length 0,
    // a record that does not fit, or data and descriptors that would overlap.
    unsigned AddData(unsigned key, const unsigned char* data, unsigned length, bool replace);
    // Copies at the write cursor, cut at the record's capacity; returns the new position.
    int WriteData(const unsigned char* data, unsigned length);
    // Copies from the read position and advances it, cut at the buffer's end;
    // returns the length asked (0 when data is null).
    int ReadData(unsigned char* data, unsigned length);
    // 1 and the first min(record length, length) bytes; 0 when absent, data null or length 0.
    int GetData(unsigned key, unsigned char* data, unsigned length);
    // 1 with the record's place (read position set to its offset); 0 with
    // offset 0xFFFFFFFF, length 0 and read position 0 when absent.
    int GetDataInfo(unsigned key, unsigned& offset, unsigned& length);
    int RemoveData(unsigned key);
    int RemoveData(KeyDescriptor* descriptor);

    // Descriptor of a key (never key 0), or null.
    KeyDescriptor* FindKey(unsigned key);
    // Place of the end mark (null in a corrupted buffer without one).
    KeyDescriptor* FindNewEntry();

    std::uint32_t Signature() const;
    std::uint32_t FreeSpace() const;
    std::uint32_t DataEnd() const;
    unsigned DataSize() const { return m_size - FreeSpace(); }
    unsigned BufferSize() const { return m_size; }
    int NbElements() const;
    void SetCurrentPosition(unsigned position) { m_readPosition = position; }
    unsigned CurrentPosition() const { return m_readPosition; }
    unsigned char* Buffer() { return m_buffer; }
    const unsigned char* Buffer() const { return m_buffer; }

    // Checks a buffer that was loaded from outside before it is used: the
    // signature, free space and data end against the size, every descriptor's
    // key non-zero, the blocks contiguous in descriptor order and inside the
    // data end, the end mark inside the buffer. Null when sound, else the first
    // fault found, as a short text for the log.
    const char* CheckLoaded() const;

private:
    KeyDescriptor* Descriptor(unsigned index) const; // index 0 at S-24
    std::uint32_t* Trailer() const;
    void SetTrailer(std::uint32_t freeSpace, std::uint32_t dataEnd);
    unsigned Append(unsigned key, const unsigned char* data, unsigned length);
    void SetWriteCursor(unsigned position, unsigned written, unsigned capacity);

    unsigned char* m_buffer = nullptr;
    unsigned m_size = 0;
    unsigned m_writePosition = 0;
    unsigned m_written = 0;
    unsigned m_capacity = 0;
    unsigned m_readPosition = 0;
};

} // namespace QRV::Tavrolix::DataBackup
