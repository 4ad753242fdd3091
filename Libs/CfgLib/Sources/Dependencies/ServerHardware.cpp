/*
 * Constructs the hardware description and the GV4 video board that can be part of it. Both
 * ServerHardware constructors make sure there is a video board, which the accessors then
 * dereference without a test. The full constructor also derives the revision text from the
 * finished description, while the default one leaves it fixed.
 */
#include "Dependencies/ServerHardware.h"

#include <stdexcept>

namespace Qrv::Tavrolix::Hardware {

// Passes GV4_BOARD to the base class; code that holds just a VideoBoard uses that type to decide
// on a cast to GV4.
GV4::GV4(InterfaceType interfaceType, std::uint32_t revision, Slots&& modules, std::uint32_t fpgaRevision)
    : VideoBoard(GV4_BOARD), interfaceType_(interfaceType), revision_(revision), fpgaRevision_(fpgaRevision),
      modules_(std::move(modules))
{
}

const GV4::Slot& GV4::operator[](unsigned index) const
{
    if (index >= SlotCount)
        throw std::out_of_range("Module index is out of range.");
    return modules_[index];
}

unsigned GV4::ModuleCount() const
{
    unsigned count = 0;
    // Counts occupied slots, not positions. Two modules with an empty slot between them give 2, so
    // the count is no bound for operator[].
    for (const Slot& slot : modules_)
        if (slot.HasValue())
            ++count;
    return count;
}

// Not the same as reading an empty JSON object: there the multiviewer type becomes ZOLT_VP4 and
// the revision is computed.
ServerHardware::ServerHardware()
    : audioBoardFeatures_(EMBEDDED_POOLS12_AUDIOS_PER_POOL16), controllerBoard_(KJ3P), chassis_(WZ3_6U),
      psu_(REDUNDANT), multiviewerBoard_{0, MultiviewerBoard::NONE}, multiviewerVP4Z_(false), vp4zCalibrated_(false),
      yondIPConnected_(false), gigabitInterface_(GBE_ZGN), videoBoard_(std::make_shared<GV3>()), pcBoard_(QP873),
      zgnCapabilities_(ZGN_10GB), keyboard_(USB), gbeBoardRevision_(171), cabledInternalLan_(true), storage_(STRV),
      ramSize_(RAM_1GB), serialNumber_(0), revision_("0.00"), useSingleIpAddress_(true)
{
}

ServerHardware::ServerHardware(AudioBoardFeatures audioBoardFeatures, ControllerBoard controllerBoard, Chassis chassis,
                               PSU psu, const MultiviewerBoard& multiviewerBoard, bool multiviewerVP4Z,
                               bool vp4zCalibrated, bool yondIPConnected, GigabitInterface gigabitInterface,
                               std::shared_ptr<VideoBoard> videoBoard, PCBoard pcBoard, Keyboard keyboard,
                               int gbeBoardRevision, bool cabledInternalLan, ZGNCapabilities zgnCapabilities,
                               Storage storage, ZoltRAM ramSize, unsigned serialNumber, bool useSingleIpAddress)
    : audioBoardFeatures_(audioBoardFeatures), controllerBoard_(controllerBoard), chassis_(chassis), psu_(psu),
      multiviewerBoard_(multiviewerBoard), multiviewerVP4Z_(multiviewerVP4Z), vp4zCalibrated_(vp4zCalibrated),
      yondIPConnected_(yondIPConnected), gigabitInterface_(gigabitInterface),
      videoBoard_(videoBoard ? std::shared_ptr<const VideoBoard>(std::move(videoBoard))
                             : std::shared_ptr<const VideoBoard>(std::make_shared<GV3>())),
      pcBoard_(pcBoard), zgnCapabilities_(zgnCapabilities), keyboard_(keyboard), gbeBoardRevision_(gbeBoardRevision),
      cabledInternalLan_(cabledInternalLan), storage_(storage), ramSize_(ramSize), serialNumber_(serialNumber),
      revision_("0.00"), useSingleIpAddress_(useSingleIpAddress)
{
    // Has to run in the body, once all members are set, because Edition reads them through the
    // accessors of this object. Until then the revision is the placeholder "0.00".
    revision_ = Edition(*this).ToString();
}

} // namespace Qrv::Tavrolix::Hardware
