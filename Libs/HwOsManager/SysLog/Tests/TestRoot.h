#pragma once
// A temporary file root for one test: QRV_ROOT points at it while the test
// runs, with the log and settings folders in place.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <QrvTest/ReleasedFolder.h>

class TestRoot {
public:
    TestRoot()
    {
        std::filesystem::create_directories(m_root + "/mnt/APPS/data/log");
        std::filesystem::create_directories(m_root + "/mnt/APPS/data/qrv");
        ::setenv("QRV_ROOT", m_root.c_str(), 1);
    }
    ~TestRoot()
    {
        // The root goes after this, once the logs the test rotated or
        // removed have their old copies freed.
        ::unsetenv("QRV_ROOT");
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
    QrvTest::ReleasedFolder m_folder{"qrv-syslog-"};
    std::string m_root = m_folder.Path();
};
