/*
 * Wraps a std::map whose ordering is delegated to a runtime comparer object and adds null checks,
 * exceptions and change tracking. Both constructors go through _init, which stores the comparer
 * and then builds the tree on it. The mutating methods raise version_, and an Enumerator remembers
 * the value it started with, so it can refuse to walk a tree that changed beneath it. Const
 * lookups leave the counter alone.
 */
#pragma once

#include <map>

#include "Core/System/Array.hpp"
#include "Core/System/Collections/Generic/Comparer.hpp"
#include "Core/System/Collections/Generic/IDictionary.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/Ref.hpp"

namespace Jvx::System::Collections::Generic {

// Dictionary kept in ascending key order by its comparer.
template <class K, class V>
class SortedDictionary : public Object,
                         public Linq::Extension::Enumerable<SortedDictionary<K, V>, KeyValuePair<K, V>>,
                         public IDictionary<K, V> {
public:
    using Pair = KeyValuePair<K, V>;

    // Orders a before b when the comparer's Compare(a, b) is negative.
    class MapComparer {
    public:
        // Leaves the Ref empty, and using an empty Ref raises EmptyHolderError, so a tree that is
        // to hold entries needs the other constructor, as in _init.
        MapComparer() = default;
        explicit MapComparer(IComparer<K>& comparer) : comparer_(comparer) {}
        // Two keys are the same key when neither orders before the other, so the comparer alone
        // decides what a duplicate is, not the equality of K. It must give a strict, stable order
        // while the tree exists.
        bool operator()(K const& a, K const& b) const { return comparer_.ToObject().Compare(a, b) < 0; }

    private:
        Ref<IComparer<K>> comparer_;
    };

    using Tree = std::map<K, V, MapComparer>;

    SortedDictionary() { _init(Sp<IComparer<K>>(new Comparer<K>())); }
    explicit SortedDictionary(Sp<IComparer<K>> const& comparer) { _init(comparer); }
    SortedDictionary(SortedDictionary const&) = delete;
    SortedDictionary& operator=(SortedDictionary const&) = delete;
    ~SortedDictionary() override = default;

    int Count() const override { return static_cast<int>(tree_->size()); }
    bool IsReadOnly() const override { return false; }
    bool IsSynchronized() const override { return false; }
    Object const& SyncRoot() const override { return syncRoot_; }

    bool ContainsKey(K const& key) const override
    {
        if (tree_->empty()) {
            return false;
        }
        return tree_->find(key) != tree_->end();
    }

    V const& operator[](K const& key) const override
    {
        if (IsNullRef(key)) {
            JVX_THROW(ArgumentNullException);
        }
        auto it = tree_->find(key);
        if (it == tree_->end()) {
            JVX_THROW(ArgumentException);
        }
        return it->second;
    }

    // Inserts V() when the key is absent, unlike the const overload, which throws.
    V& operator[](K const& key) override
    {
        if (IsNullRef(key)) {
            JVX_THROW(ArgumentNullException);
        }
        // One search serves both outcomes. With keys 1, 3, 5, asking for 4 stops at 5, and 4
        // orders before 5, so the new entry goes in just ahead of it; asking for 3 stops at 3 and
        // the existing entry is used.
        auto it = tree_->lower_bound(key);
        if (it == tree_->end() || tree_->key_comp()(key, it->first)) {
            it = tree_->emplace_hint(it, key, V());
        }
        // The caller may write through the returned reference, so even a plain read on a non-const
        // dictionary counts as a change and ends running enumerations.
        ++version_;
        return it->second;
    }

    void Add(K const& key, V const& value) override
    {
        // Rejects duplicates before anything is written; the indexer used for the insertion would
        // silently overwrite the old value.
        if (ContainsKey(key)) {
            JVX_THROW(ArgumentException);
        }
        if (IsNullRef(value)) {
            JVX_THROW(ArgumentNullException);
        }
        (*this)[key] = value;
    }

    void Add(Pair const& pair) override
    {
        if (IsNullRef(pair)) {
            JVX_THROW(ArgumentNullException);
        }
        Add(pair.Key(), pair.Value());
    }

    bool TryGetValue(K const& key, V& value) const override
    {
        if (IsNullRef(key) || IsNullRef(value)) {
            JVX_THROW(ArgumentNullException);
        }
        if (!ContainsKey(key)) {
            value = V();
            return false;
        }
        // This method is const, so the const indexer is chosen: no insertion and no version
        // change.
        value = (*this)[key];
        return true;
    }

    bool Contains(Pair const& pair) const override
    {
        if (IsNullRef(pair) || !ContainsKey(pair.Key())) {
            return false;
        }
        return ElementEquals((*this)[pair.Key()], pair.Value());
    }

    bool Remove(K const& key) override
    {
        if (IsNullRef(key)) {
            JVX_THROW(ArgumentNullException);
        }
        bool removed = tree_->erase(key) > 0;
        ++version_;
        return removed;
    }

    bool Remove(Pair const& pair) override
    {
        if (IsNullRef(pair)) {
            JVX_THROW(ArgumentNullException);
        }
        if (!Contains(pair)) {
            return false;
        }
        tree_->erase(pair.Key());
        ++version_;
        return true;
    }

    // Clearing an empty dictionary changes nothing, so running enumerators stay valid.
    void Clear() override
    {
        if (!tree_->empty()) {
            tree_->clear();
            ++version_;
        }
    }

    Up<ICollection<K>> Keys() const override
    {
        auto* keys = new List<K>();
        // Takes ownership before the loop, so the list is freed if an Add throws; the raw pointer
        // only fills it.
        Up<ICollection<K>> result(keys);
        for (auto const& entry : *tree_) {
            keys->Add(entry.first);
        }
        return result;
    }

    // Walks the tree in key order, so position i here belongs to position i of Keys() as long as
    // the dictionary is unchanged between the calls.
    Up<ICollection<V>> Values() const override
    {
        auto* values = new List<V>();
        Up<ICollection<V>> result(values);
        for (auto const& entry : *tree_) {
            values->Add(entry.second);
        }
        return result;
    }

    void CopyTo(Array<Pair, 1>& array, int index) const override
    {
        if (IsNullRef(array)) {
            JVX_THROW(ArgumentNullException);
        }
        // Checked before the first write, so a failure leaves the array untouched. With 3 entries,
        // length 5 and index 3, 3 > 2 throws, while index 2 just fits. Subtracting avoids the
        // overflow that index + Count() could hit.
        if (index < 0 || Count() > array.Count() - index) {
            JVX_THROW(ArgumentOutOfRangeException);
        }
        int i = index;
        for (auto const& entry : *tree_) {
            array[i++] = Pair(entry.first, entry.second);
        }
    }

    // Starts before the first entry, so MoveNext must return true before Current may be read.
    class Enumerator : public Object, public IEnumerator<Pair> {
    public:
        // The cast only satisfies the Ref type; the methods below read the dictionary through a
        // const reference.
        explicit Enumerator(SortedDictionary const& dictionary) : dictionary_(const_cast<SortedDictionary&>(dictionary))
        {
            Reset();
        }
        void Reset() override
        {
            SortedDictionary const& d = dictionary_.ToObject();
            // Taking the present version lets an enumerator be used again after a change, from the
            // beginning.
            version_ = d.version_;
            position_ = d.tree_->begin();
            beforeFirst_ = true;
            atEnd_ = false;
        }
        bool MoveNext() override
        {
            SortedDictionary const& d = dictionary_.ToObject();
            // Comes before any use of position_, because erasing an entry invalidates iterators to
            // it.
            if (version_ != d.version_) {
                JVX_THROW(InvalidOperationException);
            }
            // Keeps later calls from advancing past end(), which is undefined for a map iterator.
            if (atEnd_) {
                return false;
            }
            if (beforeFirst_) {
                beforeFirst_ = false;
            } else {
                ++position_;
            }
            if (position_ == d.tree_->end()) {
                atEnd_ = true;
                return false;
            }
            current_ = Pair(position_->first, position_->second);
            return true;
        }
        Pair const& Current() const override
        {
            if (beforeFirst_ || atEnd_) {
                JVX_THROW(InvalidOperationException);
            }
            return current_;
        }

    private:
        unsigned long long version_ = 0;
        Ref<SortedDictionary> dictionary_;
        Pair current_;
        typename Tree::const_iterator position_;
        bool beforeFirst_ = true;
        bool atEnd_ = false;
    };

    Up<IEnumerator<Pair>> GetEnumerator() const override { return Up<IEnumerator<Pair>>(new Enumerator(*this)); }

private:
    void _init(Sp<IComparer<K>> const& comparer)
    {
        if (comparer.IsEmpty()) {
            JVX_THROW(ArgumentNullException);
        }
        version_ = 0;
        // Stored first, because the tree's MapComparer is built from the object this member holds.
        comparer_ = comparer;
        tree_.Reset(new Tree(MapComparer(comparer_.ToObject())));
    }

    Up<Tree> tree_;
    Sp<IComparer<K>> comparer_;
    unsigned long long version_ = 0;
    Object syncRoot_;
};

} // namespace Jvx::System::Collections::Generic
