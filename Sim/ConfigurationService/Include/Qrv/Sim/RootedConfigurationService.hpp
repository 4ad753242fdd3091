#pragma once
// The configuration-service stand-in on endpoints under a file root of its
// own, made for a benchmark or tool run and removed with it.

#include "Qrv/Sim/ConfigurationService.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace Qrv::Sim {

struct RootedConfigurationService {
    std::string root;
    std::unique_ptr<ConfigurationService> service;

    // `prefix` names the temporary folder ("<prefix>-XXXXXX"); QRV_ROOT points at it.
    explicit RootedConfigurationService(const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        root = pattern;
        std::filesystem::create_directories(root + "/tmp");
        ::setenv("QRV_ROOT", root.c_str(), 1);
        service = std::make_unique<ConfigurationService>(ConfigurationService::DefaultSettings());
        service->Start();
    }
    ~RootedConfigurationService()
    {
        service.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    RootedConfigurationService(const RootedConfigurationService&) = delete;
    RootedConfigurationService& operator=(const RootedConfigurationService&) = delete;
};

} // namespace Qrv::Sim
