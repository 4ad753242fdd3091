/*
 * Derives a major and minor number from the boards, memory and storage of a ServerHardware. The
 * constructor runs ComputeEdition, which narrows the hardware to a few candidates and usually
 * leaves the final choice to a helper that ends in SetEdition. Some combinations set nothing, and
 * the members then keep the values they already had. ToString later formats the stored pair
 * without looking at the hardware again.
 */
#include "Dependencies/ServerHardware.h"

namespace Qrv::Tavrolix::Hardware {

namespace {

bool MemorySet(const ServerHardware& hardware)
{
    return hardware.RAMSize() != ServerHardware::RAM_1GB;
}

const GV4* AsGV4(const ServerHardware& hardware)
{
    // The type tag alone justifies the static_cast, so a board that reports GV4_BOARD must really
    // be a GV4. The pointer refers to the board of the given hardware and must not outlive it.
    const VideoBoard& board = hardware.GetVideoBoard();
    return board.GetType() == VideoBoard::GV4_BOARD ? static_cast<const GV4*>(&board) : nullptr;
}

} // namespace

Edition::Edition(const ServerHardware& hardware)
{
    ComputeEdition(hardware);
}

void Edition::SetEdition(int major, int minor)
{
    major_ = major;
    minor_ = minor;
}

bool Edition::IsSupported(const ServerHardware& hardware) const
{
    // The same test ends ComputeEdition early, so the two must change together.
    return hardware.GetControllerBoard() != ServerHardware::BRZX;
}

bool Edition::IsBXZR_GBE(const ServerHardware& hardware) const
{
    return hardware.GetGigabitInterface() == ServerHardware::GBE_KJ3;
}

void Edition::Version200Or210(const ServerHardware& hardware)
{
    SetEdition(2, hardware.GetVideoBoard().GetType() != VideoBoard::DORV_BOARD ? 10 : 0);
}

void Edition::Version220Or230(const ServerHardware& hardware)
{
    // Only revision 167 gives 2.30; any other number, higher or lower, gives 2.20.
    SetEdition(2, hardware.GetGBEBoardRevision() == 167 ? 30 : 20);
}

void Edition::Version310Or320(const ServerHardware& hardware)
{
    SetEdition(3, hardware.IsAudioBoardNF3() ? 20 : 10);
}

void Edition::Version330Or410(const ServerHardware& hardware)
{
    // With a ZOLT_VP4 the audio board and memory still decide, so the result can be 4.10, 4.11,
    // 4.15 or 4.16.
    if (hardware.GetMultiviewerBoard().type == MultiviewerBoard::ZOLT_VP4)
        Version410Or415(hardware);
    else
        SetEdition(3, 30);
}

void Edition::Version400Or405(const ServerHardware& hardware)
{
    SetEdition(4, hardware.GetMultiviewerBoard().type == MultiviewerBoard::ZOLT_VP4 ? 5 : 0);
}

void Edition::Version410Or415(const ServerHardware& hardware)
{
    if (hardware.IsAudioBoardNF3())
        SetEdition(4, MemorySet(hardware) ? 16 : 15);
    else
        SetEdition(4, MemorySet(hardware) ? 11 : 10);
}

void Edition::Version420Or421(const ServerHardware& hardware)
{
    SetEdition(4, MemorySet(hardware) ? 21 : 20);
}

void Edition::Version500Or510(const ServerHardware& hardware)
{
    const GV4* gv4 = AsGV4(hardware);
    // A GV4 of revision 3 with RAM_2GB gives 5.11; revision 1 with the same memory gives minor 1,
    // shown as 5.01.
    if (gv4 != nullptr && gv4->Revision() > 1)
        SetEdition(5, MemorySet(hardware) ? 11 : 10);
    else
        SetEdition(5, MemorySet(hardware) ? 1 : 0);
}

void Edition::Version600Or610(const ServerHardware& hardware)
{
    const GV4* gv4 = AsGV4(hardware);
    // One empty slot is enough to drop the result from 6.05 to 6.00.
    SetEdition(6, gv4 != nullptr && gv4->ModuleCount() == GV4::SlotCount ? 5 : 0);
}

void Edition::Version620Or630(const ServerHardware& hardware)
{
    SetEdition(6, hardware.GetPCBoard() == ServerHardware::QP873 ? 20 : 30);
}

void Edition::ComputeEdition(const ServerHardware& hardware)
{
    if (hardware.GetControllerBoard() == ServerHardware::BRZX)
        return;
    if (hardware.GetVideoBoard().GetType() == VideoBoard::GV4_BOARD) {
        bool const yq4 = hardware.GetStorage() == ServerHardware::YQ4;
        bool const kj4 = hardware.GetControllerBoard() == ServerHardware::KJ4;
        // KJ4 without YQ4 matches no branch here and leaves the edition unset.
        if (!yq4 && !kj4)
            Version500Or510(hardware);
        else if (yq4 && !kj4)
            SetEdition(5, MemorySet(hardware) ? 21 : 20);
        else if (yq4 && kj4) {
            if (hardware.GetMultiviewerBoard().type == MultiviewerBoard::ZOLT_VP4)
                Version600Or610(hardware);
            else
                Version620Or630(hardware);
        }
        return;
    }
    // The first match wins, so the order matters: a QP870 with a PS2 keyboard is settled by its
    // video board and never reaches the 2.20 or 2.30 choice.
    if (hardware.GetPCBoard() == ServerHardware::QP870)
        Version200Or210(hardware);
    else if (hardware.GetKeyboard() == ServerHardware::PS2)
        Version220Or230(hardware);
    else if (hardware.GetGigabitInterface() == ServerHardware::GBE_KJ3)
        Version310Or320(hardware);
    else if (hardware.GetControllerBoard() != ServerHardware::KJ3P)
        Version330Or410(hardware);
    else if (!hardware.CabledInternalLan())
        Version400Or405(hardware);
    else
        Version420Or421(hardware);
}

std::string Edition::ToString() const
{
    // This pair arises without an NF3 audio board and with RAM_1GB, and its text names both
    // candidates. The test must precede the general two-digit case.
    if (major_ == 4 && minor_ == 10)
        return "3.30 or 4.10";
    if (major_ == 0)
        return "NA";
    if (minor_ == 0)
        return std::to_string(major_) + ".00";
    if (minor_ > 9)
        return std::to_string(major_) + "." + std::to_string(minor_);
    // The zero keeps minor 1 ("5.01") distinct from minor 10 ("5.10").
    return std::to_string(major_) + ".0" + std::to_string(minor_);
}

} // namespace Qrv::Tavrolix::Hardware
