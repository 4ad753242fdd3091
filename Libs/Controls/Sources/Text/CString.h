#pragma once
// Static text functions of the board runtime on caller-owned buffers: the
// bounded printf formatter, comparison wrappers and repeated box characters.
//
// Format and VFormat never write past the length they are given: at most
// length - 1 characters and a terminating NUL. They do not call the C
// library's printf family and produce floating-point digits themselves.
// Format strings are programmer constants: outside text only ever goes
// through "%s" (%n writes and %a dereferences its argument).
#include "SafeFormatArguments.h"

#include <Qrv/Tavrolix/Data/Unicode/CodePoint.h>

#include <cstdarg>
#include <string>

namespace Qrv::Tavrolix {

namespace Unicode {
class EncoderANSI;
}

class CString {
public:
    CString() = delete;

    // Characters written, terminator not counted. A length of 0 or less
    // writes nothing and returns the length.
    static int Format(char* buffer, int length, const char* format, ...);
    static int VFormat(char* buffer, unsigned length, const char* format, va_list args);

    static int Compare(const char* a, const char* b);
    static int Compare(const char* a, const char* b, int count);
    static int CompareIgnoreCase(const char* a, const char* b);
    static int CompareIgnoreCase(const char* a, const char* b, int count);

    // count bytes, each the code page 437 byte (or the encoder's byte) of the
    // code point; empty for a count of 0 or less.
    static std::string RepeatCodePoint(int count, const Unicode::CodePoint& codePoint);
    static std::string RepeatCodePoint(int count, const Unicode::CodePoint& codePoint,
                                       Unicode::EncoderANSI& encoder);

    // Positional formatter: placeholders {index[,alignment][:letter[precision]]}
    // filled from a typed argument list. Characters written, terminator not
    // counted; a size of 0 or less writes nothing and returns 0. The text is
    // cut at size - 1 characters and always terminated.
    static int SafeFormat(char* buffer, int size, const char* format,
                          const SafeFormatArguments& arguments);
    static int SafeFormat(char* buffer, int size, const char* format);
    static std::string SafeFormat(const char* format, const SafeFormatArguments& arguments);

    template <class A0, class... A>
    static int SafeFormat(char* buffer, int size, const char* format, const A0& first,
                          const A&... rest)
    {
        return SafeFormat(buffer, size, format, SafeFormatArguments(first, rest...));
    }
};

} // namespace Qrv::Tavrolix
