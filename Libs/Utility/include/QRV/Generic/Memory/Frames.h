/*
 * Builds payloads behind one write interface: appending is a write at the current payload size,
 * and each frame type decides in Internal_WriteAt how bytes are stored. ArrayFrame holds them
 * inline up to a fixed capacity, the vector frames use a std::vector, and MixedFrame keeps a list
 * of descriptors beside its own buffer. Readers walk the result through GetNbFragments and
 * GetFragment. Descriptors hold raw addresses, so they are usable only while the storage behind
 * them stays in place.
 */
#pragma once
// Writable frames: scatter-gather lists that can be written at a position or
// appended to, by copy or (MixedFrame only) by reference.
#include <QRV/Generic/Endianness.h>
#include <QRV/Generic/Memory/SgList.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace QRV::Generic::Serialization { class IKLVWritable; }

namespace QRV::Generic::Memory {

class IWritable : public ISgList {
public:
    ~IWritable() override;

    bool Add(const void* data, std::uint32_t length, bool copy = true)
    {
        // The end is read at the time of the call: with 5 bytes present, 3 more go to positions 5
        // to 7.
        return Internal_WriteAt(GetPayloadSize(), data, length, copy);
    }
    bool Add(const ISgList& list, bool copy = true);
    bool Add(const Serialization::IKLVWritable& object,
             Endianness::endian order = Endianness::little);
    bool WriteAt(std::uint32_t position, const void* data, std::uint32_t length, bool copy = true)
    {
        return Internal_WriteAt(position, data, length, copy);
    }

    // False means the write was refused. With copy false the caller asks for its memory to be
    // referenced, which a frame may decline, as ArrayFrame does.
    virtual bool Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length,
                                  bool copy) = 0;

protected:
    IWritable() = default;
    // Copies and moves carry nothing over at this level; a derived class must transfer its own
    // payload.
    IWritable(const IWritable&) : ISgList() {}
    IWritable(IWritable&&) noexcept : ISgList() {}
    IWritable& operator=(const IWritable&) { return *this; }
    IWritable& operator=(IWritable&&) noexcept { return *this; }
};

template <std::uint32_t N>
class ArrayFrame : public IWritable {
public:
    ArrayFrame() = default;
    ArrayFrame(const ArrayFrame&) = default;
    ArrayFrame& operator=(const ArrayFrame&) = default;

    bool Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length,
                          bool copy) override
    {
        // An empty write succeeds before the other tests, even with a null pointer, copy false or
        // a position beyond N.
        if (length == 0)
            return true;
        // Subtracting avoids overflow: with N = 16, position 10 and length 0xFFFFFFFF, the sum
        // would wrap to 9 and pass, while N - position = 6 refuses it. Testing position > N first
        // keeps the subtraction from wrapping.
        if (!copy || data == nullptr || position > N || length > N - position)
            return false;
        std::memcpy(m_bytes + position, data, length);
        // Overwriting inside the payload keeps its size. Writing past the end extends it over the
        // gap: 4 bytes at position 8 of an empty frame give size 12, with bytes 0 to 7 still zero.
        if (position + length > m_size)
            m_size = position + length;
        return true;
    }
    Descriptor GetFragment(std::uint32_t index) const override
    {
        return index == 0 ? Descriptor(m_bytes, m_size) : Descriptor();
    }
    // An empty frame also reports one fragment, of size 0.
    std::uint32_t GetNbFragments() const override { return 1; }
    std::uint32_t GetPayloadSize() const override { return m_size; }

private:
    std::uint8_t m_bytes[N] = {};
    std::uint32_t m_size = 0;
};

// Writes into a vector owned by someone else, which must outlive this object. Copying or assigning
// shares that vector instead of duplicating its bytes, and a null pointer makes the frame invalid,
// with no fragments and size 0.
class VectorFrameImpl : public IWritable {
public:
    explicit VectorFrameImpl(std::vector<std::uint8_t>* vector = nullptr) noexcept : m_vector(vector) {}
    VectorFrameImpl(const VectorFrameImpl& other) noexcept : IWritable(other), m_vector(other.m_vector) {}
    VectorFrameImpl& operator=(const VectorFrameImpl& other) noexcept { m_vector = other.m_vector; return *this; }
    ~VectorFrameImpl() override;

    bool Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length,
                          bool copy) override;
    Descriptor GetFragment(std::uint32_t index) const override;
    std::uint32_t GetNbFragments() const override { return m_vector ? 1 : 0; }
    std::uint32_t GetPayloadSize() const override
    {
        return m_vector ? static_cast<std::uint32_t>(m_vector->size()) : 0;
    }

    std::uint32_t GetCapacity() const { return m_vector ? static_cast<std::uint32_t>(m_vector->capacity()) : 0; }
    void Clear() { if (m_vector) m_vector->clear(); }
    bool Reserve(std::uint32_t bytes);
    // Only drops the link; the vector and its contents are untouched.
    void Invalidate() noexcept { m_vector = nullptr; }
    bool IsValid() const noexcept { return m_vector != nullptr; }

protected:
    void Rebind(std::vector<std::uint8_t>* vector) noexcept { m_vector = vector; }

private:
    std::vector<std::uint8_t>* m_vector;
};

class VectorFrame : public VectorFrameImpl {
public:
    // The base is constructed before m_bytes, so it starts unbound and is linked once the vector
    // exists. The other two constructors here delegate to this one and then change m_bytes in
    // place, which keeps the link.
    VectorFrame() : VectorFrameImpl(nullptr) { Rebind(&m_bytes); }
    explicit VectorFrame(std::uint32_t capacity) : VectorFrame() { m_bytes.reserve(capacity); }
    explicit VectorFrame(std::vector<std::uint8_t> bytes) : VectorFrame() { m_bytes = std::move(bytes); }
    // Declared explicitly because the base's copy would take the other frame's pointer and leave
    // this one writing into foreign storage.
    VectorFrame(const VectorFrame& other);
    VectorFrame& operator=(const VectorFrame& other);
    VectorFrame(VectorFrame&& other) noexcept;
    VectorFrame& operator=(VectorFrame&& other) noexcept;
    ~VectorFrame() override;

    const std::vector<std::uint8_t>& Bytes() const noexcept { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class MixedFrame : public IWritable {
public:
    MixedFrame() = default;
    explicit MixedFrame(std::uint32_t bufferBytes, std::uint32_t fragments = 20);
    MixedFrame(const MixedFrame& other) : IWritable(other) { CopyFrom(other); }
    MixedFrame& operator=(const MixedFrame& other) { if (this != &other) CopyFrom(other); return *this; }
    MixedFrame(MixedFrame&& other) noexcept;
    MixedFrame& operator=(MixedFrame&& other) noexcept;
    ~MixedFrame() override;

    void CopyFrom(const MixedFrame& other);
    // Both are emptied together, since a descriptor left behind could point at buffer bytes that
    // are no longer valid.
    void Clear() noexcept { m_buffer.clear(); m_fragments.clear(); }
    bool IsInternalAddress(const void* p) const noexcept;

    bool Internal_WriteAt(std::uint32_t position, const void* data, std::uint32_t length,
                          bool copy) override;
    // An index past the end yields an empty descriptor, not an error.
    Descriptor GetFragment(std::uint32_t index) const override
    {
        return index < m_fragments.size() ? m_fragments[index] : Descriptor();
    }
    std::uint32_t GetNbFragments() const override { return static_cast<std::uint32_t>(m_fragments.size()); }
    std::uint32_t GetPayloadSize() const override;

private:
    bool Insert(std::uint32_t position, const void* data, std::uint32_t length, bool copy);
    bool InsertFrame(const Descriptor& fragment);
    Descriptor AppendToInteralBuffer(const void* data, std::uint32_t length);
    void Relocate(const std::uint8_t* oldBase, std::uint32_t oldLength, const std::uint8_t* newBase);
    bool Overwrite(std::uint32_t position, const std::uint8_t* data, std::uint32_t length, bool copy);
    void UpdateDescriptor(std::size_t target, std::uint32_t offset, const Descriptor& replacement);

    // Descriptors in m_fragments may point in here, so when growth moves the storage those
    // addresses must be adjusted as well.
    std::vector<std::uint8_t> m_buffer;
    std::vector<Descriptor> m_fragments;
};

} // namespace QRV::Generic::Memory
