#pragma once
// The identifiers of a clip: its place on the controller's grid (PyvId), its
// 8-character identifier text (UmId), the 16-byte identifier that carries that
// text (Clips::Guid) and the identifier of an angles group (Groups::Guid).
#include <Qrv/Tavrolix/Data/Servers/ServerId.h>

#include <cstdint>
#include <string>

namespace Qrv::Tavrolix::Data::Clips {

class PyvId {
public:
    PyvId() noexcept;
    PyvId(int page, int bank, int clip, char camera, const Servers::ServerId& server);
    PyvId(int position, char camera, const Servers::ServerId& server);

    static const PyvId& Empty();

    int GetPosition() const noexcept { return position; }
    char GetCamera() const noexcept { return camera; }
    Servers::ServerId GetServerId() const noexcept { return serverId; }
    int GetPage() const noexcept;
    int GetBank() const noexcept;
    int GetClip() const noexcept;

    // Each takes 0 to 10 (10 and 0 are both stored as the digit 0) and throws
    // std::invalid_argument otherwise, leaving the position unchanged.
    void SetPage(int page);
    void SetBank(int bank);
    void SetClip(int clip);
    // All or nothing: on a throw the position keeps its previous value.
    void SetPosition(int page, int bank, int clip);
    void SetPosition(int number);
    void SetCamera(char camera);
    void SetServerId(const Servers::ServerId& server) noexcept { serverId = server; }

    int CompareTo(const PyvId& other) const noexcept;
    bool Equals(const PyvId& other) const noexcept;
    static bool IsNullOrEmpty(const PyvId& id) noexcept;
    std::string ToString() const;

    friend bool operator==(const PyvId& a, const PyvId& b) noexcept { return a.CompareTo(b) == 0; }
    friend bool operator!=(const PyvId& a, const PyvId& b) noexcept { return a.CompareTo(b) != 0; }

    std::int32_t position;
    char camera;
    Servers::ServerId serverId;
};

class UmId {
public:
    UmId() noexcept;
    explicit UmId(const char* text);
    UmId(const char* text, bool unicode);
    explicit UmId(const std::string& text);
    UmId(const std::string& text, bool unicode);

    static const UmId& Empty();
    static const char* UmIdBlack() noexcept { return "@BLKCLP!"; }
    static const char* UmIdWhite() noexcept { return "@WHTCLP!"; }
    static const char* UmIdVirtual() noexcept { return "@VIRTUA!"; }
    static const char* UmIdEditPattern() noexcept { return "@PLS###!"; }

    // At most 8 characters, stopping at a NUL; throws std::invalid_argument
    // "null pointer for UmId" for a null text and changes nothing.
    void SetUmId(const char* text, bool unicode);
    void SetUmId(const char* text) { SetUmId(text, false); }
    const char* GetUmId() const noexcept { return text; }
    bool IsUnicode() const noexcept { return unicode != 0; }

    int CompareTo(const UmId& other) const noexcept;
    bool Equals(const UmId& other) const noexcept;
    friend bool operator==(const UmId& a, const UmId& b) noexcept { return a.CompareTo(b) == 0; }
    friend bool operator!=(const UmId& a, const UmId& b) noexcept { return a.CompareTo(b) != 0; }

    static bool IsNullOrEmpty(const UmId& id) noexcept;
    static bool IsBlackClip(const UmId& id) noexcept;
    static bool IsWhiteClip(const UmId& id) noexcept;
    static bool IsVirtualClip(const UmId& id) noexcept;
    static bool IsPatternClip(const UmId& id) noexcept;
    static bool IsMacroClip(const UmId& id) noexcept;
    // The three digits of "@PLS###!", or -1.
    static int GetUmIdEditNumber(const UmId& id) noexcept;

    char text[9];
    std::uint8_t unicode;
};
static_assert(sizeof(UmId) == 10);

// The 16-byte identifier that carries a clip's identifier text.
class Guid {
public:
    Guid() noexcept = default;
    explicit Guid(const std::string& umId) noexcept;

    static const Guid& Empty();
    std::string UmId() const;
    static Guid FromString(const char* text, unsigned int length);
    static Guid FromString(const std::string& text);

    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

    unsigned char bytes[16] = {};
};
static_assert(sizeof(Guid) == 16);

namespace Groups {

// Identifier of an angles group: the controller index as 4 BCD digits in bytes
// 8-9 and the machine serial as 12 BCD digits in bytes 10-15.
class Guid {
public:
    Guid() noexcept = default;
    Guid(unsigned int pyvIndex, unsigned int machineSerial) noexcept;

    int PyvIndex() const noexcept;
    unsigned int MachineSerial() const noexcept;
    static Guid FromString(const char* text, unsigned int length);
    static Guid FromString(const std::string& text);

    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }

    unsigned char bytes[16] = {};
};
static_assert(sizeof(Guid) == 16);

} // namespace Groups
} // namespace Qrv::Tavrolix::Data::Clips
