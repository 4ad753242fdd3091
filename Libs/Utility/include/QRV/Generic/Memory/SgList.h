/*
 * Presents a payload held in separate pieces as one indexed sequence. Code that consumes a list
 * works through ISgList, asking for the number of fragments and then for each descriptor, while
 * SgList stores up to N descriptors inside itself and fills them through Add.
 */
#pragma once
// Read-only scatter-gather lists: the payload is the concatenation of the
// fragments in index order.
#include <QRV/Generic/Memory/Descriptor.h>

#include <cstdint>
#include <vector>

namespace QRV::Generic::Memory {

class ISgList {
public:
    virtual ~ISgList();
    virtual Descriptor GetFragment(std::uint32_t index) const = 0;
    virtual std::uint32_t GetNbFragments() const = 0;
    virtual std::uint32_t GetPayloadSize() const = 0;

    bool ToBytes(std::vector<std::uint8_t>& out) const;
    std::vector<std::uint8_t> ToBytes() const;

protected:
    // Protected, so a list is copied as its concrete type and not sliced through the interface.
    ISgList() = default;
    ISgList(const ISgList&) = default;
    ISgList& operator=(const ISgList&) = default;
};

template <std::uint32_t N>
class SgList : public ISgList {
public:
    SgList() = default;

    Descriptor GetFragment(std::uint32_t index) const override
    {
        return index < m_count ? m_fragments[index] : Descriptor();
    }
    std::uint32_t GetNbFragments() const override { return m_count; }
    std::uint32_t GetPayloadSize() const override
    {
        std::uint32_t total = 0;
        for (std::uint32_t i = 0; i < m_count; ++i)
            total += m_fragments[i].GetSize();
        return total;
    }

    // Ignored on a full list.
    void Add(const Descriptor& fragment) noexcept
    {
        if (m_count < N)
            m_fragments[m_count++] = fragment;
    }
    // Appends every fragment, or none when they do not all fit.
    void Add(const ISgList& list)
    {
        const std::uint32_t n = list.GetNbFragments();
        // Cannot wrap, since m_count stays at or below N. With N = 4 and m_count = 3 one place is
        // left, so a list of two adds nothing.
        if (N - m_count < n)
            return;
        for (std::uint32_t i = 0; i < n; ++i)
            m_fragments[m_count++] = list.GetFragment(i);
    }
    void Clear() noexcept { m_count = 0; }

private:
    Descriptor m_fragments[N];
    std::uint32_t m_count = 0;
};

} // namespace QRV::Generic::Memory
