/*
 * Holds the description of a server's hardware and derives other values from it. The full
 * ServerHardware constructor hands the new object to Edition and keeps the resulting text as its
 * revision, so the revision is a result and not an input. The helpers at the end translate between
 * hardware values and the numbers used by the configuration. Enumerator numbers therefore matter
 * beyond this header, while the hardware file carries texts instead.
 */
#pragma once
// What one server is physically made of. A value: built once, read through
// const accessors, copied freely (copies share the video board object).

#include <cstdint>
#include <memory>
#include <string>

#include "Dependencies/VideoBoard.h"

namespace Qrv::Tavrolix::Hardware {

// Kept as a plain aggregate with the version first: the default ServerHardware constructor fills
// it as {0, NONE} by position, so swapping the fields would break that.
struct MultiviewerBoard
{
    enum MultiviewerType : std::int32_t
    {
        // ConvertMultiviewerBoardToMutliviewerType hands 1 and 2 on as they are, so renumbering
        // these would change the configuration value.
        NONE = 0,
        ZOLT_QUAD_SPLIT = 1,
        ZOLT_VP4 = 2,
    };

    // Signed here but stored in the file as its unsigned image: -1 is written as 4294967295 and
    // read back as -1.
    std::int32_t version = 0;
    MultiviewerType type = NONE;
};

class ServerHardware
{
public:
    enum AudioBoardFeatures : std::int32_t
    {
        // Numbering starts at 1, so a zero is none of these values.
        EMBEDDED_POOLS6_AUDIOS_PER_POOL4 = 1,
        EMBEDDED_POOLS6_AUDIOS_PER_POOL8 = 2,
        EMBEDDED_POOLS4_AUDIOS_PER_POOL16 = 3,
        EMBEDDED_POOLS6_AUDIOS_PER_POOL16 = 4,
        EMBEDDED_POOLS12_AUDIOS_PER_POOL16 = 5,
        EMBEDDED_POOLS6_AUDIOS_PER_POOL32 = 6,
    };
    enum ControllerBoard : std::int32_t
    {
        BRZX = 0,
        KJ3 = 1,
        KJ3P = 2,
        KJ3P_S = 3,
        KJ4 = 4,
    };
    // Numbered as the table fixes it, not in the order of the texts.
    enum Chassis : std::int32_t
    {
        JQ_5U = 0,
        WZ_NANO = 1,
        WZ3_4U = 2,
        WZ3_6U = 3,
        JQ_6U = 4,
        JQ_NANO = 5,
        JQ_4U = 6,
        JQ3_6U = 7,
        JQ3_4U = 8,
        // From here the numbers feed ConvertChassisHardwareToIp as a run: WZ_4K (9) becomes 1 and
        // WZ_GO (13) becomes 5. A new chassis put in between would shift that mapping.
        WZ_4K = 9,
        JQ_4K = 10,
        WZ_ZUB = 11,
        JQ_ZUB = 12,
        WZ_GO = 13,
    };
    enum PSU : std::int32_t
    {
        NOT_REDUNDANT = 0,
        REDUNDANT = 1,
    };
    enum GigabitInterface : std::int32_t
    {
        GBE_NONE = 0,
        GBE_KJ3 = 1,
        GBE_LANKOR = 2,
        GBE_ZGN = 3,
    };
    enum PCBoard : std::int32_t
    {
        QP870 = 0,
        QP873 = 1,
        WM4 = 2,
    };
    enum ZGNCapabilities : std::int32_t
    {
        ZGN_1GB = 0,
        ZGN_10GB = 1,
    };
    enum Keyboard : std::int32_t
    {
        PS2 = 0,
        USB = 1,
    };
    enum Storage : std::int32_t
    {
        // Starts at 1 as well, unlike most of the enums around it.
        STRV = 1,
        YQ4 = 2,
    };
    enum ZoltRAM : std::int32_t
    {
        RAM_1GB = 0,
        RAM_2GB = 1,
    };

    // The factory description; its revision stays "0.00" (no edition).
    ServerHardware();
    // Stores each value (an empty video board becomes a GV3) and computes the
    // edition into the revision text.
    ServerHardware(AudioBoardFeatures audioBoardFeatures, ControllerBoard controllerBoard, Chassis chassis, PSU psu,
                   const MultiviewerBoard& multiviewerBoard, bool multiviewerVP4Z, bool vp4zCalibrated,
                   bool yondIPConnected, GigabitInterface gigabitInterface, std::shared_ptr<VideoBoard> videoBoard,
                   PCBoard pcBoard, Keyboard keyboard, int gbeBoardRevision, bool cabledInternalLan,
                   ZGNCapabilities zgnCapabilities, Storage storage, ZoltRAM ramSize, unsigned serialNumber,
                   bool useSingleIpAddress);
    // Declaring the destructor suppresses the implicit move operations, so even a std::move of a
    // description copies it, including the revision text and a share of the video board.
    virtual ~ServerHardware() = default;

    AudioBoardFeatures GetAudioBoardFeatures() const { return audioBoardFeatures_; }
    ControllerBoard GetControllerBoard() const { return controllerBoard_; }
    Chassis GetChassis() const { return chassis_; }
    PSU GetPSU() const { return psu_; }
    const MultiviewerBoard& GetMultiviewerBoard() const { return multiviewerBoard_; }
    bool HasMultiviewerVP4Z() const { return multiviewerVP4Z_; }
    bool HasVP4ZCalibrated() const { return vp4zCalibrated_; }
    bool YondIPConnected() const { return yondIPConnected_; }
    GigabitInterface GetGigabitInterface() const { return gigabitInterface_; }
    // Never dereferences null, since both constructors put a GV3 in place of a missing board. The
    // reference stays valid as long as some copy of this description still holds the board.
    const VideoBoard& GetVideoBoard() const { return *videoBoard_; }
    PCBoard GetPCBoard() const { return pcBoard_; }
    ZGNCapabilities GetZGNCapabilities() const { return zgnCapabilities_; }
    Keyboard GetKeyboard() const { return keyboard_; }
    int GetGBEBoardRevision() const { return gbeBoardRevision_; }
    bool CabledInternalLan() const { return cabledInternalLan_; }
    Storage GetStorage() const { return storage_; }
    ZoltRAM RAMSize() const { return ramSize_; }
    unsigned SerialNumber() const { return serialNumber_; }
    // "0.00" for a default-built description, otherwise the text Edition produced when the object
    // was constructed.
    const std::string& Revision() const { return revision_; }
    bool UseSingleIpAddress() const { return useSingleIpAddress_; }
    bool IsAudioBoardNF3() const
    {
        // True for the enumerators 5 and 6 only; a new audio board value is not NF3 until it is
        // added here.
        return audioBoardFeatures_ == EMBEDDED_POOLS12_AUDIOS_PER_POOL16 ||
               audioBoardFeatures_ == EMBEDDED_POOLS6_AUDIOS_PER_POOL32;
    }
    // Test this before treating GetVideoBoard() as a GV4, whose slots and revisions the other
    // board types do not offer through VideoBoard.
    bool IsVideoCodecGV4() const { return videoBoard_->GetType() == VideoBoard::GV4_BOARD; }

private:
    // Members are initialized in the order declared here, whatever the constructors list, so keep
    // both in step when adding one.
    AudioBoardFeatures audioBoardFeatures_;
    ControllerBoard controllerBoard_;
    Chassis chassis_;
    PSU psu_;
    MultiviewerBoard multiviewerBoard_;
    bool multiviewerVP4Z_;
    bool vp4zCalibrated_;
    bool yondIPConnected_;
    GigabitInterface gigabitInterface_;
    // Points to const because copies of the description share this object; a change through one
    // copy would show in all of them.
    std::shared_ptr<const VideoBoard> videoBoard_;
    PCBoard pcBoard_;
    ZGNCapabilities zgnCapabilities_;
    Keyboard keyboard_;
    int gbeBoardRevision_;
    bool cabledInternalLan_;
    Storage storage_;
    ZoltRAM ramSize_;
    unsigned serialNumber_;
    std::string revision_;
    bool useSingleIpAddress_;
};

// The hardware edition computed from a description, e.g. (4, 21) "4.21";
// (0, 0) when the hardware has none.
class Edition
{
public:
    // Also called from inside the full ServerHardware constructor, when Revision() still reads
    // "0.00". The computation must therefore not rely on the revision text of the hardware it is
    // given.
    explicit Edition(const ServerHardware& hardware);
    virtual ~Edition() = default;

    void SetEdition(int major, int minor);
    bool IsSupported(const ServerHardware& hardware) const;
    bool IsBXZR_GBE(const ServerHardware& hardware) const;
    void ComputeEdition(const ServerHardware& hardware);
    std::string ToString() const;

    int Major() const { return major_; }
    int Minor() const { return minor_; }

    void Version200Or210(const ServerHardware& hardware);
    void Version220Or230(const ServerHardware& hardware);
    void Version310Or320(const ServerHardware& hardware);
    void Version330Or410(const ServerHardware& hardware);
    void Version400Or405(const ServerHardware& hardware);
    void Version410Or415(const ServerHardware& hardware);
    void Version420Or421(const ServerHardware& hardware);
    void Version500Or510(const ServerHardware& hardware);
    void Version600Or610(const ServerHardware& hardware);
    void Version620Or630(const ServerHardware& hardware);

private:
    int major_ = 0;
    int minor_ = 0;
};

} // namespace Qrv::Tavrolix::Hardware

namespace Qrv::Tavrolix::Configuration::Helpers {

// Stateless helpers; the byte layout is fixed by position, so the bytes 1, 2, 3, 4 make
// 0x04030201.
class IpConverter
{
public:
    // a in bits 0-7 ... d in bits 24-31 (the dotted a.b.c.d, first byte lowest).
    static std::uint32_t MakeIpAddress(unsigned char a, unsigned char b, unsigned char c, unsigned char d);
    static void SplitIpAddress(std::uint32_t address, unsigned char& a, unsigned char& b, unsigned char& c,
                               unsigned char& d);
    // Chassis number of the IP configuration: 9 to 13 give 1 to 5, others 0.
    static std::uint32_t ConvertChassisHardwareToIp(Qrv::Tavrolix::Hardware::ServerHardware::Chassis chassis);
};

// Multiviewer type of the configuration: 1 or 2 as the board's type, else 0.
std::uint32_t ConvertMultiviewerBoardToMutliviewerType(const Qrv::Tavrolix::Hardware::ServerHardware& hardware);

} // namespace Qrv::Tavrolix::Configuration::Helpers
