#pragma once
// The application version of the process: the version texts compiled into the
// program, turned into the four numbers of the full version, the short and
// full texts through the special-build mask, and a 24-bit packed form.
#include <cstdint>

class CPyvVersion {
public:
    CPyvVersion();

    void ParseFullVersion();
    void InitSpecialVersion();

    std::uint32_t GetMajor() const { return mMajor_U32; }
    std::uint32_t GetMinor() const { return mMinor_U32; }
    std::uint32_t GetBuild() const { return mBuild_U32; }
    std::uint32_t GetRevision() const { return mRevision_U32; }
    // The version digits packed as hexadecimal digits: 20.03.14 is 0x00200314.
    std::uint32_t ToU32() const;

    // Build texts; they point at the texts compiled in (tests may repoint them).
    static const char* mpName_C;    // name, a blank, the full version; 32 characters
    static const char* mpVersion_C; // the marker "QRVQRVQRV" and the version text
    static const char* mpDate_C;    // dd/mm/yy
    static const char* mpUser_C;
    static const char* mpType_C;
    static const char* mpComment_C;
    static const char* mpTag_C;
    static const char* mpSpecialVersionMask; // '*' keeps a character, any other replaces it
    // The version digits: the 8 characters after the marker.
    static char ver_C[9];
    static void FillVer();

    char mShortVersion_C[32];
    // The full version text, and the same text as it is shown to the user.
    char mFullVersion_C[32];
    char mSpecialFullVersion_C[32];
    std::uint32_t mMajor_U32 = 0;
    std::uint32_t mMinor_U32 = 0;
    std::uint32_t mBuild_U32 = 0;
    std::uint32_t mRevision_U32 = 0;
};

extern CPyvVersion GL_PyvVersion_O;
