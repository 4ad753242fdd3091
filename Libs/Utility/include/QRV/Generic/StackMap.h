/*
 * A sorted array kept inside the object serves as a map: a binary search finds a key's place, and
 * every lookup, insertion and erasure starts from it. The first m_count places are in use, and
 * begin() to end() covers just those. Insertion and erasure move entries along the array, so a
 * pointer, iterator or reference into the map may refer to another entry after either.
 */
#pragma once
// Fixed-capacity sorted map of at most N entries held in place. Entries stay in
// ascending key order; assigning to a present key replaces its value; a new key
// when N entries are present throws std::length_error.
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

namespace QRV::Generic {

template <typename Key, typename Value, std::uint32_t N, typename Compare = std::less<Key>>
class stack_map {
public:
    using value_type = std::pair<Key, Value>;
    using iterator = value_type*;
    using const_iterator = const value_type*;

    stack_map() = default;

    // Inserts or replaces; returns the entry.
    value_type& insert_or_assign(const Key& key, const Value& value)
    {
        auto it = lower_bound(key);
        // Equality is derived from m_less alone: lower_bound already ensures the entry is not
        // below the key, so if the key is not below the entry either, they match.
        if (it != end() && !m_less(key, it->first)) {
            it->second = value;
            return *it;
        }
        if (m_count >= N)
            throw std::length_error("stack_map<N> : size is greater than array");
        // Moves from the back, so that each entry is copied out before its place is overwritten.
        for (auto p = end(); p != it; --p)
            *p = std::move(*(p - 1));
        *it = value_type(key, value);
        ++m_count;
        return *it;
    }

    Value& operator[](const Key& key)
    {
        auto it = find(key);
        if (it != end())
            return it->second;
        // Reading an absent key inserts a default value, and therefore throws when the map is
        // full; use find or contains for a pure query.
        return insert_or_assign(key, Value{}).second;
    }

    iterator find(const Key& key) noexcept
    {
        auto it = lower_bound(key);
        return (it != end() && !m_less(key, it->first)) ? it : end();
    }
    const_iterator find(const Key& key) const noexcept { return const_cast<stack_map*>(this)->find(key); }
    bool contains(const Key& key) const noexcept { return find(key) != end(); }

    bool erase(const Key& key)
    {
        auto it = find(key);
        if (it == end())
            return false;
        for (auto p = it; p + 1 != end(); ++p)
            *p = std::move(*(p + 1));
        // The last place still holds a moved-from entry; resetting it keeps unused places at their
        // defaults for entries().
        m_entries[--m_count] = value_type{};
        return true;
    }

    void clear() { m_entries = {}; m_count = 0; }
    std::uint32_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    static constexpr std::uint32_t capacity() noexcept { return N; }
    iterator begin() noexcept { return m_entries.data(); }
    iterator end() noexcept { return m_entries.data() + m_count; }
    const_iterator begin() const noexcept { return m_entries.data(); }
    const_iterator end() const noexcept { return m_entries.data() + m_count; }
    // Every place, used or not (the unused ones hold default entries).
    const std::array<value_type, N>& entries() const noexcept { return m_entries; }

private:
    iterator lower_bound(const Key& key) noexcept
    {
        // The answer stays within lo to hi, and hi may be end(), which must not be dereferenced.
        iterator lo = begin(), hi = end();
        while (lo != hi) {
            iterator mid = lo + (hi - lo) / 2;
            if (m_less(mid->first, key))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    std::array<value_type, N> m_entries{};
    std::uint32_t m_count = 0;
    [[no_unique_address]] Compare m_less{};
};

} // namespace QRV::Generic
