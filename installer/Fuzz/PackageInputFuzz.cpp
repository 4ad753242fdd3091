// Feeds arbitrary bytes to the readers of outside input: version texts,
// manifests, udev property lines and package archives.
#include "InstallerLib/InstallPackage.h"
#include "InstallerLib/PackageVersion.h"
#include "ZoltLinuxTools/DiskDiagnostics.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "QrvFuzzArchive.h"

extern "C" const char* __asan_default_options()
{
    // libparted's start-up code reads past a string end (strchr).
    return "intercept_strchr=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qrv::Tavrolix::InstallerLib;
    const std::string text(reinterpret_cast<const char*>(data), size);

    PackageVersion v;
    v.ParseFullVersion(text.c_str());
    v.ParseDosVersion(text.c_str());
    {
        std::istringstream in(text);
        (void)PackageVersion::ParseJs(in);
    }
    {
        std::istringstream in(text);
        (void)PackageVersion::ParseTxt(in);
    }
    {
        std::istringstream in(text);
        std::map<std::string, std::string> props;
        Qrv::ZoltLinuxTools::DiskDiagnostics::ParseUdevProperties(in, props);
    }
    InstallPackage byName((text + ".tar.gz").c_str());
    byName.ExtractLinuxInfos();

    // The same bytes as a package file of both kinds.
    // Named as packages of both kinds, so that their contents are read.
    static const std::string base = QrvFuzz::Scratch() + "/package";
    for (const char* name : {"-Tavrolix_15.02.01.1.tar.gz", "-150201.zip"}) {
        const std::string path = base + name;
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
            InstallPackage package(path.c_str());
            (void)package.GetExtractedSize();
            (void)package.Problem();
            package.ExtractInfosFromManifest();
            std::remove(path.c_str());
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    const std::string json = R"({"name": "QRV server", "version": "15.02.01", "revision": "4567"})";
    const std::string text = "QRV server\n15.02.01.4567\n";
    seeds.Add("version", "15.02.01.4567");
    seeds.Add("dos-version", "150201");
    seeds.Add("manifest-json", json);
    seeds.Add("manifest-text", text);
    seeds.Add("udev", "ID_BUS=usb\nID_SERIAL=Stick_1234\nDEVTYPE=disk\nbroken line\n=empty\n");
    seeds.Add("package-tar-gz", QrvFuzz::Archive(false, {{"./Version.json", json}, {"./apps/readme", "x"}}));
    seeds.Add("package-zip", QrvFuzz::Archive(true, {{"Version.txt", text}, {"Install.sh", "#!/bin/sh\n"}}));
}
