// The network mode and switch kind, and their settings file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qrv/Tavrolix/SystemTools/Net/ConfigMode.h"
#include <QrvTest/TempFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace ConfigModeTestsCases {

using Qrv::Tavrolix::SystemTools::Net::ConfigMode;

namespace {

// Gives each test a folder of its own and the path of a settings file in it, which does not exist
// until the test writes or saves it.
struct SettingsFile : ::testing::Test
{
    QrvTest::TempFolder made{"qrv-tavnet-"};
    std::filesystem::path folder;
    std::string path;

    // A fatal failure here makes gtest skip the test body, so no test goes on with an empty folder
    // path.
    void SetUp() override
    {
        ASSERT_FALSE(made.Path().empty());
        folder = made.Path();
        path = (folder / "TavNet.config").string();
    }

    // The stream is a temporary that closes at the end of the statement, so the text can be read
    // back by the very next call. Older text is truncated.
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string Read() const
    {
        std::ifstream file(path, std::ios::binary);
        // A file that cannot be opened reads as empty text.
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The folder's entries, in order.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename());
        // directory_iterator promises no order, so the names are sorted to compare with literal
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(SettingsFile, FreshObjectIsNeitherModeNorKind)
{
    ConfigMode mode;
    EXPECT_FALSE(mode.IsValid());
    EXPECT_FALSE(mode.IsSinglePcLan());
    EXPECT_FALSE(mode.IsSwitchKj3p());
    EXPECT_FALSE(mode.IsSwitchKj4());
    EXPECT_EQ(mode.GetConfigFilePath(), "");
    EXPECT_FALSE(mode.SaveToFile()) << "no path";
    EXPECT_FALSE(mode.SetConfigFilePath(nullptr));
    ASSERT_TRUE(mode.SetConfigFilePath(path.c_str()));
    EXPECT_EQ(mode.GetConfigFilePath(), path);
    // A failed load must not give the object a mode, so it is still invalid afterwards.
    EXPECT_FALSE(mode.LoadFromFile()) << "no file yet";
    EXPECT_FALSE(mode.IsValid());
}

TEST_F(SettingsFile, UnsetKindIsSavedUnsignedAndLoadsAsKj3p)
{
    ConfigMode mode;
    mode.SetConfigFilePath(path.c_str());
    // Only the mode is set. The unset kind is written as 4294967295, which is -1 as an unsigned
    // 32-bit number, and a load turns it into Kj3p, so a save and a load do not give back the
    // unset state.
    mode.SetSinglePcLan();
    ASSERT_TRUE(mode.SaveToFile());
    EXPECT_EQ(Read(), "{\"ConfigMode\":0,\"SwitchType\":4294967295}");
    ConfigMode loaded;
    loaded.SetConfigFilePath(path.c_str());
    ASSERT_TRUE(loaded.LoadFromFile());
    EXPECT_TRUE(loaded.IsSinglePcLan());
    EXPECT_TRUE(loaded.IsSwitchKj3p());
}

TEST_F(SettingsFile, LoadTable)
{
    struct Case
    {
        const char* text;
        bool loads;
        int mode;  // 0 single, 1 dual, 2 redundancy; -1 unchanged (still 3)
        bool kj4;
    };
    // A mode that is missing, out of range or not a number loads as single, and such a kind as
    // Kj3p: mode 5 with kind 1 gives single and Kj4, while the quoted 2 and 1 give single and
    // Kj3p. Text that is not a complete JSON object fails the load.
    for (const Case& c : {
             Case{"{\"ConfigMode\":1,\"SwitchType\":1}", true, 1, true},
             Case{"{\"ConfigMode\":2,\"SwitchType\":0}", true, 2, false},
             Case{"{\"ConfigMode\":5,\"SwitchType\":1}", true, 0, true},
             Case{"{\"ConfigMode\":\"2\",\"SwitchType\":\"1\"}", true, 0, false},
             Case{"{\"ConfigMode\":-1,\"SwitchType\":4294967295}", true, 0, false},
             Case{"{\"SwitchType\":7}", true, 0, false},
             Case{"{}", true, 0, false},
             Case{"", false, -1, false},
             Case{"not json", false, -1, false},
             Case{"[1,2]", false, -1, false},
             Case{"{\"ConfigMode\":1", false, -1, false},
         }) {
        Write(c.text);
        ConfigMode mode;
        mode.SetConfigFilePath(path.c_str());
        EXPECT_EQ(mode.LoadFromFile(), c.loads) << c.text;
        // After a failed load the fresh object must still be unset, so neither kind may answer
        // true and the mode checks below do not apply.
        if (c.mode < 0) {
            EXPECT_FALSE(mode.IsValid()) << c.text;
            EXPECT_FALSE(mode.IsSwitchKj3p() || mode.IsSwitchKj4()) << c.text;
            continue;
        }
        EXPECT_TRUE(mode.IsValid()) << c.text;
        EXPECT_EQ(mode.IsSinglePcLan(), c.mode == 0) << c.text;
        EXPECT_EQ(mode.IsDualPCLanEnabled(), c.mode == 1) << c.text;
        EXPECT_EQ(mode.IsRedundancyEnabled(), c.mode == 2) << c.text;
        EXPECT_EQ(mode.IsSwitchKj4(), c.kj4) << c.text;
        EXPECT_EQ(mode.IsSwitchKj3p(), !c.kj4) << c.text;
    }
}

TEST_F(SettingsFile, FailedSaveKeepsTheOldFileWhole)
{
    // A name that leaves no room for a temporary's beside it (a folder's
    // entry is at most 255 bytes): the write cannot even start, whoever
    // runs the test.
    std::string const settings = path;
    path = (folder / std::string(250, 'c')).string();
    Write("{\"ConfigMode\":1,\"SwitchType\":1}");
    ConfigMode mode;
    mode.SetConfigFilePath(path.c_str());
    mode.SetRedundancy();
    mode.SetSwitchKj3p();
    EXPECT_FALSE(mode.SaveToFile());
    EXPECT_EQ(Read(), "{\"ConfigMode\":1,\"SwitchType\":1}");
    // Removed so that the listing further down can show the settings file alone.
    std::filesystem::remove(path);
    path = settings;
    mode.SetConfigFilePath(path.c_str());
    // Mode and kind were set before the failed save and are not set again, so this save also shows
    // that the object kept them.
    ASSERT_TRUE(mode.SaveToFile());
    EXPECT_EQ(Read(), "{\"ConfigMode\":2,\"SwitchType\":0}");
    // The exact listing also proves that a good save leaves no temporary behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{"TavNet.config"});

    // A missing folder.
    ConfigMode elsewhere;
    elsewhere.SetConfigFilePath((folder / "missing" / "TavNet.config").c_str());
    elsewhere.SetSinglePcLan();
    EXPECT_FALSE(elsewhere.SaveToFile());
    // The path itself a folder: the rename fails and the temporary goes.
    std::filesystem::create_directory(folder / "taken");
    elsewhere.SetConfigFilePath((folder / "taken").c_str());
    EXPECT_FALSE(elsewhere.SaveToFile());
    // The folder named taken is still there, and no temporary stands beside it.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"TavNet.config", "taken"}));
}

} // namespace

}  // namespace ConfigModeTestsCases
}  // namespace
