/*
 * Lets a whole list of records travel as one request or reply, with writing and reading sharing
 * one key so both directions agree.
 */
#pragma once
// A record that holds one list of records, written as the list "Items".
#include <QRV/STRV/Helpers/Serializer.h>

#include <vector>

namespace QRV::STRV::Data {

template <typename T>
class Collection : public Helpers::ISerializableWithParams<Collection<T>> {
public:
    Collection() = default;
    // Taken by value and moved, so a caller that gives up its vector copies no elements.
    explicit Collection(std::vector<T> items) : m_items(std::move(items)) {}

    std::vector<T>& GetItems() { return m_items; }
    const std::vector<T>& GetItems() const { return m_items; }

    // Invalidates references and iterators to elements obtained through GetItems.
    void Clear() override { m_items.clear(); }

    void DoSerialize(Helpers::KLVSerializer& klv) const { klv.AddItemSpecialized(kItems, m_items); }
    bool DoDeserialize(const Helpers::KLVSerializer& klv) { return klv.ReadItemSpecialized(kItems, m_items); }

private:
    static constexpr Helpers::Key kItems{"Items"};
    std::vector<T> m_items;
};

} // namespace QRV::STRV::Data
