#pragma once
// Byte images of single values in a selectable byte order, and the base of
// the records that write themselves into such images.
//
// Every operation handles one value: it checks that the value fits in the
// caller's buffer and reports 0 when it does not. Null buffers and
// destinations, and byte orders above 1, are reported to the assertion hook.
#include <cstdint>

// Byte order of a stream: 0 most significant byte first, 1 least significant
// byte first (the control PC's own order). Stored as a 32-bit value.
enum STREAM_ENDIANNESS : std::uint32_t
{
    STREAM_BIG_ENDIAN = 0,
    STREAM_LITTLE_ENDIAN = 1
};

class CSerializer
{
public:
    constexpr CSerializer() noexcept = default;
    // An order above 1 is reported and the serializer keeps little-endian.
    constexpr explicit CSerializer(STREAM_ENDIANNESS endianness) noexcept
    {
        if (endianness > STREAM_LITTLE_ENDIAN)
            ReportBadEndianness();
        else
            m_Endianness = endianness;
    }
    ~CSerializer() = default;

    // Sets the order and returns the previous one; an order above 1 is
    // reported, changes nothing and returns the current order.
    STREAM_ENDIANNESS SetStreamEndianness(STREAM_ENDIANNESS endianness) noexcept;
    STREAM_ENDIANNESS GetStreamEndianness() const noexcept { return m_Endianness; }
    bool IsStreamBigEndian() const noexcept { return m_Endianness == STREAM_BIG_ENDIAN; }
    bool IsStreamLittleEndian() const noexcept { return m_Endianness == STREAM_LITTLE_ENDIAN; }

    // Writes the value's image at buffer + offset and returns its width, or 0
    // (nothing written) when offset + width exceeds size or buffer is null.
    unsigned ToByte(unsigned char value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(signed char value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(char value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(bool value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(unsigned short value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(short value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(unsigned int value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(int value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(float value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(unsigned long long value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;
    unsigned ToByte(long long value, unsigned offset, unsigned char* buffer, unsigned size) const noexcept;

    // Reads the image at buffer + offset into *destination and returns its
    // width, or 0 (destination untouched) when it does not fit or a pointer
    // is null. A bool read stores false when it fails. The last argument is
    // accepted and not used.
    unsigned FromByte(unsigned char* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(signed char* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(char* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(bool* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(unsigned short* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(short* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(unsigned int* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(int* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(float* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(unsigned long long* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;
    unsigned FromByte(long long* destination, unsigned offset, const unsigned char* buffer, unsigned size, unsigned short = 0) noexcept;

private:
    static void ReportBadEndianness() noexcept;

    STREAM_ENDIANNESS m_Endianness = STREAM_LITTLE_ENDIAN;
};

// A record that writes itself into a byte image and reads itself back. Reads
// and writes return the number of bytes of the image, or 0 when it does not
// fit or is not valid; the forms without offset work at offset 0.
class ICSerializable
{
public:
    ICSerializable() noexcept = default;
    ICSerializable(const ICSerializable&) noexcept = default;
    ICSerializable& operator=(const ICSerializable&) noexcept = default;

    virtual unsigned FromByte(const unsigned char* buffer, unsigned size) = 0;
    virtual unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) = 0;
    virtual unsigned ToByte(unsigned char* buffer, unsigned size) const = 0;
    virtual unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const = 0;
    virtual void Clear() = 0;
    virtual ~ICSerializable();

    STREAM_ENDIANNESS SetStreamEndianness(STREAM_ENDIANNESS endianness) noexcept
    {
        return m_Serializer.SetStreamEndianness(endianness);
    }
    STREAM_ENDIANNESS GetStreamEndianness() const noexcept { return m_Serializer.GetStreamEndianness(); }

protected:
    CSerializer m_Serializer;
};
