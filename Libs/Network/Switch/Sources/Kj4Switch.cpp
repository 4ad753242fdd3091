// The Kj4 board's switch over its serial console.
#include "Switch/Kj4Switch.h"

#include "Switch/VscSwitch.h"
#include "Switch/VscSwitchDownloader.h"

#include <HwOsBase/BrzToolBox.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace Qrv::HwOsManager {

namespace {

// Logical port → physical port on the nine-port switch.
constexpr int PhysicalPorts[9] = {0, 1, 4, 5, 6, 7, 8, 2, 3};
constexpr unsigned PacketSize = 4096;

} // namespace

// Detection runs at construction; when it finds managed firmware outside the bootloader it also
// reads the tables, so the first configuration read can be served without a refresh.
Kj4Switch::Kj4Switch() : m_driver(std::make_unique<CKJ4SwitchDrv>())
{
    m_driver->Detect();
}

Kj4Switch::~Kj4Switch() = default;

int Kj4Switch::GetPhysicalPort(unsigned logical) const
{
    return logical < 9 ? PhysicalPorts[logical] : -1;
}

bool Kj4Switch::Hardware_ReadConfiguration(Config& config, bool refresh)
{
    // Without refresh no console traffic takes place and the tables last read are handed out. The
    // result of the read is not needed here, since the validity check below decides.
    if (refresh)
        m_driver->ReadAllTables();
    std::memcpy(&config, &m_driver->Tables(), sizeof config);
    // The switch exists only when its port table was read whole: a silent
    // console leaves it empty.
    return m_driver->TablesValid();
}

// Each step runs even after an earlier one failed, because the call stands to the left of the &&
// operator. The setters send only what differs from the driver's tables, so the closing read must
// come last: it shows what the switch now holds and becomes the basis for the next comparison.
bool Kj4Switch::Hardware_SetConfiguration(Config& config)
{
    bool ok = m_driver->SetPortConfig(&config.ports);
    ok = m_driver->SetVlanConfig(&config.vlan) && ok;
    ok = m_driver->SetAggrConfig(&config.aggr) && ok;
    ok = m_driver->SetIgmpConfig(&config.igmp) && ok;
    ok = m_driver->SetIpConfig() && ok;
    ok = m_driver->SetLldpConfig() && ok;
    ok = m_driver->ReadAllTables() && ok;
    if (!ok)
        m_driver->LOGC("[CKjxSwitch::SetConfiguration] >> Failed\r\n");
    return ok;
}

bool Kj4Switch::Hardware_ReadUpState(bool up[9])
{
    // With monitoring off nothing is read: the states of the tables last
    // read stand.
    if (m_monitoring) {
        // A read that fails leaves its table cleared or partly filled, so the ports it did not
        // reach come out as down below.
        m_driver->ReadPortConfig(false);
        m_driver->ReadLoopStatus(false);
    }
    const auto& tables = m_driver->Tables();
    for (unsigned p = 0; p < 9; ++p)
        up[p] = tables.ports.ports[p].state != 0 && tables.ports.ports[p].link != VSC_SWITCH_PORT_SPEED_DOWN &&
                tables.loopStatus[p] != 0;
    return true;
}

// Sends nothing to the switch; it only decides whether Hardware_ReadUpState asks the console or
// reuses the tables.
bool Kj4Switch::Hardware_StartStopMonitoring(bool on)
{
    m_monitoring = on;
    return true;
}

bool Kj4Switch::Hardware_RestoreDefaultSettings()
{
    return m_driver->RestoreDefaultSettings();
}

bool Kj4Switch::Hardware_Reset()
{
    m_driver->HardwareReset();
    return true;
}

bool Kj4Switch::Hardware_ReadVersion(Version& version, bool bootloaderVersion)
{
    // The bootloader's version is asked for in bootloader mode, so the switch is taken there first
    // unless it is already in it.
    if (bootloaderVersion && !m_driver->IsBootloader())
        m_driver->SetInBootloaderMode();
    VSC_SWITCH_VERSION words{};
    m_driver->GetVersion(&words);
    version = Version{};
    // The driver's word 0 is left out: its words 1 to 7 become words 0 to 6 of the shared version.
    for (unsigned i = 0; i < 7; ++i)
        version.words[i] = words.words[i + 1];
    version.bootloader = m_driver->IsBootloader() ? 1 : 0;
    version.qrvBootloader = m_driver->IsQrvBootloader() ? 1 : 0;
    return true;
}

bool Kj4Switch::Hardware_DownloadFile(const std::string& path, unsigned type, ProgressCallback progress)
{
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return false;
    std::uint32_t size = 0;
    // Moves past the file's tag and gives the size of the image behind it; that size, not the
    // file's length, governs the rest.
    if (CBrzToolBox::SkipQrvTag(file, &size) != 0) {
        std::fclose(file);
        return false;
    }
    if (progress != nullptr)
        progress(0, size);
    std::vector<unsigned char> image(size);
    const std::size_t got = size != 0 ? std::fread(image.data(), 1, size, file) : 0;
    std::fclose(file);
    // A file shorter than its stated size is refused before any packet goes out.
    if (got != size)
        return false;
    unsigned checksum = 0;
    // The sum of the image bytes modulo 256: 0xFF and 0x02 give 0x01. It covers the whole image
    // and goes along with each packet.
    for (unsigned char byte : image)
        checksum = (checksum + byte) & 0xFF;

    VscSwitchDownloader downloader(m_driver.get());
    for (std::uint32_t offset = 0; offset < size; offset += PacketSize) {
        // The last packet takes what is left: 10000 bytes go out as 4096, 4096 and 1808. An empty
        // image sends no packet and goes straight to the final step.
        const unsigned length = std::min<std::uint32_t>(PacketSize, size - offset);
        if (!downloader.DownloadPacket(type, size, checksum, offset, image.data() + offset, length))
            return false;
        if (progress != nullptr)
            progress(offset + length, size);
    }
    return downloader.OnFileDownloaded(type);
}

} // namespace Qrv::HwOsManager
