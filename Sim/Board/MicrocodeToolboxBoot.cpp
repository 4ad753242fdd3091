// The bootstrap's boot downloads: FPGA packets (94), microcode packets and
// the start (91), and the controller board's CDL FPGA behind its management
// registers 16 and 17. A reset pulse brings the bootstrap back.
#include "Sim/MicrocodeToolbox.h"

#include "MicrocodeToolboxBytes.h"

#include <chrono>
#include <cstring>

namespace Sim {

using namespace ToolboxBytes;

namespace {

// The largest payload of one packet, for 94 and 91 alike.
constexpr std::uint32_t MaxPacket = 512;




} // namespace

// The setting holds until a start packet or a reset pulse changes it.
void MicrocodeToolbox::SetPersonality(Personality personality)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_personality = personality;
}

MicrocodeToolbox::Personality MicrocodeToolbox::GetPersonality() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_personality;
}

// The bytes accepted so far for this kind, or an empty vector when none came. A download in
// progress shows its partial image.
std::vector<std::uint8_t> MicrocodeToolbox::FpgaImage(std::uint16_t kind) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_fpga.find(kind);
    return it == m_fpga.end() ? std::vector<std::uint8_t>{} : it->second;
}

// The sizes announced by the first packets, for both kinds in order of arrival. They are kept as
// sent and not compared with the bytes received.
std::vector<std::uint32_t> MicrocodeToolbox::FpgaImageSizes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_fpgaSizes;
}

std::vector<std::uint8_t> MicrocodeToolbox::MicrocodeImage() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_microcode;
}

int MicrocodeToolbox::StartMode() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_startMode;
}

// Restarts the count: n = 1 refuses the next packet, and 0 switches refusing off. Packets of 94
// and 91 share the count; the start is not counted.
void MicrocodeToolbox::RefusePacket(unsigned n, std::uint8_t status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_packets = 0;
    m_refuseAt = n;
    m_refuseStatus = status;
}

// Sets how many bytes register 16 waits for before its bit 0 reads 1. With 0 the bit never does.
void MicrocodeToolbox::SetCdlImageSize(std::uint32_t bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_cdlSize = bytes;
}

std::vector<std::uint8_t> MicrocodeToolbox::CdlBytes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_cdl;
}

// One packet of 94 or 91 in the bootstrap (the caller holds the lock).
Board::Reply MicrocodeToolbox::BootPacket(std::uint8_t command, const std::vector<std::uint8_t>&)
{
    const SharedRam::Span w = Window();
    Board::Reply reply;
    // Length 0 is what marks a start, so it has to be tested before 91 is treated as a data
    // packet.
    if (command == 91 && Le32(w + 4) == 0) {
        // The start: the mode at byte 2 (0 or 0x81) runs the microcode.
        m_startMode = w[2];
        // From here 94 answers status 1 and 91 goes to the codec set-up, until a reset pulse or
        // SetPersonality brings the bootstrap back.
        m_personality = Personality::Running;
        return reply;
    }
    // After RefusePacket(3, status) two packets pass, the third is refused and the fourth passes
    // again, since the count has moved beyond 3. A refused packet leaves the images as they were.
    if (m_refuseAt != 0 && ++m_packets == m_refuseAt) {
        reply.status = m_refuseStatus;
        return reply;
    }
    if (command == 94) {
        const std::uint16_t kind = Le16(w + 4);
        const std::uint16_t first = Le16(w + 6);
        const std::uint32_t length = Le32(w + 8);
        // The length is checked before Sum, so the sum never runs over more than 512 bytes. Any
        // failed check answers status 3 and leaves the image unchanged, so the same packet can be
        // sent again.
        if (kind > 1 || first > 1 || length == 0 || length > MaxPacket || Sum(w + 32, length) != Le32(w + 12)) {
            reply.status = 3;
            return reply;
        }
        std::vector<std::uint8_t>& image = m_fpga[kind];
        // A first packet discards what was received for this kind before; later ones are appended
        // in the order they come.
        if (first == 1) {
            image.clear();
            m_fpgaSizes.push_back(Le32(w + 16));
        }
        const std::vector<std::uint8_t> packet = ToolboxBytes::Take(w + 32, length);
        image.insert(image.end(), packet.begin(), packet.end());
        return reply;
    }
    const std::uint32_t length = Le32(w + 4);
    // Here the payload starts at byte 16, not at 32 as for 94. Length 0 cannot reach this point
    // because it was taken as the start.
    if (length > MaxPacket || Sum(w + 16, length) != Le32(w + 8)) {
        reply.status = 3;
        return reply;
    }
    // A 1 in byte 2 begins a new microcode image.
    if (w[2] == 1)
        m_microcode.clear();
    const std::vector<std::uint8_t> packet = ToolboxBytes::Take(w + 16, length);
    m_microcode.insert(m_microcode.end(), packet.begin(), packet.end());
    return reply;
}

void MicrocodeToolbox::InstallBoot()
{
    m_board.SetCommandHandler(94, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the bootstrap takes FPGA packets; the running microcode answers status 1.
        if (m_personality != Personality::Bootstrap)
            return Status(1);
        return BootPacket(94, posted);
    });
    m_installed.push_back(94);
    // 91 is also the running microcode's codec set-up: the personality decides.
    m_board.SetCommandHandler(91, [this](std::size_t, const std::vector<std::uint8_t>& posted) {
        // InstallCodec has already listed 91 in m_installed, so this handler is removed with the
        // others.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_personality == Personality::Bootstrap)
            return BootPacket(91, posted);
        // Both LastRequest(91) and SetupImage(91) get these 199 bytes, even when the scripted
        // status is an error.
        m_requests[91].assign(posted.begin() + 4, posted.begin() + 4 + 199);
        m_setupImages[91] = m_requests[91];
        auto status = m_codecStatus.find(91);
        return Status(status == m_codecStatus.end() ? 0 : status->second);
    });

    // A reset pulse brings the bootstrap back.
    m_resetsSeen = m_board.ResetPulses();
    // The hook captures the shared guard instead of this, so it can still run after the toolbox is
    // gone. It holds the guard's lock for the whole pass, which makes the destructor wait, and
    // takes m_lock second.
    m_board.AddPollHook([guard = m_hookGuard](Board& board) {
        std::lock_guard<std::mutex> alive(guard->lock);
        MicrocodeToolbox* self = guard->self;
        if (self == nullptr)
            return;
        const unsigned pulses = board.ResetPulses();
        std::lock_guard<std::mutex> state(self->m_lock);
        // Only a change of the counter matters, so several pulses between two passes count as one.
        // Images already downloaded are kept.
        if (pulses != self->m_resetsSeen) {
            self->m_resetsSeen = pulses;
            self->m_personality = Personality::Bootstrap;
        }
    });

    // The CDL FPGA: a 0 then 1 on register 17 starts a configuration, the
    // image's bytes arrive on register 16, whose bit 0 reads 1 once they all did.
    m_board.KJ4Bus().onWrite = [this](ManagementBus& bus, std::uint8_t index, std::uint8_t value) {
        std::lock_guard<std::mutex> guard(m_lock);
        // The supply's serial line: mask | 0x20, 0x3F switching components 0-4 on.
        if (index == bus.uartBase + 2) {
            if (value == 0x20)
                m_powered = false;
            else if (value == 0x3F && !m_powered) {
                m_powered = true;
                m_poweredAt = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                             std::chrono::steady_clock::now().time_since_epoch())
                                                             .count());
            }
            return;
        }
        // A 0 arms the pulse, and the next other value completes it and drops the old image.
        // Without a 0 before it, such a value leaves the received bytes alone.
        if (index == 17) {
            if (value == 0)
                m_cdlPulse = true;
            else if (m_cdlPulse) {
                m_cdlPulse = false;
                m_cdl.clear();
            }
            // Both halves of the pulse clear the done bit, so a new configuration never starts
            // with the bit of the last one.
            bus.registers[16] = 0;
        } else if (index == 16) {
            m_cdl.push_back(value);
            // With a size of 3, the third byte sets the bit and further bytes keep it set.
            bus.registers[16] = m_cdlSize != 0 && m_cdl.size() >= m_cdlSize ? 1 : 0;
        }
    };
}

} // namespace Sim
