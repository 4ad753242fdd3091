/*
 * Maps keys to values through hash chains whose nodes the dictionary owns. Const lookups go
 * through Find and change nothing; inserts go through the non-const operator[], which grows the
 * table, walks one chain and links a new node if the key is absent. Changes raise version_, and an
 * Enumerator that recorded an older number refuses to move on. Keys that compare equal must have
 * equal hash codes, or a lookup searches the wrong chain.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Core/System/Array.hpp"
#include "Core/System/Collections/Generic/IDictionary.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/Compare.hpp"
#include "Core/System/Hash.hpp"
#include "Core/System/IComparable.hpp"
#include "Core/System/IHashable.hpp"
#include "Core/System/Ref.hpp"

namespace Jvx::System::Collections::Generic {

namespace Detail {

// Bucket counts of the chained hash table, smallest first.
inline constexpr std::uint32_t kHashPrimes[] = {
    5u,         53u,        97u,         193u,        389u,        769u,        1543u,       3079u,
    6151u,      12289u,     24593u,      49157u,      98317u,      196613u,     393241u,     786433u,
    1572869u,   3145739u,   6291469u,    12582917u,   25165843u,   50331653u,   100663319u,  201326611u,
    402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

// The smallest bucket count of the list that is not below n (the largest when n is beyond it).
inline std::uint32_t NextHashPrime(std::uint64_t n)
{
    // The list ascends, so the first entry that fits is the smallest: 100 gives 193, and 53 gives
    // 53 itself.
    for (std::uint32_t p : kHashPrimes) {
        if (p >= n) {
            return p;
        }
    }
    // Reached only when n is above 4294967291.
    return kHashPrimes[sizeof kHashPrimes / sizeof kHashPrimes[0] - 1];
}

} // namespace Detail

// Hash dictionary: a chained hash table whose bucket counts follow a fixed
// list of primes. Enumeration visits the buckets in increasing index and each
// chain from its head, so a key inserted later into a bucket comes first.
template <class K, class V>
class Dictionary : public Object,
                   public Linq::Extension::Enumerable<Dictionary<K, V>, KeyValuePair<K, V>>,
                   public IDictionary<K, V> {
    // Declared early because Enumerator names Node in a field before the full definition appears.
    struct Node;

public:
    using Pair = KeyValuePair<K, V>;

    // Key rules: hash code of Hash::GetHashCode, same key when CompareTo gives 0.
    class _KeyComparer {
    public:
        // The unsigned result keeps the later % in range: a hash code of -1 becomes 4294967295,
        // not a negative index.
        std::uint32_t Hash(K const& key) const { return static_cast<std::uint32_t>(System::Hash::GetHashCode(key)); }
        bool Same(K const& a, K const& b) const { return System::Compare::CompareTo(a, b) == 0; }
    };

    // Starts with 193 buckets. The table is never empty, so taking a hash modulo its size cannot
    // divide by zero.
    Dictionary() : buckets_(Detail::NextHashPrime(100), nullptr) {}
    // Nodes are held by raw pointers, and a member-wise copy would make two dictionaries delete
    // the same chains.
    Dictionary(Dictionary const&) = delete;
    Dictionary& operator=(Dictionary const&) = delete;
    ~Dictionary() override { Unlink(); }

    int Count() const override { return static_cast<int>(count_); }
    bool IsReadOnly() const override { return false; }
    bool IsSynchronized() const override { return false; }
    Object const& SyncRoot() const override { return syncRoot_; }

    // The present number of buckets; it never shrinks.
    int BucketCount() const { return static_cast<int>(buckets_.size()); }

    Up<ICollection<K>> Keys() const override
    {
        // The holder takes the list before the first Add, so an exception while filling still
        // frees it. The result is a snapshot that later changes do not reach.
        auto* keys = new List<K>();
        Up<ICollection<K>> result(keys);
        ForEach([keys](Node const& node) { keys->Add(node.key); });
        return result;
    }

    Up<ICollection<V>> Values() const override
    {
        auto* values = new List<V>();
        Up<ICollection<V>> result(values);
        // Same walk as Keys, so position i in both lists belongs to one pair as long as the
        // dictionary did not change in between.
        ForEach([values](Node const& node) { values->Add(node.value); });
        return result;
    }

    void Add(Pair const& pair) override
    {
        if (IsNullRef(pair)) {
            JVX_THROW(ArgumentNullException);
        }
        Add(pair.Key(), pair.Value());
    }

    void Add(K const& key, V const& value) override
    {
        if (IsNullRef(key)) {
            JVX_THROW(ArgumentNullException);
        }
        // Tested first because operator[] would hand back the existing value and the assignment
        // would overwrite it.
        if (ContainsKey(key)) {
            JVX_THROW(ArgumentException);
        }
        (*this)[key] = value;
    }

    void Clear() override
    {
        // Clearing an empty dictionary leaves version_ alone, so running enumerators stay valid.
        if (count_ > 0) {
            Unlink();
            ++version_;
        }
    }

    bool Contains(Pair const& pair) const override
    {
        if (IsNullRef(pair) || !ContainsKey(pair.Key())) {
            return false;
        }
        // In this const method the const operator[] is chosen, which never inserts.
        return ElementEquals((*this)[pair.Key()], pair.Value());
    }

    bool ContainsKey(K const& key) const override
    {
        if (IsNullRef(key)) {
            return false;
        }
        return Find(key) != nullptr;
    }

    void CopyTo(Array<Pair, 1>& array, int index) const override
    {
        if (IsNullRef(array)) {
            JVX_THROW(ArgumentNullException);
        }
        // The sum is formed in long long, so an index near the int maximum cannot wrap round and
        // pass the test.
        if (index < 0 || static_cast<long long>(index) + Count() > array.Count()) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        int i = index;
        ForEach([&array, &i](Node const& node) { array[i++] = Pair(node.key, node.value); });
    }

    bool Remove(Pair const& pair) override
    {
        if (IsNullRef(pair)) {
            JVX_THROW(ArgumentNullException);
        }
        // Contains compares the value too: with 1 -> 5 stored, removing the pair (1, 6) returns
        // false and keeps the entry.
        if (!Contains(pair)) {
            return false;
        }
        return Erase(pair.Key());
    }

    bool Remove(K const& key) override
    {
        if (IsNullRef(key)) {
            JVX_THROW(ArgumentNullException);
        }
        return Erase(key);
    }

    // Leaves the caller's value as it was when the key is absent.
    bool TryGetValue(K const& key, V& value) const override
    {
        if (IsNullRef(key) || IsNullRef(value) || !ContainsKey(key)) {
            return false;
        }
        value = (*this)[key];
        return true;
    }

    // Inserts an absent key with a default value; every use counts as a change.
    V& operator[](K const& key) override
    {
        if (IsNullRef(key)) {
            JVX_THROW(ArgumentNullException);
        }
        // Must come before the bucket index is computed, since growth changes the divisor. It runs
        // for a present key too: with 193 pairs in 193 buckets, even a lookup through this
        // operator grows the table to 389.
        Reserve(count_ + 1);
        std::uint32_t hash = keys_.Hash(key);
        std::size_t b = hash % buckets_.size();
        for (Node* node = buckets_[b]; node != nullptr; node = node->next) {
            if (keys_.Same(node->key, key)) {
                ++version_;
                return node->value;
            }
        }
        Node* node = new Node{buckets_[b], key, V()}; // a throwing copy links nothing
        buckets_[b] = node;
        ++count_;
        ++version_;
        return node->value;
    }

    V const& operator[](K const& key) const override
    {
        if (IsNullRef(key)) {
            JVX_THROW(ArgumentNullException);
        }
        Node const* node = Find(key);
        if (node == nullptr) {
            JVX_THROW(ArgumentException);
        }
        return node->value;
    }

    class Enumerator : public Object, public IEnumerator<Pair> {
    public:
        // The const_cast only satisfies Ref's non-const type; the enumerator reads the dictionary
        // and does not change it.
        explicit Enumerator(Dictionary const& dictionary) : dictionary_(const_cast<Dictionary&>(dictionary)) { Reset(); }
        ~Enumerator() override = default;

        Pair const& Current() const override
        {
            // node_ is null both before the first step and past the end.
            if (beforeFirst_ || node_ == nullptr) {
                JVX_THROW(InvalidOperationException);
            }
            return current_.ToObject();
        }

        void Reset() override
        {
            version_ = dictionary_->version_;
            node_ = nullptr;
            beforeFirst_ = true;
        }

        bool MoveNext() override
        {
            Dictionary const& d = dictionary_.ToObject();
            // Checked before node_ is followed, because an erase or Clear may have deleted that
            // node.
            if (version_ != d.version_) {
                JVX_THROW(InvalidOperationException);
            }
            if (beforeFirst_) {
                beforeFirst_ = false;
                node_ = d.FirstFrom(0);
            } else if (node_ != nullptr) {
                Node const* next = node_->next;
                // At the end of a chain the key is hashed again to find its own bucket, and the
                // search goes on from the next one. A node in bucket 7 with no successor leads to
                // FirstFrom(8).
                if (next == nullptr) {
                    std::size_t b = d.keys_.Hash(node_->key) % d.buckets_.size();
                    next = d.FirstFrom(b + 1);
                }
                node_ = next;
            }
            if (node_ == nullptr) {
                return false;
            }
            // Each step builds a new pair, so Current shows a copy and not the node itself. Do not
            // keep its reference beyond the next MoveNext, which replaces the pair.
            current_.Reset(new Pair(node_->key, node_->value));
            return true;
        }

    private:
        unsigned long long version_ = 0;
        Ref<Dictionary> dictionary_;
        Sp<Pair> current_;
        Node const* node_ = nullptr;
        bool beforeFirst_ = true;
    };

    Up<IEnumerator<Pair>> GetEnumerator() const override { return Up<IEnumerator<Pair>>(new Enumerator(*this)); }

private:
    struct Node {
        Node* next;
        K key;
        V value;
    };

    // Neither grows the table nor touches version_, so const lookups leave enumerators valid.
    Node const* Find(K const& key) const
    {
        std::size_t b = keys_.Hash(key) % buckets_.size();
        for (Node const* node = buckets_[b]; node != nullptr; node = node->next) {
            if (keys_.Same(node->key, key)) {
                return node;
            }
        }
        return nullptr;
    }

    Node const* FirstFrom(std::size_t bucket) const
    {
        // A start equal to the bucket count is allowed and gives null, which is how a walk ends
        // after the last bucket.
        for (; bucket < buckets_.size(); ++bucket) {
            if (buckets_[bucket] != nullptr) {
                return buckets_[bucket];
            }
        }
        return nullptr;
    }

    template <class F>
    void ForEach(F&& visit) const
    {
        // The visitor must not insert or remove here, as the loop holds pointers into the table
        // and its chains.
        for (Node const* head : buckets_) {
            for (Node const* node = head; node != nullptr; node = node->next) {
                visit(*node);
            }
        }
    }

    // Grows to the next prime when `wanted` pairs would not fit; chains move
    // node by node from the heads of the old buckets, in increasing index, to
    // the heads of their new buckets.
    void Reserve(std::uint64_t wanted)
    {
        // Allows one pair per bucket on average: 193 pairs fit in 193 buckets, and the 194th moves
        // the table to 389.
        if (wanted <= buckets_.size()) {
            return;
        }
        std::uint32_t size = Detail::NextHashPrime(wanted);
        // At the largest prime there is nothing to grow to; the table stays and its chains get
        // longer.
        if (size <= buckets_.size()) {
            return;
        }
        // Allocated before any node moves, so a failed allocation leaves the old table whole.
        std::vector<Node*> table(size, nullptr);
        for (Node*& head : buckets_) {
            while (head != nullptr) {
                Node* node = head;
                // The old head steps on before node->next is overwritten, or the rest of the chain
                // would be lost.
                head = node->next;
                std::size_t b = keys_.Hash(node->key) % size;
                node->next = table[b];
                table[b] = node;
            }
        }
        buckets_.swap(table);
    }

    bool Erase(K const& key)
    {
        std::size_t b = keys_.Hash(key) % buckets_.size();
        // Walks the links rather than the nodes, so removing a chain's head and removing an inner
        // node are the same single assignment.
        for (Node** link = &buckets_[b]; *link != nullptr; link = &(*link)->next) {
            if (keys_.Same((*link)->key, key)) {
                Node* node = *link;
                *link = node->next;
                // The key may refer into this very node, so nothing reads it after the delete.
                delete node;
                --count_;
                ++version_;
                return true;
            }
        }
        return false;
    }

    void Unlink() noexcept
    {
        // Each head ends up null while the bucket vector keeps its size, so the table can be used
        // again after Clear. Raising version_ is left to the caller.
        for (Node*& head : buckets_) {
            while (head != nullptr) {
                Node* node = head;
                head = node->next;
                delete node;
            }
        }
        count_ = 0;
    }

    std::vector<Node*> buckets_;
    std::uint64_t count_ = 0;
    _KeyComparer keys_;
    unsigned long long version_ = 0;
    Object syncRoot_;
};

} // namespace Jvx::System::Collections::Generic
