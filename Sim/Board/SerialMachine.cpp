/*
 * Gives the process a throwaway root folder and points its device operations, command runner and
 * identity at simulated ones, then has the driver fill GL_FeskoInterface_X. These settings are
 * process-wide, so two machines must not overlap. The destructor releases the driver while the
 * simulated devices are still installed, and deletes the folder last.
 */
#include "Sim/SerialMachine.h"

#include <CommandRunner.h>
#include <DeviceOps.h>
#include <Permissions.h>
#include <WzDriverApi.h>

#include <stdlib.h>

#include <filesystem>

namespace Sim {

SerialMachine::SerialMachine(Board& board)
{
    // Under the temporary folder (TMPDIR, else /tmp).
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "qrv-serial-machine-XXXXXX").string();
    const char* root = error ? nullptr : mkdtemp(pattern.data());
    if (root == nullptr)
        return;
    // mkdtemp fills in the name inside pattern, which root points into, hence the copy.
    m_root = root;
    setenv("QRV_ROOT", root, 1);
    board.AttachProcessTable(m_root + "/proc");
    Qrv::Device::InstallDeviceOps(&board);
    QrvPlatform::InstallCommandRunner(&board);
    Qrv::ZoltLinuxTools::InstallIdentity(&m_identity);
    WzDriverApi* aggregate = WzDriverApi::S_GetInstance(WZDRIVER_DSPUART);
    m_ok = aggregate != nullptr && aggregate->GetWzDriverInterface(&GL_FeskoInterface_X) == 0;
}

SerialMachine::~SerialMachine()
{
    WzDriverApi::S_ReleaseInstance(false);
    GL_FeskoInterface_X = {};
    Qrv::ZoltLinuxTools::InstallIdentity(nullptr);
    QrvPlatform::InstallCommandRunner(nullptr);
    Qrv::Device::InstallDeviceOps(nullptr);
    unsetenv("QRV_ROOT");
    std::error_code ec;
    if (!m_root.empty())
        std::filesystem::remove_all(m_root, ec);
}

} // namespace Sim
