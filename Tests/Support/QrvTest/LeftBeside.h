#pragma once
// What the writers of a replaced file (ReplacedFile, FileRelease::Save) left
// beside it: its temporaries, and the second names of replaced files that
// the releasing thread did not free. For the test programs that link the
// platform library.
#include <FileRelease.h>
#include <ReplacedFile.h>

#include <QrvTest/ReleasedFolder.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace QrvTest {

// The entries of the folder of `path` that are temporaries of the file
// (made with `temporarySuffix`, null for none) or second names, once every
// release asked for is done (30 s at most); empty when nothing is left.
inline std::vector<std::string> LeftBeside(const std::filesystem::path& path, const char* temporarySuffix = nullptr)
{
    WaitForFileReleases();
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        const std::string name = entry.path().filename();
        if (QrvPlatform::ReplacedFile::IsTemporaryOf(path.filename(), temporarySuffix, name) ||
            QrvPlatform::FileRelease::IsSecondName(name.c_str()))
            left.push_back(name);
    }
    EXPECT_FALSE(error) << path.parent_path() << ": " << error.message();
    std::sort(left.begin(), left.end());
    return left;
}

} // namespace QrvTest
