#pragma once
// The binary clip records: 315 bytes as the board's microcode holds a clip,
// 319 bytes as a clip travels between servers, with their 16-byte essence and
// 8-byte timecode records. Every multi-byte integer takes the byte order the
// caller chooses per call (bigEndian true: most significant byte first). The
// board keeps its records little-endian; a reader that calls this flag "swap"
// on a little-endian host means the same thing: true reads big-endian.
#include <Qrv/Tavrolix/Data/Clips/Clip.h>

#include <cstdint>

namespace Qrv::Tavrolix::Data::Clips {

class Serializer {
public:
    static constexpr unsigned int UCodeRecordSize = 315;
    static constexpr unsigned int TevoRecordSize = 319;
    static constexpr unsigned int EssenceRecordSize = 16;
    static constexpr unsigned int TimecodeRecordSize = 8;
    static constexpr std::uint16_t RecordVersion = 0x0700;

    // Each returns the bytes written or read, or 0 for a null or short buffer
    // (nothing written, nothing read). A writer throws std::out_of_range
    // "TimeCode Incompatibilty" for a 50/1 timecode with drop frame, before it
    // writes any byte.
    static unsigned int SaveToUCodeBuffer(const Clip& clip, unsigned char* buffer, unsigned int length, bool bigEndian);
    static unsigned int LoadFromUCodeBuffer(const unsigned char* buffer, unsigned int length, Clip& clip, bool bigEndian);
    static unsigned int SaveToTevoBuffer(const Clip& clip, unsigned char* buffer, unsigned int length, bool bigEndian);
    static unsigned int LoadFromTevoBuffer(const unsigned char* buffer, unsigned int length, Clip& clip, bool bigEndian);

    static unsigned int SaveEssenceToBuffer(const Clip::Essence& essence, unsigned char* buffer, unsigned int length,
                                            bool bigEndian) noexcept;
    static unsigned int LoadEssenceFromBuffer(const unsigned char* buffer, unsigned int length, Clip::Essence& essence,
                                              bool bigEndian) noexcept;
    static unsigned int SaveTimecodeToBuffer(const Qrv::TimePoints::TimeCode& tc, TimecodeType type,
                                             unsigned char* buffer, unsigned int length, bool bigEndian);
    static unsigned int LoadTimecodeFromBuffer(const unsigned char* buffer, unsigned int length,
                                               Qrv::TimePoints::TimeCode& tc, TimecodeType& type, bool bigEndian);

    static unsigned char Utf16Flag(const Clip& clip) noexcept;
    static bool IsNameUtf16(unsigned char flags) noexcept { return (flags & 0x01) != 0; }
    static bool IsSourceNameUtf16(unsigned char flags) noexcept { return (flags & 0x02) != 0; }
    static bool IsVarIdUtf16(unsigned char flags) noexcept { return (flags & 0x04) != 0; }
    static bool IsKeywordUtf16(unsigned char flags, int index) noexcept
    {
        return index >= 0 && index < 5 && (flags >> (3 + index) & 0x01) != 0;
    }
    static unsigned char BoolFlag(const Clip& clip) noexcept;
    static bool Is3D(unsigned char flags) noexcept { return (flags & 0x01) != 0; }
    static bool IsDual(unsigned char flags) noexcept { return (flags & 0x02) != 0; }
    static bool IsTwinRec(unsigned char flags) noexcept { return (flags & 0x04) != 0; }
    static bool IsLegacyTimecodeDrop(unsigned char flags) noexcept { return (flags & 0x08) != 0; }

    static std::uint16_t Swap16(std::uint16_t value, bool swap) noexcept;
    static std::uint32_t Swap32(std::uint32_t value, bool swap) noexcept;
    static std::uint64_t Swap64(std::uint64_t value, bool swap) noexcept;

private:
    static unsigned int Save(const Clip& clip, unsigned char* buffer, unsigned int length, bool bigEndian, bool tevo);
    static unsigned int Load(const unsigned char* buffer, unsigned int length, Clip& clip, bool bigEndian, bool tevo);
};

} // namespace Qrv::Tavrolix::Data::Clips
