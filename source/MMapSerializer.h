#pragma once
// Big-endian byte images of the microcode API records and of single values.
//
// A record's image is its fields one after the other in declaration order,
// without padding, every multi-byte value most significant byte first. Since
// the records are one-byte packed, each field's image lies at its offset in
// memory.
//
// Every call returns a count of bytes. A null buffer is the size query: it
// touches nothing and returns the packed size of the type. Otherwise
// `bufferSize` is the size of the whole buffer (not the room after `offset`):
// - ToByte writes the whole image and returns its size, or returns 0 and
//   leaves the buffer untouched when the image does not fit;
// - FromByte reads the values that lie wholly inside the buffer, in image
//   order, and stops at the first one that does not: that value and every
//   later one keep their previous content, and the result is the number of
//   bytes read, less than the packed size (compare with the size query).
#include "Serializer.h"
#include "UcodeApiRecordList.h"
#include "UcodeApiRecords.h"

class MMapSerializer
{
public:
    MMapSerializer() = delete;

    static int ToByte(unsigned char value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(signed char value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(char value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(unsigned short value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(short value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(unsigned int value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(int value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(unsigned long long value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(long long value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(float value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);
    static int ToByte(bool value, unsigned int offset, unsigned char* buffer, unsigned int bufferSize);

    static int FromByte(unsigned char& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(signed char& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(char& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(unsigned short& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(short& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(unsigned int& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(int& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(unsigned long long& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(long long& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(float& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    static int FromByte(bool& value, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);

#define QRV_MMAP_DECLARE(R)                                                                        \
    static int ToByte(const R& record, unsigned int offset, unsigned char* buffer, unsigned int bufferSize); \
    static int FromByte(R& record, unsigned int offset, const unsigned char* buffer, unsigned int bufferSize);
    QRV_UCODE_API_RECORDS(QRV_MMAP_DECLARE)
#undef QRV_MMAP_DECLARE

    // True when a record's image differs from its memory image, that is when
    // the images are big-endian on this little-endian PC.
    static bool IsWorthSerializing();

private:
    // Set once, big-endian, before any other code runs; never changed.
    static constinit CSerializer S_mSerializer_O;
};
