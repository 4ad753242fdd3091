// The switch firmware download through the switch's bootloader.
#include "Switch/VscSwitchDownloader.h"

#include <DeviceClock.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Qrv::HwOsManager {

namespace {

// Longest stretch of text taken from one console read. The buffers built on it add one byte for
// the terminating zero, so they hold 100 bytes.
constexpr unsigned AnswerPiece = 99;

} // namespace

bool VscSwitchDownloader::EnterFirmwareManagementMode()
{
    if (m_switch == nullptr)
        return false;
    // Only a detected, managed switch that is still running its application has to be moved into
    // the bootloader. One already there, an unmanaged one or an undetected one goes straight to
    // the carriage return.
    if (m_switch->IsDetected() && m_switch->IsManaged() && !m_switch->IsBootloader()) {
        bool entered = false;
        for (unsigned attempt = 0; attempt < 3 && !entered; ++attempt)
            entered = m_switch->SetInBootloaderMode();
        if (!entered) {
            m_switch->LOGC_BOOT("[VscSwitchDownloader::EnterFirmwareManagementMode] >> Failed to set switch in "
                                "bootloader mode\r\n");
            return false;
        }
    }
    const unsigned char cr = 13;
    const bool written = m_switch->SendData(&cr, 1);
    // The reply is read into no buffer, just to take it off the line before the erase command goes
    // out. This happens even after a failed write; the write's result is judged afterwards.
    m_switch->ReadResponse(nullptr, 0, 3000, false, 0);
    if (!written) {
        m_switch->LOGC_BOOT("[VscSwitchDownloader::EnterFirmwareManagementMode] >> Failed to request download mode "
                            "from bootloader\r\n");
        return false;
    }
    return true;
}

bool VscSwitchDownloader::EraseImage(unsigned type)
{
    if (m_switch == nullptr)
        return false;
    char command[32];
    std::snprintf(command, sizeof command, "ERASE %u", type);
    m_switch->LOGN_BOOT("[VscSwitchDownloader::EraseImage] >> Sending : %s\r\n", command);
    char answer[AnswerPiece + 1] = {};
    // A wait of 0 collects only what has already arrived, so the confirmation is often still to
    // come and is awaited below.
    if (!m_switch->SendCommand(command, answer, sizeof answer, 0))
        return false;
    bool done = std::strstr(answer, "Done") != nullptr;
    // WaitForResponse appends to the text already in answer, so a confirmation split over two
    // reads, "Do" and then "ne", is still found.
    if (!done)
        done = WaitForResponse("Done", answer, sizeof answer, EraseTimeoutMs);
    // Without the confirmation the slot may not be erased: programming it
    // would write over old contents, so the download ends here.
    m_switch->LOGN_BOOT("[VscSwitchDownloader::EraseImage] >> Response : %s - Success %s\r\n", answer,
                        done ? "YES" : "NO");
    if (!done)
        return false;
    Qrv::Device::Clock().SleepMs(50);
    return true;
}

bool VscSwitchDownloader::EnterProgramMode(unsigned type, unsigned size, unsigned checksum)
{
    if (m_switch == nullptr)
        return false;
    char command[64];
    std::snprintf(command, sizeof command, "program %u %u %u", type, size, checksum);
    m_switch->LOGN_BOOT("[VscSwitchDownloader::EnterProgramMode] >> Sending : %s\r\n", command);
    char answer[AnswerPiece + 1] = {};
    // An unmanaged switch gets ten times as long to answer, 1000 instead of 100.
    if (!m_switch->SendCommand(command, answer, sizeof answer, m_switch->IsManaged() ? 100 : 1000))
        return false;
    m_switch->LOGN_BOOT("[VscSwitchDownloader::EnterProgramMode] >> Response : %s\r\n", answer);
    // Success is the absence of "Fail", so an empty answer also counts as acceptance.
    return std::strstr(answer, "Fail") == nullptr;
}

bool VscSwitchDownloader::SendData(unsigned char* data, unsigned length)
{
    if (m_switch == nullptr)
        return false;
    const bool managed = m_switch->IsManaged();
    // 64 bytes go out as 4 pieces to a managed switch and as 16 to an unmanaged one.
    const unsigned piece = managed ? 16 : 4;
    for (unsigned offset = 0; offset < length; offset += piece) {
        // A managed switch paces the transfer with the character 'c'. Its arrival is not checked,
        // so a quiet switch delays a piece but does not stop the loop. An unmanaged switch is
        // paced by a fixed sleep instead.
        if (managed) {
            char ready[2] = {};
            m_switch->ReadResponse(ready, sizeof ready, 1, true, 'c');
        } else {
            Qrv::Device::Clock().SleepMs(1);
        }
        // The last piece is shortened to what is left: 100 bytes for a managed switch make six
        // pieces of 16 and one of 4.
        if (!m_switch->SendData(data + offset, std::min(piece, length - offset)))
            return false;
    }
    return true;
}

// The buffer must hold terminated text or zeros on entry, because its content is kept and new text
// is added behind it.
bool VscSwitchDownloader::WaitForResponse(const char* pattern, char* buffer, unsigned size, unsigned timeoutMs)
{
    if (pattern == nullptr || buffer == nullptr || m_switch == nullptr || size == 0)
        return false;
    unsigned used = static_cast<unsigned>(strnlen(buffer, size - 1));
    buffer[used] = 0;
    Qrv::Device::IClock& clock = Qrv::Device::Clock();
    const std::uint32_t start = clock.NowMs();
    for (;;) {
        char piece[AnswerPiece + 1] = {};
        m_switch->ReadResponse(piece, sizeof piece, 0, false, 0);
        const unsigned got = static_cast<unsigned>(std::strlen(piece));
        // One byte stays reserved for the terminator. Once the buffer is full take becomes 0, and
        // further text is read but dropped.
        const unsigned take = std::min(got, size - 1 - used);
        std::memcpy(buffer + used, piece, take);
        used += take;
        buffer[used] = 0;
        // The pattern is tested before the time, so at least one read is made and text from the
        // last read still counts, even with a timeout of 0.
        if (std::strstr(buffer, pattern) != nullptr)
            return true;
        if (Qrv::Device::ElapsedMs(start, clock.NowMs()) >= timeoutMs)
            return false;
    }
}

// Packets must come in order, starting at offset 0: only that one enters the bootloader, erases
// the slot and announces size and checksum. Later packets are raw data that continue the same
// programming session.
bool VscSwitchDownloader::DownloadPacket(unsigned type, unsigned size, unsigned checksum, unsigned offset,
                                         unsigned char* data, unsigned length)
{
    if (m_switch == nullptr)
        return false;
    // Without data nothing is sent and nothing is erased, even at offset 0, and the call succeeds.
    if (data == nullptr)
        return true;
    if (offset == 0) {
        if (!EnterFirmwareManagementMode()) {
            m_switch->LOGN_BOOT("[VscSwitchDownloader::DownloadPacket] >> An error occurred entering firmware mode "
                                "management on switch\r\n");
            return false;
        }
        if (!EraseImage(type)) {
            m_switch->LOGN_BOOT("[VscSwitchDownloader::DownloadPacket] >> An error occurred erasing image type %d\r\n",
                                static_cast<int>(type));
            return false;
        }
        if (!EnterProgramMode(type, size, checksum)) {
            m_switch->LOGN_BOOT("[VscSwitchDownloader::DownloadPacket] >> An error occurred entering programming mode "
                                "for image type %d Size %d Checksum 0x%02X\r\n",
                                static_cast<int>(type), static_cast<int>(size), checksum);
            return false;
        }
    }
    if (!SendData(data, length)) {
        m_switch->LOGN_BOOT("[VscSwitchDownloader::DownloadPacket] >> An error occurred sending data %d/%d (Packet "
                            "size %d Image type %d)\r\n",
                            static_cast<int>(offset), static_cast<int>(size), static_cast<int>(length),
                            static_cast<int>(type));
        return false;
    }
    return true;
}

bool VscSwitchDownloader::OnFileDownloaded(unsigned type)
{
    if (m_switch == nullptr)
        return false;
    char answer[100] = {};
    // The result of the wait is not used. It gives the switch time to restart, and the detection
    // that follows decides.
    WaitForResponse("Passwor", answer, sizeof answer, RestartTimeoutMs);
    m_switch->LOGN_BOOT("[VscSwitchDownloader::OnFileDownloaded] >> End of download : %s\r\n", answer);
    m_switch->Detect();
    // After a bootloader image it is enough that the switch answers. For another image type, a
    // switch still in its bootloader means that the new firmware did not start.
    if (type == BootloaderImage)
        return m_switch->IsDetected();
    return m_switch->IsDetected() && !m_switch->IsBootloader();
}

} // namespace Qrv::HwOsManager
