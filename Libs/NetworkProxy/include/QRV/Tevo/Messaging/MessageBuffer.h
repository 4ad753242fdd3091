#pragma once
// Message buffers of the messaging code: a writable frame over a pooled byte
// vector that goes back to its pool when the buffer ends, the process-wide
// pools, and one reusable buffer per thread for encoding headers.
#include <QRV/Generic/Memory/Frames.h>
#include <QRV/Generic/Memory/MemoryPool.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QRV::Tevo::Messaging {

class MessageBuffer : public QRV::Generic::Memory::VectorFrameImpl {
public:
    using Storage = QRV::Generic::Memory::Chunk;

    MessageBuffer() noexcept : VectorFrameImpl(nullptr) {}
    explicit MessageBuffer(Storage storage) noexcept;
    MessageBuffer(MessageBuffer&& other) noexcept;
    // Gives this buffer's vector back to its releaser first, then takes the other's.
    MessageBuffer& operator=(MessageBuffer&& other) noexcept;
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;
    ~MessageBuffer() override;

    // Appending (the encoding case) copies once, without filling the new room first.
    bool Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length, bool copy) override;

    // The bytes written so far (empty for an invalid buffer).
    const std::uint8_t* Data() const noexcept { return m_storage ? m_storage->data() : nullptr; }

private:
    Storage m_storage;
};

class Allocator {
public:
    // Largest message that can be buffered, and the pools' total size limit.
    static constexpr std::uint32_t MaxMessageSize = 524288;
    static constexpr std::uint32_t TotalSizeLimit = 0x300000;

    Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;
    ~Allocator();

    // A buffer of at least `size` bytes of room, invalid when no pool can give one.
    MessageBuffer GetMessage(unsigned size);
    // The calling thread's own buffer (never from the pools), emptied when `clear`.
    static QRV::Generic::Memory::IWritable& GetThreadBuffer(bool clear);

    std::vector<QRV::Generic::Memory::MemoryPool::Info> GetDebugInfos() const;
    std::uint64_t GetTotalSizeInBytes() const;

private:
    std::unique_ptr<QRV::Generic::Memory::MemoryPool> m_pool;
};

// The process-wide allocator, created on first use.
Allocator& GetAllocator();

} // namespace QRV::Tevo::Messaging
