/*
 * Keeps pools of byte vectors keyed by chunk size and serves a request from the smallest pool that
 * is large enough and has a vector to give. CreatePool must add a size before MemoryPool can serve
 * from it, and m_lock guards the map throughout. DynamicMemoryPool skips pooling and makes a heap
 * vector per request, which its deleter frees.
 */
#include <QRV/Generic/Memory/MemoryPool.h>

namespace QRV::Generic::Memory {

IMemoryPool::~IMemoryPool() = default;
MemoryPool::~MemoryPool() = default;
DynamicMemoryPool::~DynamicMemoryPool() = default;

bool MemoryPool::CreatePool(std::uint32_t chunkSize, std::uint32_t count, bool mayGrow)
{
    std::lock_guard<Mutex> g(m_lock);
    if (m_pools.count(chunkSize))
        return false;
    ResourcePool<std::vector<std::uint8_t>> pool(count, mayGrow);
    pool.Impl()->ForEachFree([chunkSize](std::vector<std::uint8_t>& v) { v.reserve(chunkSize); });
    m_pools.emplace(chunkSize, std::move(pool));
    m_totalBytes += std::uint64_t(chunkSize) * count;
    return true;
}

std::uint64_t MemoryPool::GetTotalSizeInBytes()
{
    std::lock_guard<Mutex> g(m_lock);
    std::uint64_t total = 0;
    for (auto& [size, pool] : m_pools)
        total += std::uint64_t(size) * pool.Impl()->Owned();
    return total;
}

Chunk MemoryPool::GetChunk(std::uint32_t size)
{
    const bool mayGrow = m_totalBytes.load() < m_limit.load();
    std::lock_guard<Mutex> g(m_lock);
    // The search moves up when a pool yields nothing: with sizes 64, 128 and 256, a request for
    // 100 tries 128, then 256, and an empty Chunk means both failed.
    for (auto it = m_pools.lower_bound(size); it != m_pools.end(); ++it) {
        bool created = false;
        auto chunk = ResourcePoolImpl<std::vector<std::uint8_t>>::GetFree(it->second.Impl(), mayGrow, &created);
        if (created)
            m_totalBytes += it->first;
        if (chunk) {
            // Clearing drops the last user's bytes but keeps the capacity.
            chunk->clear();
            return chunk;
        }
    }
    return Chunk();
}

std::vector<MemoryPool::Info> MemoryPool::GetDebugInfos()
{
    std::lock_guard<Mutex> g(m_lock);
    std::vector<Info> infos;
    infos.reserve(m_pools.size());
    for (auto& [size, pool] : m_pools)
        infos.push_back(Info{size, pool.Impl()->Owned(), pool.Impl()->Free(), pool.Impl()->MayGrow()});
    return infos;
}

Chunk DynamicMemoryPool::GetChunk(std::uint32_t size)
{
    auto* v = new std::vector<std::uint8_t>();
    v->reserve(size);
    return Chunk(v, [](std::vector<std::uint8_t>* p) { delete p; });
}

} // namespace QRV::Generic::Memory
