/*
 * Models a video board as a base class carrying a type tag, two boards that add nothing to it, and
 * GV4, which adds revisions, an interface and eight optional module slots. The derived
 * constructors set the tag, so code holding only the base can tell the boards apart.
 */
#pragma once
// Descriptions of the server's video board. Immutable after construction and
// shared between copies of a ServerHardware.

#include <array>
#include <cstdint>

#include "Qrv/Tavrolix/Data/Optional.h"

namespace Qrv::Tavrolix::Hardware {

class VideoBoard
{
public:
    enum Type : std::int32_t
    {
        DORV_BOARD = 0,
        GV3_BOARD = 1,
        GV4_BOARD = 2,
    };

    explicit VideoBoard(Type type) : type_(type) {}
    // Virtual because boards are handled through the base type.
    virtual ~VideoBoard() = default;

    Type GetType() const { return type_; }

private:
    Type type_;
};

class DORV : public VideoBoard
{
public:
    DORV() : VideoBoard(DORV_BOARD) {}
};

class GV3 : public VideoBoard
{
public:
    GV3() : VideoBoard(GV3_BOARD) {}
};

class GV4 : public VideoBoard
{
public:
    enum InterfaceType : std::int32_t
    {
        SDI_3G = 0,
        SDI_12G = 1,
        XIP = 2,
    };

    // A module has an interface type of its own, separate from the board's. The two enumerations
    // share names and numbers but are distinct types, so inside Module the name XIP means the
    // module's value.
    struct Module
    {
        enum InterfaceType : std::int32_t
        {
            SDI_3G = 0,
            SDI_12G = 1,
            XIP = 2,
        };

        InterfaceType interfaceType = XIP;
        bool calibrated = false;
    };

    // Valid slot indexes are therefore 0 to 7.
    static constexpr unsigned SlotCount = 8;
    using Slot = Qrv::Tavrolix::Data::Optional<Module>;
    using Slots = std::array<Slot, SlotCount>;

    // Takes the slots as an rvalue, so a caller must move an array in or pass a temporary.
    GV4(InterfaceType interfaceType, std::uint32_t revision, Slots&& modules, std::uint32_t fpgaRevision);

    InterfaceType GetInterfaceType() const { return interfaceType_; }
    std::uint32_t Revision() const { return revision_; }
    std::uint32_t FPGARevision() const { return fpgaRevision_; }
    // True for "12G-SDI" and "XiP", false for "3G-SDI" only.
    bool Has12GSDIInterface() const { return interfaceType_ != SDI_3G; }
    bool HasXiPInterface() const { return interfaceType_ == XIP; }

    // std::out_of_range "Module index is out of range." above 7.
    const Slot& operator[](unsigned index) const;
    // Iteration covers all eight slots, including empty ones.
    Slots::const_iterator begin() const { return modules_.begin(); }
    Slots::const_iterator end() const { return modules_.end(); }
    unsigned ModuleCount() const;

private:
    InterfaceType interfaceType_;
    std::uint32_t revision_;
    std::uint32_t fpgaRevision_;
    Slots modules_;
};

} // namespace Qrv::Tavrolix::Hardware
