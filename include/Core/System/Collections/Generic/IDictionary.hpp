/*
 * Adds lookup by key to a collection of pairs. The using declarations keep the pair forms of Add
 * and Remove visible, since the key forms declared here would otherwise hide them.
 */
#pragma once

#include "Core/System/Collections/Generic/ICollection.hpp"
#include "Core/System/Collections/Generic/KeyValuePair.hpp"

namespace Jvx::System::Collections::Generic {

// A collection of key-value pairs with unique keys.
template <class K, class V>
class IDictionary : public ICollection<KeyValuePair<K, V>> {
public:
    ~IDictionary() override = default;
    // The caller owns the returned collection, here and for Values.
    virtual Up<ICollection<K>> Keys() const = 0;
    virtual Up<ICollection<V>> Values() const = 0;
    virtual void Add(K const& key, V const& value) = 0;
    virtual bool ContainsKey(K const& key) const = 0;
    virtual bool Remove(K const& key) = 0;
    virtual bool TryGetValue(K const& key, V& value) const = 0;
    virtual V& operator[](K const& key) = 0;
    virtual V const& operator[](K const& key) const = 0;

    using ICollection<KeyValuePair<K, V>>::Add;
    using ICollection<KeyValuePair<K, V>>::Remove;
};

} // namespace Jvx::System::Collections::Generic
