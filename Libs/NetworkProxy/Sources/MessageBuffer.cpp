/*
 * Provides message buffers over pooled vectors. The allocator hands out a chunk, and MessageBuffer
 * owns it while its base class works on the same vector through a raw pointer. Each change of
 * ownership must therefore update both.
 */
#include <QRV/Tevo/Messaging/MessageBuffer.h>

namespace QRV::Tevo::Messaging {

MessageBuffer::MessageBuffer(Storage storage) noexcept
    : VectorFrameImpl(storage.get()), m_storage(std::move(storage))
{
}

// The base is initialised before m_storage, so it reads the pointer while other still owns the
// vector.
MessageBuffer::MessageBuffer(MessageBuffer&& other) noexcept
    : VectorFrameImpl(other.m_storage.get()), m_storage(std::move(other.m_storage))
{
    other.Invalidate();
}

MessageBuffer& MessageBuffer::operator=(MessageBuffer&& other) noexcept
{
    if (this != &other) {
        m_storage = std::move(other.m_storage); // releases ours, then takes theirs
        Rebind(m_storage.get());
        other.Invalidate();
    }
    return *this;
}

bool MessageBuffer::Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length, bool copy)
{
    std::vector<std::uint8_t>* v = m_storage.get();
    // Short cut for plain appends. The sum is done in 64 bits, because in 32 bits 0xFFFFFFF0 +
    // 0x20 would wrap to 0x10 and pass.
    if (v != nullptr && copy && data != nullptr && length != 0 && position == v->size() &&
        std::uint64_t(position) + length <= 0xFFFFFFFFu) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        // Growing the vector may move its memory, so a source inside it can't be used for insert.
        const bool inside = !v->empty() && p >= v->data() && p < v->data() + v->size();
        if (!inside) {
            v->insert(v->end(), p, p + length);
            return true;
        }
    }
    return VectorFrameImpl::Internal_WriteAt(position, data, length, copy);
}

MessageBuffer::~MessageBuffer()
{
    // Runs before m_storage is destroyed, while the vector still exists.
    Invalidate();
}

namespace {
struct PoolShape {
    std::uint32_t chunkSize;
    std::uint32_t count;
};
// From 32 to 4096, size times count is 4096 each time, as in 32 * 128.
constexpr PoolShape Pools[] = {
    {32, 128},  {64, 64},   {128, 32},   {256, 16},    {512, 8},  {1024, 4}, {2048, 2},
    {4096, 1},  {8192, 1},  {16384, 1},  {32768, 33},  {65536, 1}, {524288, 2},
};
} // namespace

Allocator::Allocator() : m_pool(std::make_unique<QRV::Generic::Memory::MemoryPool>())
{
    for (const PoolShape& p : Pools)
        m_pool->CreatePool(p.chunkSize, p.count, true);
    m_pool->SetTotalSizeLimit(TotalSizeLimit);
}

Allocator::~Allocator() = default;

MessageBuffer Allocator::GetMessage(unsigned size)
{
    // Oversized requests return an empty-handed buffer without touching the pool.
    if (size > MaxMessageSize)
        return MessageBuffer();
    return MessageBuffer(m_pool->GetChunk(size));
}

QRV::Generic::Memory::IWritable& Allocator::GetThreadBuffer(bool clear)
{
    // Owned by its thread and destroyed when the thread ends; never from the pools.
    thread_local MessageBuffer buffer(MessageBuffer::Storage(new std::vector<std::uint8_t>(),
                                                             [](std::vector<std::uint8_t>* v) { delete v; }));
    if (clear)
        buffer.Clear();
    return buffer;
}

std::vector<QRV::Generic::Memory::MemoryPool::Info> Allocator::GetDebugInfos() const
{
    return m_pool->GetDebugInfos();
}

std::uint64_t Allocator::GetTotalSizeInBytes() const
{
    return m_pool->GetTotalSizeInBytes();
}

Allocator& GetAllocator()
{
    static Allocator allocator;
    return allocator;
}

} // namespace QRV::Tevo::Messaging
