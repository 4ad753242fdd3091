// The Kj3p board's switch, through the microcode's toolbox commands.
#include "Switch/Kj3pSwitch.h"

#include <BrzToolBoxRecords.h>
#include <UcodeApiSystemRecords.h>

#include <cstring>

namespace Qrv::HwOsManager {

// Drives the six-port switch by passing each request of the shared model to a driver object that
// issues toolbox commands. The production driver creates its toolbox when first needed and
// serialises calls with its own lock; a test driver can take its place, but only for switches
// built afterwards. Configurations and versions cross the boundary as raw byte copies, so the
// record sizes checked here must hold. Link states skip the commands and are read straight from
// the shared RAM window.
static_assert(sizeof(KJ3P_SWITCH_CONFIG) == sizeof(VSC_SWITCH_CONFIG<6>));
static_assert(sizeof(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS) == 31);

namespace {

std::mutex g_testDriverLock;
std::shared_ptr<IBrzDrv> g_testDriver;

} // namespace

// ---- ProductionBrzDrv -----------------------------------------------------

ProductionBrzDrv::ProductionBrzDrv() = default;
ProductionBrzDrv::~ProductionBrzDrv() = default;

// Call with m_lock held. A toolbox is kept only once it has a window, so a failed start is not
// remembered, and the wrappers below answer -1 until one succeeds.
CBrzToolBox* ProductionBrzDrv::Toolbox()
{
    if (!m_toolbox) {
        auto toolbox = std::make_unique<CBrzToolBox>(SYS_CTL_BOARD_TYPE_UNKNOWN);
        if (toolbox->Window() == nullptr)
            return nullptr; // no shared RAM yet: try again at the next call
        m_toolbox = std::move(toolbox);
    }
    return m_toolbox.get();
}

int ProductionBrzDrv::GetSwitchVersion(SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS* version)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->GetSwitchVersion(version) : -1;
}

int ProductionBrzDrv::GetSwitchConfiguration(KJ3P_SWITCH_CONFIG* config, KJ3P_SWITCH_INFO which)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->GetSwitchConfiguration(config, which) : -1;
}

int ProductionBrzDrv::SetSwitchConfiguration(const KJ3P_SWITCH_CONFIG* config)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->SetSwitchConfiguration(config) : -1;
}

int ProductionBrzDrv::RestoreSwitchDefaultConfiguration()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->RestoreSwitchDefaultConfiguration() : -1;
}

int ProductionBrzDrv::StartStopSwitchMonitoring(bool on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->StartStopSwitchMonitoring(on) : -1;
}

// The lock stays held for the whole download, so other commands and the window lookup wait for it.
int ProductionBrzDrv::SwitchDownloadFile(FILE* file, unsigned type, ProgressCallback progress)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->SwitchDownloadFile(file, type, progress) : -1;
}

int ProductionBrzDrv::ResetSwitch()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->ResetSwitch() : -1;
}

// The lock covers only the lookup; the caller reads through the returned pointer after it is
// released. Null means there is no toolbox yet.
volatile std::uint8_t* ProductionBrzDrv::ComRam()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CBrzToolBox* toolbox = Toolbox();
    return toolbox != nullptr ? toolbox->Window() : nullptr;
}

// ---- Kj3pSwitch -------------------------------------------------------------

void Kj3pSwitch::SetTestDriver(std::shared_ptr<IBrzDrv> driver)
{
    std::lock_guard<std::mutex> guard(g_testDriverLock);
    // A null driver restores the production one for switches created later.
    g_testDriver = std::move(driver);
}

Kj3pSwitch::Kj3pSwitch()
{
    std::lock_guard<std::mutex> guard(g_testDriverLock);
    // The choice is made once, at construction. Switches built while a test driver is set share
    // that one object, whereas each production switch gets a driver of its own.
    m_driver = g_testDriver ? g_testDriver : std::make_shared<ProductionBrzDrv>();
}

Kj3pSwitch::~Kj3pSwitch() = default;

int Kj3pSwitch::GetPhysicalPort(unsigned logical) const
{
    // Numbers up to LOGICAL_PORT_UCODE map to themselves; the shared model skips the ports that
    // give -1.
    return logical <= LOGICAL_PORT_UCODE ? static_cast<int>(logical) : -1;
}

bool Kj3pSwitch::Hardware_ReadConfiguration(Config& config, bool refresh)
{
    // Filled separately and copied only on success, so a failed command leaves the caller's
    // configuration untouched.
    KJ3P_SWITCH_CONFIG record{};
    const KJ3P_SWITCH_INFO which = static_cast<KJ3P_SWITCH_INFO>(refresh ? 255 : 0);
    if (m_driver->GetSwitchConfiguration(&record, which) != 0)
        return false;
    // A plain byte copy: the two types must agree in layout field by field, while the assertion at
    // the top can only check that their sizes match.
    std::memcpy(&config, &record, sizeof config);
    return true;
}

bool Kj3pSwitch::Hardware_SetConfiguration(Config& config)
{
    KJ3P_SWITCH_CONFIG record;
    std::memcpy(&record, &config, sizeof record);
    return m_driver->SetSwitchConfiguration(&record) == 0;
}

// Reads one byte per port from shared RAM, non-zero meaning up, so polling sends no command to the
// microcode. Without a window it fails and leaves up unset.
bool Kj3pSwitch::Hardware_ReadUpState(bool up[6])
{
    volatile std::uint8_t* window = m_driver->ComRam();
    if (window == nullptr)
        return false;
    for (unsigned p = 0; p < 6; ++p)
        up[p] = window[PortUpOffset + p] != 0;
    return true;
}

bool Kj3pSwitch::Hardware_StartStopMonitoring(bool on)
{
    return m_driver->StartStopSwitchMonitoring(on) == 0;
}

bool Kj3pSwitch::Hardware_RestoreDefaultSettings()
{
    return m_driver->RestoreSwitchDefaultConfiguration() == 0;
}

bool Kj3pSwitch::Hardware_Reset()
{
    return m_driver->ResetSwitch() == 0;
}

bool Kj3pSwitch::Hardware_ReadVersion(Version& version, bool bootloaderVersion)
{
    // The record's image: the mode byte (the request flag on the way in),
    // seven words, the bootloader and own-make flags.
    SYSTEM_GET_SWITCH_VERSION_COMMAND_PARAMS record{};
    // The record is handled as bytes at fixed offsets: 1 mode byte, 7 words of 4 bytes and 2 flag
    // bytes make the 31 bytes asserted above. The words therefore start at offset 1, and the flags
    // sit at 29 and 30.
    std::uint8_t image[sizeof record] = {};
    image[0] = bootloaderVersion ? 1 : 0;
    std::memcpy(&record, image, sizeof record);
    if (m_driver->GetSwitchVersion(&record) != 0)
        return false;
    std::memcpy(image, &record, sizeof image);
    // Cleared only after the command succeeded, so a failure leaves the caller's version as it
    // was.
    version = Version{};
    // The same byte that carried the request flag now holds the answer: 2 sets modeTwo, 1 sets
    // modeOne, and another value sets neither.
    version.modeTwo = image[0] == 2;
    version.modeOne = image[0] == 1;
    std::memcpy(version.words, image + 1, sizeof version.words);
    version.bootloader = image[29];
    version.qrvBootloader = image[30];
    return true;
}

bool Kj3pSwitch::Hardware_DownloadFile(const std::string& path, unsigned type, ProgressCallback progress)
{
    // The e flag closes the file in a child process that executes another program while the
    // download runs.
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return false;
    const int status = m_driver->SwitchDownloadFile(file, type, progress);
    // Closed before the status is looked at, so success and failure both release the file.
    std::fclose(file);
    return status == 0;
}

} // namespace Qrv::HwOsManager
