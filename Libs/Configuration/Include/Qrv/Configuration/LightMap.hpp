#pragma once

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace Qrv::Configuration {

// A sorted flat map: one vector of items kept in key order, keys unique.
template <class K, class V>
class LightMap {
public:
    using value_type = std::pair<K, V>;
    using container_type = std::vector<value_type>;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;

    LightMap() = default;
    LightMap(const std::map<K, V>& map) : items_(map.begin(), map.end()) {}
    LightMap(std::map<K, V>&& map)
    {
        items_.reserve(map.size());
        for (auto& item : map)
            items_.emplace_back(item.first, std::move(item.second));
    }

    static bool CompareKeys(const value_type& item, const K& key) { return item.first < key; }
    static bool CompareItems(const value_type& a, const value_type& b) { return a.first < b.first; }

    // The value of the key, inserted value-initialised at its sorted place when absent.
    V& operator[](const K& key)
    {
        auto it = std::lower_bound(items_.begin(), items_.end(), key, &CompareKeys);
        if (it != items_.end() && !(key < it->first))
            return it->second;
        return items_.insert(it, value_type(key, V()))->second;
    }
    // As above, the key moved in when absent.
    V& operator[](K&& key)
    {
        auto it = std::lower_bound(items_.begin(), items_.end(), key, &CompareKeys);
        if (it != items_.end() && !(key < it->first))
            return it->second;
        return items_.insert(it, value_type(std::move(key), V()))->second;
    }

    iterator find(const K& key)
    {
        auto it = std::lower_bound(items_.begin(), items_.end(), key, &CompareKeys);
        return it != items_.end() && !(key < it->first) ? it : items_.end();
    }
    const_iterator find(const K& key) const
    {
        auto it = std::lower_bound(items_.begin(), items_.end(), key, &CompareKeys);
        return it != items_.end() && !(key < it->first) ? it : items_.end();
    }
    bool contains(const K& key) const { return find(key) != items_.end(); }

    // Appends an item whose key is greater than every key of the map, as a
    // caller going through keys in order has: no search, no shift.
    void append_greatest(K&& key, V&& value) { items_.emplace_back(std::move(key), std::move(value)); }

    // The map that inserting each item in turn with operator[] and assigning
    // its value makes: sorted, one item per key, the first of equal keys
    // with the last of their values. Items already in strictly ascending
    // key order are taken as they are, with no search.
    static LightMap FromItems(container_type&& items)
    {
        LightMap map;
        auto notAscending = [](const value_type& a, const value_type& b) { return !(a.first < b.first); };
        if (std::adjacent_find(items.begin(), items.end(), notAscending) != items.end()) {
            // A few items out of place are moved back in place, with no
            // buffer; equal keys keep their order either way.
            if (items.size() <= 16) {
                for (auto it = items.begin() + 1; it != items.end(); ++it) {
                    if (!(it->first < (it - 1)->first))
                        continue;
                    value_type item = std::move(*it);
                    auto hole = it;
                    for (; hole != items.begin() && item.first < (hole - 1)->first; --hole)
                        *hole = std::move(*(hole - 1));
                    *hole = std::move(item);
                }
            } else {
                std::stable_sort(items.begin(), items.end(), &CompareItems);
            }
            auto out = items.begin();
            for (auto run = items.begin(); run != items.end();) {
                auto next = run + 1;
                while (next != items.end() && !(run->first < next->first))
                    ++next;
                if (out != run)
                    out->first = std::move(run->first);
                auto last = next - 1;
                if (out != last)
                    out->second = std::move(last->second);
                ++out;
                run = next;
            }
            items.erase(out, items.end());
        }
        map.items_ = std::move(items);
        return map;
    }

    // The items, moved out in key order: the map is left empty.
    container_type TakeItems() &&
    {
        container_type items = std::move(items_);
        items_.clear();
        return items;
    }

    // Inserts the item, or replaces the value of an equal key.
    void insert_or_assign(const K& key, V value) { (*this)[key] = std::move(value); }
    iterator erase(const_iterator it) { return items_.erase(it); }
    void clear() { items_.clear(); }
    void reserve(std::size_t count) { items_.reserve(count); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const_iterator cbegin() const { return items_.cbegin(); }
    const_iterator cend() const { return items_.cend(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    bool operator==(const LightMap& other) const { return items_ == other.items_; }

private:
    container_type items_;
};

} // namespace Qrv::Configuration
