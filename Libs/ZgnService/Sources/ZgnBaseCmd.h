#pragma once
// Common part of the gigabit co-processor's command records: the command
// byte (number in bits 0 to 6, done flag in bit 7) and the status byte that
// head every command image, and the cursors the command classes write and
// read their parameters with, in the record's stream order.
#include <Serializer.h>

#include <cstdint>
#include <cstring>

class CZgnBaseCommand : public ICSerializable
{
public:
    enum : unsigned
    {
        HEADER_SIZE = 2,
        TEXT_FIELD_SIZE = 128, // a NUL-terminated text of at most 127 characters
        DONE_FLAG = 0x80,
        STATUS_PENDING = 255 // set by the sender before it posts the command
    };

    CZgnBaseCommand() noexcept = default;

    unsigned GetCommand() const noexcept { return m_Command & ~DONE_FLAG; }
    // Takes `command` as the command byte (which clears the done flag) unless
    // its bit 7 is set; returns the previous byte, done flag included.
    unsigned SetCommand(unsigned command) noexcept;
    void SetDoneFlag(bool done) noexcept;
    bool IsDone() const noexcept { return (m_Command & DONE_FLAG) != 0; }
    unsigned GetStatus() const noexcept { return m_Status; }
    // Stores the low 8 bits; returns the previous status.
    unsigned SetStatus(unsigned status) noexcept;

    // The two header bytes alone. A read returns the bytes that fit (2 or
    // less); a write is all or nothing.
    unsigned FromByte(const unsigned char* buffer, unsigned size) override;
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override;
    unsigned ToByte(unsigned char* buffer, unsigned size) const override;
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override;
    void Clear() override;

protected:
    class ImageWriter
    {
    public:
        ImageWriter(const CSerializer& serializer, unsigned offset, unsigned char* buffer, unsigned size) noexcept
            : m_Serializer(serializer), m_Offset(offset), m_Buffer(buffer), m_Size(size)
        {
        }
        template <typename T>
        void Put(T value) noexcept
        {
            m_Written += m_Serializer.ToByte(value, m_Offset + m_Written, m_Buffer, m_Size);
        }
        void PutText(const char* field) noexcept
        {
            for (unsigned i = 0; i < TEXT_FIELD_SIZE; ++i)
                Put(field[i]);
        }
        unsigned Written() const noexcept { return m_Written; }
        // For a nested record that writes itself: where it goes, and the
        // bytes it wrote.
        unsigned Position(unsigned written) const noexcept { return m_Offset + written; }
        unsigned char* Buffer() const noexcept { return m_Buffer; }
        unsigned Size() const noexcept { return m_Size; }
        void Skip(unsigned written) noexcept { m_Written += written; }

    private:
        const CSerializer& m_Serializer;
        unsigned m_Offset;
        unsigned char* m_Buffer;
        unsigned m_Size;
        unsigned m_Written = 0;
    };

    class ImageReader
    {
    public:
        ImageReader(CSerializer& serializer, unsigned offset, const unsigned char* buffer, unsigned size) noexcept
            : m_Serializer(serializer), m_Offset(offset), m_Buffer(buffer), m_Size(size)
        {
        }
        template <typename T>
        T Get() noexcept
        {
            T value{};
            m_Read += m_Serializer.FromByte(&value, m_Offset + m_Read, m_Buffer, m_Size);
            return value;
        }
        std::uint8_t U8() noexcept { return Get<unsigned char>(); }
        std::uint32_t U32() noexcept { return Get<unsigned int>(); }
        void Text(char* field) noexcept
        {
            for (unsigned i = 0; i < TEXT_FIELD_SIZE; ++i)
                field[i] = Get<char>();
        }
        unsigned Read() const noexcept { return m_Read; }
        // For a nested record that reads itself: where it starts, and the
        // bytes it read.
        unsigned Position(unsigned read) const noexcept { return m_Offset + read; }
        const unsigned char* Buffer() const noexcept { return m_Buffer; }
        unsigned Size() const noexcept { return m_Size; }
        void Skip(unsigned read) noexcept { m_Read += read; }

    private:
        CSerializer& m_Serializer;
        unsigned m_Offset;
        const unsigned char* m_Buffer;
        unsigned m_Size;
        unsigned m_Read = 0;
    };

    // Writes the header and then the parameters through `params(writer)`.
    // Returns `imageSize`, or 0 with nothing written when the image does not
    // fit or the buffer is null.
    template <class Params>
    unsigned WriteImage(unsigned offset, unsigned char* buffer, unsigned size, unsigned imageSize, Params&& params) const
    {
        if (buffer == nullptr || static_cast<std::uint64_t>(offset) + imageSize > size)
            return 0;
        unsigned written = CZgnBaseCommand::ToByte(offset, buffer, size);
        ImageWriter writer(m_Serializer, offset + written, buffer, size);
        params(writer);
        written += writer.Written();
        return written == imageSize ? imageSize : 0;
    }

    // Reads the header and then the parameters through `params(reader)`.
    // Returns `imageSize` when the whole image was read and carries `number`
    // (the done flag aside); otherwise clears the record and returns 0.
    template <class Params>
    unsigned ReadImage(unsigned offset, const unsigned char* buffer, unsigned size, unsigned imageSize, unsigned number, Params&& params)
    {
        if (buffer == nullptr || static_cast<std::uint64_t>(offset) + imageSize > size) {
            Clear();
            return 0;
        }
        unsigned read = CZgnBaseCommand::FromByte(offset, buffer, size);
        ImageReader reader(m_Serializer, offset + read, buffer, size);
        params(reader);
        read += reader.Read();
        if (read != imageSize || GetCommand() != number) {
            Clear();
            return 0;
        }
        return imageSize;
    }

    // Text fields of TEXT_FIELD_SIZE characters. Storing takes the shorter of
    // the text and `length`, refuses more than 127 characters (0, nothing
    // changed) and adds the NUL (1). Reading copies the text up to its NUL or
    // the end of the field, plus a NUL, when the destination has room (1),
    // else 0; a field read from the co-processor without a NUL is never read
    // past its end.
    static unsigned StoreText(char* field, const char* text, unsigned length) noexcept;
    static unsigned CopyText(const char* field, char* text, unsigned size) noexcept;

private:
    unsigned char m_Command = 0;
    unsigned char m_Status = 0;
};

// A command without parameters: its image is the header alone.
class CZgnPlainCommand : public CZgnBaseCommand
{
public:
    enum : unsigned
    {
        IMAGE_SIZE = HEADER_SIZE
    };

    using CZgnBaseCommand::FromByte;
    using CZgnBaseCommand::ToByte;
    // The whole image or 0; a read of a short image or of another command clears the record.
    unsigned FromByte(unsigned offset, const unsigned char* buffer, unsigned size) override
    {
        return ReadImage(offset, buffer, size, IMAGE_SIZE, m_Number, [](ImageReader&) {});
    }
    unsigned ToByte(unsigned offset, unsigned char* buffer, unsigned size) const override
    {
        return WriteImage(offset, buffer, size, IMAGE_SIZE, [](ImageWriter&) {});
    }
    void Clear() override
    {
        CZgnBaseCommand::Clear();
        SetCommand(m_Number);
    }

protected:
    explicit CZgnPlainCommand(unsigned number) : m_Number(number) { CZgnPlainCommand::Clear(); }

private:
    const unsigned m_Number;
};

// A command whose parameters are one packed structure. A fresh or cleared
// record carries its number, done flag clear, status 0 and parameters 0.
template <class Params>
class CZgnParamCommand : public CZgnBaseCommand
{
public:
    void Clear() override
    {
        CZgnBaseCommand::Clear();
        m_Params = {};
        SetCommand(m_Number);
    }

    // Copy the whole structure out of or into the record; 1, or 0 for a
    // null pointer.
    unsigned GetStruct(Params* out) const noexcept
    {
        if (out == nullptr)
            return 0;
        std::memcpy(static_cast<void*>(out), &m_Params, sizeof(Params));
        return 1;
    }
    unsigned SetStruct(const Params* in) noexcept
    {
        if (in == nullptr)
            return 0;
        std::memcpy(static_cast<void*>(&m_Params), in, sizeof(Params));
        return 1;
    }

protected:
    explicit CZgnParamCommand(unsigned number) : m_Number(number) { CZgnParamCommand::Clear(); }

    // The image of the command: header, then the parameters.
    template <class Fields>
    unsigned ReadParams(unsigned offset, const unsigned char* buffer, unsigned size, unsigned imageSize, Fields&& fields)
    {
        return ReadImage(offset, buffer, size, imageSize, m_Number, fields);
    }

    const unsigned m_Number;
    Params m_Params{};
};
