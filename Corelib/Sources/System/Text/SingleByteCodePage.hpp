#pragma once

namespace Jvx::System::Text {

// The single-byte code pages that C text is written in (437 and 28591), one
// byte per code point, '?' for a code point the page lacks. The encoding
// classes build on the same tables.
class SingleByteCodePage {
public:
    // Kinds of code page numbers.
    enum class Kind { SingleByte, MultiByte, Unknown };

    static Kind Classify(int codePage) noexcept;
    // The byte of cp in a single-byte code page ('?' when it has none).
    static unsigned char Encode(int codePage, unsigned cp) noexcept;
    // The code point of a byte of a single-byte code page.
    static unsigned Decode(int codePage, unsigned char byte) noexcept;
};

} // namespace Jvx::System::Text
