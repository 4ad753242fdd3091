#pragma once
// Helpers shared by the OS layer tests: a private temporary folder.
#include <QrvTest/TempFolder.h>

#include <string>

class TempDir {
public:
    TempDir() : m_folder("wyxtest.") {}
    const std::string& Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return m_folder.Path() + "/" + name; }

private:
    QrvTest::TempFolder m_folder;
};
