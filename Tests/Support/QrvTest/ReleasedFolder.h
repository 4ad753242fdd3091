#pragma once
// A test's folder in which the product replaces or removes files: the old
// copy of each keeps a second name there until the releasing thread removes
// it (FileRelease), and a removal of the folder that met one gone meanwhile
// would stop there. So the folder waits for the releases before it goes.
// For the test programs that link the platform library.
#include <FileRelease.h>

#include <gtest/gtest.h>

#include <QrvTest/TempFolder.h>

namespace QrvTest {

// Every release asked for so far done, within 30 s (a failure of the test
// past them).
inline void WaitForFileReleases()
{
    EXPECT_TRUE(QrvPlatform::FileRelease::WaitReleased(30000)) << "replaced files not freed within 30 s";
}

// A TempFolder that waits for the releases before it is removed.
class ReleasedFolder : public TempFolder {
public:
    using TempFolder::TempFolder;
    ~ReleasedFolder() { WaitForFileReleases(); }
    ReleasedFolder(const ReleasedFolder&) = delete;
    ReleasedFolder& operator=(const ReleasedFolder&) = delete;
};

} // namespace QrvTest
