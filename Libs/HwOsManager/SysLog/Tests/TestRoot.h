#pragma once
// A temporary file root for one test: QRV_ROOT points at it while the test
// runs, with the log and settings folders in place.
#include <FileRelease.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <QrvTest/TempFolder.h>

class TestRoot {
public:
    TestRoot()
    {
        std::string pattern = QrvTest::TempPattern("qrv-syslog-");
        const char* made = ::mkdtemp(pattern.data());
        m_root = made != nullptr ? made : "";
        std::filesystem::create_directories(m_root + "/mnt/APPS/data/log");
        std::filesystem::create_directories(m_root + "/mnt/APPS/data/qrv");
        ::setenv("QRV_ROOT", m_root.c_str(), 1);
    }
    ~TestRoot()
    {
        ::unsetenv("QRV_ROOT");
        // A log the test rotated or removed may still have its old copy's
        // second name in the root, which the releasing thread removes meanwhile.
        QrvPlatform::FileRelease::WaitReleased(30000);
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    std::string Log(const std::string& name) const { return m_root + "/mnt/APPS/data/log/" + name; }
    std::string Qrv(const std::string& name) const { return m_root + "/mnt/APPS/data/qrv/" + name; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    std::string m_root;
};
