#pragma once
// Helpers shared by the OS layer tests: a private temporary folder.
#include <cstdlib>
#include <string>
#include <unistd.h>

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/wyxtest.XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made != nullptr ? made : "/tmp";
    }
    ~TempDir()
    {
        const std::string command = "rm -rf '" + m_path + "'";
        if (m_path.rfind("/tmp/wyxtest.", 0) == 0)
            (void)std::system(command.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
