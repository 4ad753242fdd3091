// The tree the step and package tests run on: a root the installer sees as
// "/" (QRV_ROOT), a work folder, and an image runner, in force while the
// tree lives, that writes what it runs into "journal" in the work folder.
#pragma once

#include "ImageRunner.h"
#include "TestSupport.h"

#include "ZoltLinuxTools/SystemRunner.h"

#include <filesystem>
#include <memory>
#include <string>

namespace InstallerTest {

struct ImageTree {
    std::string Journal() { return work.Read("journal"); }

    TempDir root;
    TempDir work;
    ScopedEnv env {"QRV_ROOT", root.Path()};
    std::shared_ptr<ImageRunner> runner = std::make_shared<ImageRunner>(work / "journal");
    Qrv::ZoltLinuxTools::ScopedRunner scope {runner};
};

} // namespace InstallerTest
