#pragma once
// Pools of byte vectors (chunks) by chunk size. A chunk goes back to its
// sub-pool when its owner lets go of it; steady use allocates nothing.
#include <QRV/Generic/Threading.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace QRV::Generic {

// Doubly linked list of nodes with a count. A node knows the list it is on.
template <typename T>
class NodeList {
public:
    struct Node {
        T value{};
        Node* prev = nullptr;
        Node* next = nullptr;
        NodeList* list = nullptr;
        std::shared_ptr<void> holder; // keeps the owning sub-pool alive while handed out
    };

    // Inserts n before `position` (null: at the end).
    void insert(Node* position, Node* n)
    {
        if (position != nullptr && position->list != this)
            throw std::invalid_argument("NodeList[insert] : Invalid iterator");
        n->list = this;
        n->next = position;
        n->prev = position ? position->prev : m_tail;
        (n->prev ? n->prev->next : m_head) = n;
        (position ? position->prev : m_tail) = n;
        ++m_count;
    }
    void push_back(Node* n) { insert(nullptr, n); }
    void erase(Node* n) noexcept
    {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        n->prev = n->next = nullptr;
        n->list = nullptr;
        --m_count;
    }
    Node* front() const noexcept { return m_head; }
    std::uint32_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    std::uint32_t m_count = 0;
};

namespace Memory {
using Chunk = std::unique_ptr<std::vector<std::uint8_t>, std::function<void(std::vector<std::uint8_t>*)>>;
}

template <typename T>
class ResourcePoolImpl {
public:
    using List = NodeList<T>;
    using Node = typename List::Node;
    using Handle = std::unique_ptr<T, std::function<void(T*)>>;

    ResourcePoolImpl(std::uint32_t count, bool mayGrow) : m_mayGrow(mayGrow)
    {
        m_owned.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            m_owned.push_back(std::make_unique<Node>());
            m_free.push_back(m_owned.back().get());
        }
    }

    // `created` (optional) tells whether a node was created for this request.
    static Handle GetFree(const std::shared_ptr<ResourcePoolImpl>& self, bool mayCreate, bool* created = nullptr)
    {
        std::lock_guard<Mutex> g(self->m_lock);
        Node* node = self->m_free.front();
        if (node != nullptr) {
            self->m_free.erase(node);
        } else if (mayCreate && self->m_mayGrow) {
            self->m_owned.push_back(std::make_unique<Node>());
            node = self->m_owned.back().get();
            if (created != nullptr)
                *created = true;
        } else {
            return Handle();
        }
        self->m_inUse.push_back(node);
        node->holder = self;
        // The deleter captures one pointer, so handing out a chunk allocates nothing.
        return Handle(&node->value, [node](T*) { Release(node); });
    }

    // Applies f to every free node's value (used to reserve capacity at creation).
    template <typename F>
    void ForEachFree(F f)
    {
        std::lock_guard<Mutex> g(m_lock);
        for (Node* n = m_free.front(); n; n = n->next)
            f(n->value);
    }

    std::uint32_t Owned() { std::lock_guard<Mutex> g(m_lock); return static_cast<std::uint32_t>(m_owned.size()); }
    std::uint32_t Free() { std::lock_guard<Mutex> g(m_lock); return m_free.size(); }
    bool MayGrow() const { return m_mayGrow; }

private:
    static void Release(Node* node)
    {
        std::shared_ptr<void> keep;
        auto* self = static_cast<ResourcePoolImpl*>(node->holder.get());
        {
            std::lock_guard<Mutex> g(self->m_lock);
            self->m_inUse.erase(node);
            self->m_free.push_back(node);
            keep = std::move(node->holder);
        }
        // The sub-pool may end here, after its lock has been released.
    }

    Mutex m_lock;
    std::vector<std::unique_ptr<Node>> m_owned;
    List m_free;
    List m_inUse;
    bool m_mayGrow;
};

template <typename T>
class ResourcePool {
public:
    ResourcePool(std::uint32_t count, bool mayGrow) : m_impl(std::make_shared<ResourcePoolImpl<T>>(count, mayGrow)) {}
    const std::shared_ptr<ResourcePoolImpl<T>>& Impl() const { return m_impl; }

private:
    std::shared_ptr<ResourcePoolImpl<T>> m_impl;
};

namespace Memory {

class IMemoryPool {
public:
    virtual ~IMemoryPool();
    virtual Chunk GetChunk(std::uint32_t size) = 0;
};

class MemoryPool : public IMemoryPool {
public:
    struct Info {
        std::uint32_t ChunkSize;
        std::uint32_t Owned;
        std::uint32_t Free;
        bool MayGrow;
    };

    MemoryPool() = default;
    ~MemoryPool() override;

    bool CreatePool(std::uint32_t chunkSize, std::uint32_t count, bool mayGrow);
    bool SetTotalSizeLimit(std::uint32_t bytes) { m_limit = bytes; return true; }
    std::uint32_t GetTotalSizeLimit() const { return m_limit; }
    std::uint64_t GetTotalSizeInBytes();
    Chunk GetChunk(std::uint32_t size) override;
    std::vector<Info> GetDebugInfos();

private:
    Mutex m_lock;
    std::map<std::uint32_t, ResourcePool<std::vector<std::uint8_t>>> m_pools;
    std::atomic<std::uint32_t> m_limit{0xFFFFFFFFu};
    // The same sum as GetTotalSizeInBytes, kept up to date so that a request
    // does not take every sub-pool's lock to learn it.
    std::atomic<std::uint64_t> m_totalBytes{0};
};

class DynamicMemoryPool : public IMemoryPool {
public:
    ~DynamicMemoryPool() override;
    Chunk GetChunk(std::uint32_t size) override;
};

} // namespace Memory
} // namespace QRV::Generic
