#pragma once
// Doubly linked list whose nodes come from a fixed pool allocated once (its
// own, or another list's). Adding and removing never touches the heap.
#include "CriticalSection.h"

#include <cstring>
#include <type_traits>

template <typename T> class CList;

template <typename T> struct CListNode {
    T Value;
    CListNode* pPrev = nullptr;
    CListNode* pNext = nullptr;
    CList<T>* pOwner = nullptr;
};

// Compares a node (whose first member is the value) with a value; 0 when equal.
using CLIST_COMPARE = int (*)(const void* node, const void* value);

template <typename T> class CList {
    static_assert(std::is_trivially_copyable_v<T>, "list values are copied as bytes");

public:
    CList(unsigned int capacity, bool threadSafe, CList* pool = nullptr) : m_Capacity_U32(capacity), m_pPool(pool)
    {
        if (threadSafe) {
            m_pLock = new CCriticalSection;
            m_pLock->Init();
        }
        if (m_pPool == nullptr && capacity > 0) {
            m_pNodes = new CListNode<T>[capacity]();
            for (unsigned int i = 0; i < capacity; ++i) {
                m_pNodes[i].pPrev = i > 0 ? &m_pNodes[i - 1] : nullptr;
                m_pNodes[i].pNext = i + 1 < capacity ? &m_pNodes[i + 1] : nullptr;
            }
            m_pFreeHead = &m_pNodes[0];
            m_pFreeTail = &m_pNodes[capacity - 1];
        }
    }
    ~CList()
    {
        delete[] m_pNodes;
        delete m_pLock;
    }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;

    unsigned int GetCount() const { return m_Count_U32; }
    unsigned int GetCapacity() const { return m_Capacity_U32; }
    CListNode<T>* GetHead() const { return m_pHead; }
    CListNode<T>* GetTail() const { return m_pTail; }

    // Takes the oldest free node, holding a copy of *value (zeros for none).
    CListNode<T>* GetFreeNode(const T* value)
    {
        Guard g(m_pLock);
        if (m_pPool != nullptr)
            return m_pPool->GetFreeNode(value);
        CListNode<T>* n = m_pFreeHead;
        if (n == nullptr)
            return nullptr;
        m_pFreeHead = n->pNext;
        if (m_pFreeHead != nullptr)
            m_pFreeHead->pPrev = nullptr;
        else
            m_pFreeTail = nullptr;
        n->pPrev = n->pNext = nullptr;
        n->pOwner = nullptr;
        if (value != nullptr)
            std::memcpy(static_cast<void*>(&n->Value), value, sizeof(T));
        else
            std::memset(static_cast<void*>(&n->Value), 0, sizeof(T));
        return n;
    }

    // Detaches a given free node wherever it stands in the free chain.
    CListNode<T>* GetFreeNode(CListNode<T>* node)
    {
        if (m_pPool != nullptr)
            return m_pPool->GetFreeNode(node);
        Guard g(m_pLock);
        if (node == nullptr || node->pOwner != nullptr || !OnFreeChain(node))
            return node;
        Unlink(node, m_pFreeHead, m_pFreeTail);
        node->pOwner = nullptr;
        return node;
    }

    // Gives a node back at the tail of the free chain.
    bool SetFreeNode(CListNode<T>* node)
    {
        if (node == nullptr)
            return false;
        if (m_pPool != nullptr)
            return m_pPool->SetFreeNode(node);
        Guard g(m_pLock);
        node->pOwner = nullptr;
        node->pNext = nullptr;
        node->pPrev = m_pFreeTail;
        if (m_pFreeTail != nullptr)
            m_pFreeTail->pNext = node;
        else
            m_pFreeHead = node;
        m_pFreeTail = node;
        return true;
    }

    bool AddFirst(const T* value)
    {
        Guard g(m_pLock);
        CListNode<T>* n = GetFreeNode(value);
        if (n == nullptr || n->pOwner != nullptr)
            return false;
        n->pNext = m_pHead;
        if (m_pHead != nullptr)
            m_pHead->pPrev = n;
        else
            m_pTail = n;
        m_pHead = n;
        n->pOwner = this;
        ++m_Count_U32;
        return true;
    }
    bool AddLast(const T* value)
    {
        Guard g(m_pLock);
        return AddLast(GetFreeNode(value));
    }

    CListNode<T>* Find(const T* value, CLIST_COMPARE compare = nullptr) const
    {
        if (value == nullptr)
            return nullptr;
        Guard g(m_pLock);
        for (CListNode<T>* n = m_pHead; n != nullptr; n = n->pNext)
            if (Compare(n, value, compare) == 0)
                return n;
        return nullptr;
    }

    bool Remove(const T* value, CLIST_COMPARE compare = nullptr)
    {
        Guard g(m_pLock);
        CListNode<T>* n = Find(value, compare);
        if (n == nullptr || n->pOwner != this)
            return false;
        Unlink(n, m_pHead, m_pTail);
        --m_Count_U32;
        return SetFreeNode(n);
    }

    // Links a given node at the tail, taking it off its pool's free chain if
    // it lies there; false for none or a node still owned by a list.
    bool AddLast(CListNode<T>* node)
    {
        Guard g(m_pLock);
        if (node == nullptr || node->pOwner != nullptr)
            return false;
        GetFreeNode(node);
        node->pNext = nullptr;
        node->pPrev = m_pTail;
        if (m_pTail != nullptr)
            m_pTail->pNext = node;
        else
            m_pHead = node;
        m_pTail = node;
        node->pOwner = this;
        ++m_Count_U32;
        return true;
    }

    // Unlinks a node of this list and gives it back to the free chain.
    bool Remove(CListNode<T>* node)
    {
        Guard g(m_pLock);
        if (node == nullptr || node->pOwner != this)
            return false;
        Unlink(node, m_pHead, m_pTail);
        --m_Count_U32;
        return SetFreeNode(node);
    }

    bool Clear()
    {
        Guard g(m_pLock);
        while (m_pHead != nullptr)
            Remove(m_pHead);
        return true;
    }

    // Copies out the head value and frees its node; false when empty.
    bool TakeFirst(T* value)
    {
        Guard g(m_pLock);
        CListNode<T>* n = m_pHead;
        if (n == nullptr)
            return false;
        if (value != nullptr)
            *value = n->Value;
        Unlink(n, m_pHead, m_pTail);
        --m_Count_U32;
        return SetFreeNode(n);
    }

    // Stable bottom-up merge sort of the value chain, in place.
    bool Sort(CLIST_COMPARE compare = nullptr)
    {
        Guard g(m_pLock);
        if (m_pHead == nullptr)
            return true;
        // A chain already in order is left as it is, as the merge would leave
        // it: one pass tells, so adding to a sorted list costs no full sort.
        CListNode<T>* n = m_pHead;
        while (n->pNext != nullptr && Compare(n, &n->pNext->Value, compare) <= 0)
            n = n->pNext;
        if (n->pNext == nullptr)
            return true;
        CListNode<T>* list = m_pHead;
        for (unsigned int k = 1;; k *= 2) {
            CListNode<T>* p = list;
            CListNode<T>* tail = nullptr;
            list = nullptr;
            unsigned int merges = 0;
            while (p != nullptr) {
                ++merges;
                CListNode<T>* q = p;
                unsigned int psize = 0;
                for (unsigned int i = 0; i < k && q != nullptr; ++i, q = q->pNext)
                    ++psize;
                unsigned int qsize = k;
                while (psize > 0 || (qsize > 0 && q != nullptr)) {
                    CListNode<T>* e;
                    if (psize == 0) {
                        e = q, q = q->pNext, --qsize;
                    } else if (qsize == 0 || q == nullptr) {
                        e = p, p = p->pNext, --psize;
                    } else if (Compare(p, &q->Value, compare) > 0) {
                        e = q, q = q->pNext, --qsize;
                    } else {
                        e = p, p = p->pNext, --psize;
                    }
                    if (tail != nullptr)
                        tail->pNext = e;
                    else
                        list = e;
                    e->pPrev = tail;
                    tail = e;
                }
                p = q;
            }
            tail->pNext = nullptr;
            if (merges <= 1) {
                m_pHead = list;
                m_pTail = tail;
                return true;
            }
        }
    }

private:
    class Guard {
    public:
        explicit Guard(CCriticalSection* l) : m_l(l)
        {
            if (m_l != nullptr)
                m_l->Enter();
        }
        ~Guard()
        {
            if (m_l != nullptr)
                m_l->Leave();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        CCriticalSection* m_l;
    };

    static int Compare(const CListNode<T>* node, const T* value, CLIST_COMPARE compare)
    {
        if (compare != nullptr)
            return compare(node, value);
        // Without a comparison the first four bytes decide; a pointer is
        // compared whole (identity), since two objects 4 GB apart share
        // their first four bytes on a 64-bit build.
        constexpr std::size_t n = std::is_pointer_v<T> ? sizeof(T) : (sizeof(T) < 4 ? sizeof(T) : 4);
        return std::memcmp(&node->Value, value, n);
    }

    static void Unlink(CListNode<T>* n, CListNode<T>*& head, CListNode<T>*& tail)
    {
        if (n->pPrev != nullptr)
            n->pPrev->pNext = n->pNext;
        else
            head = n->pNext;
        if (n->pNext != nullptr)
            n->pNext->pPrev = n->pPrev;
        else
            tail = n->pPrev;
        n->pPrev = n->pNext = nullptr;
    }

    bool OnFreeChain(const CListNode<T>* node) const
    {
        return m_pNodes != nullptr && node >= m_pNodes && node < m_pNodes + m_Capacity_U32 &&
               (node->pPrev != nullptr || node->pNext != nullptr || m_pFreeHead == node);
    }

    unsigned int m_Count_U32 = 0;
    unsigned int m_Capacity_U32;
    CListNode<T>* m_pNodes = nullptr;
    CListNode<T>* m_pHead = nullptr;
    CListNode<T>* m_pTail = nullptr;
    CListNode<T>* m_pFreeHead = nullptr;
    CListNode<T>* m_pFreeTail = nullptr;
    CCriticalSection* m_pLock = nullptr;
    CList* m_pPool;
};

// Fixed-capacity stack, optionally locked.
template <typename T> class CStack {
public:
    explicit CStack(unsigned int capacity, bool threadSafe = true) : m_pItems(new T[capacity]()), m_Capacity_U32(capacity)
    {
        if (threadSafe) {
            m_pLock = new CCriticalSection;
            m_pLock->Init();
        }
    }
    virtual ~CStack()
    {
        delete[] m_pItems;
        delete m_pLock;
    }
    CStack(const CStack&) = delete;
    CStack& operator=(const CStack&) = delete;

    bool Push(T item)
    {
        Lock();
        const bool ok = m_Top_U32 < m_Capacity_U32;
        if (ok)
            m_pItems[m_Top_U32++] = item;
        Unlock();
        return ok;
    }
    // False when empty; *item is left alone then.
    bool Pop(T* item)
    {
        Lock();
        const bool ok = m_Top_U32 > 0;
        if (ok) {
            --m_Top_U32;
            if (item != nullptr)
                *item = m_pItems[m_Top_U32];
        }
        Unlock();
        return ok;
    }
    unsigned int GetCount() const { return m_Top_U32; }

private:
    void Lock()
    {
        if (m_pLock != nullptr)
            m_pLock->Enter();
    }
    void Unlock()
    {
        if (m_pLock != nullptr)
            m_pLock->Leave();
    }

    T* m_pItems;
    unsigned int m_Capacity_U32;
    unsigned int m_Top_U32 = 0;
    CCriticalSection* m_pLock = nullptr;
};
