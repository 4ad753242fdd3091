/*
 * Checks how the parameter store writes, reads back and exports line files. LineFile builds a file
 * in memory, the LineFiles fixture writes it into a temporary folder, and the loading cases read
 * it into a model or controller and compare the return code, the last identifier met and the
 * stored values. Saving is checked for round trips and for leaving an earlier file untouched when
 * the save fails or is refused. Further cases cover the CSV export, the replacement of file
 * extensions and the default texts. Many calls name CConfigModel explicitly, which bypasses what
 * the controller adds to loading and saving.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ParameterStore/ConfigControl.h"
#include "ParameterStore/ConfigIO.h"
#include "ParameterStore/DefaultStringValue.h"
#include <QrvTest/ReleasedFolder.h>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace LineFileTestsCases {

using namespace Qrv::Tavrolix::Configuration::Data;

namespace {

// A line file built record by record, little-endian.
class LineFile
{
public:
    // A line file opens with one 4-byte header word. Zero is the value the loader accepts; the
    // "header 1" case shows another value refused.
    explicit LineFile(std::uint32_t header = 0) { Word(header); }
    LineFile& Record(std::uint32_t id, std::vector<std::uint8_t> const& payload)
    {
        // The head of a record is three words: identifier, a word left at zero, and payload
        // length. The length therefore stands 8 bytes into the record, where WithoutStringTails
        // reads it.
        Word(id);
        Word(0);
        Word(static_cast<std::uint32_t>(payload.size()));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return *this;
    }
    // Splits the value low byte first into a 4-byte payload: 300 is 0x012C and becomes 2C 01 00
    // 00.
    LineFile& Integer(std::uint32_t id, std::uint32_t value)
    {
        return Record(id, {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                           std::uint8_t(value >> 24)});
    }
    // The payload has exactly the given size whatever the text: a shorter text is followed by
    // zeros, a longer one is cut. A text that fills the size leaves no NUL.
    LineFile& Text(std::uint32_t id, std::string const& text, std::size_t size)
    {
        std::vector<std::uint8_t> payload(size, 0);
        std::memcpy(payload.data(), text.data(), std::min(text.size(), size));
        return Record(id, payload);
    }
    // Also called directly by cases that need a record head without its payload, or a head that
    // breaks off after one word.
    void Word(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    // Public so that cases can clear the header or append loose bytes that Record would not
    // produce.
    std::vector<std::uint8_t> bytes;
};

// A file that cannot be opened gives an empty vector rather than an error, so callers need a check
// on size or content to notice it.
std::vector<std::uint8_t> ReadAll(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A saved line file with the bytes behind each string's NUL cleared.
std::vector<std::uint8_t> WithoutStringTails(std::vector<std::uint8_t> bytes)
{
    // The walk begins behind the 4-byte header word, at the first record head.
    std::size_t at = 4;
    while (at + CConfigIO::RecordHeadSize <= bytes.size()) {
        std::uint32_t const id = LoadLe32(&bytes[at]);
        std::uint32_t const length = LoadLe32(&bytes[at + 8]);
        at += CConfigIO::RecordHeadSize;
        // A length that runs past the end stops the walk, which keeps the fill below inside the
        // vector and leaves the remaining bytes as they are.
        if (at + length > bytes.size())
            break;
        // IsValid has to come first, so that Row is asked only for identifiers the table holds.
        // Integer and raw payloads stay untouched, since zeros and leftovers in them are part of
        // the value.
        if (CConfigModel::Definitions().IsValid(static_cast<CONFIGPARAM>(id)) &&
            CConfigModel::Definitions().Row(static_cast<CONFIGPARAM>(id)).type == CFG_TYPE_STRING) {
            auto* text = &bytes[at];
            // The search is bounded by the record length, because a payload may hold no NUL; used
            // then equals length and nothing is cleared. With the 7 bytes "REC1", NUL, "XY", used
            // is 4 and bytes 4 to 6 become zero.
            std::size_t const used = strnlen(reinterpret_cast<const char*>(text), length);
            std::fill(text + std::min<std::size_t>(used, length), text + length, 0);
        }
        at += length;
    }
    return bytes;
}

std::vector<std::string> Lines(std::filesystem::path const& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class LineFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no case writes to a path
        // built from an empty folder name.
        ASSERT_FALSE(folder.Path().empty());
        dir = folder.Path();
    }

    std::string Write(LineFile const& file, const char* name = "test.lin")
    {
        std::string const path = (dir / name).string();
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the path is handed to a load. Opening truncates, which lets looped cases
        // reuse one name.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.bytes.data()),
                                                    static_cast<std::streamsize>(file.bytes.size()));
        return path;
    }

    QrvTest::ReleasedFolder folder{"qrv-linefile-"};
    std::filesystem::path dir;
};

// Takes the full category mask and sets both load flags. The cases that pass 0 as flags show which
// rows are then left alone.
LoadFilter const Everything{CFG_CATEGORY_FULL_MASK, CFG_LOAD_ALL | CFG_LOAD_SERVER_SCOPE};

} // namespace

TEST_F(LineFiles, DefaultStoreRoundTripsByteExact)
{
    CConfigControl store;
    std::string const path = (dir / "cfg00001.lin").string();
    // The qualified call runs the model's own Save. The controller's Save would also stamp the
    // version and might call the IP bridge, as the bridge cases show.
    ASSERT_EQ(store.CConfigModel::Save(path.c_str(), false), CFG_RC_OK);
    auto const saved = ReadAll(path);
    ASSERT_EQ(saved.size(), CConfigIO::SavedFileSize);
    EXPECT_EQ(saved.size(), 91684u);

    // A plain model does not start with the controller's values: its user count is 0, as
    // PathAndOpenErrors shows, where the controller has 1. The load thus really changes the store,
    // protected parameters included, hence the code expected below.
    CConfigModel loaded;
    CONFIGPARAM last = CFG_PARAM_NONE;
    EXPECT_EQ(loaded.CConfigModel::Load(path.c_str(), last, Everything), CFG_RC_PROTECTED_CHANGED);
    // Holds the identifier of the last record read, which is also the last one a save writes.
    EXPECT_EQ(last, CFG_PARAM_TIMECODE_SOURCE);
    EXPECT_TRUE(loaded.Equals(store));
    std::string const again = (dir / "again.lin").string();
    ASSERT_EQ(loaded.Save(again.c_str(), false), CFG_RC_OK);
    // Byte for byte, but for what a string slot holds behind its NUL: the
    // reset may write a text over a longer one, and a load keeps the tail
    // of a slot whose text is already equal.
    EXPECT_EQ(WithoutStringTails(ReadAll(again)), WithoutStringTails(saved));

    // Loading into a store that already holds the values changes nothing.
    CConfigControl same;
    // CFG_LOAD_ALL is left out here. As the store already holds equal values, no protected change
    // is reported and the code is plain success.
    LoadFilter const filter{CFG_CATEGORY_FULL_MASK, CFG_LOAD_SERVER_SCOPE};
    EXPECT_EQ(same.CConfigModel::Load(path.c_str(), last, filter), CFG_RC_OK);
    EXPECT_TRUE(same.Equals(store));
}

TEST_F(LineFiles, DamagedFilesAreReadSafely)
{
    // Fetched from the table instead of spelled out, so the case follows the default text if that
    // changes.
    std::string const rec1Default = DefaultStringValue::GetDefaultValue(CFG_PARAM_NAME_REC_1);
    struct Case
    {
        const char* what;
        LineFile file;
        CONFIGRETURNCODE code;
        CONFIGPARAM checked;
        std::uint32_t value;  // integer expected, when checked is an integer
        std::string text;     // text expected, when checked is a string
    };
    std::vector<Case> cases;
    // The lambda clears the header word as well, giving a file of zero bytes. The user count of 1
    // is the controller's default, so it shows that nothing was loaded.
    cases.push_back({"empty file", [] { LineFile f; f.bytes.clear(); return f; }(), CFG_RC_HEADER_UNREADABLE,
                     CFG_PARAM_NB_USER, 1, ""});
    // The header is judged before the records, so the 5 behind it does not reach the store.
    cases.push_back({"header 1", LineFile(1).Integer(CFG_PARAM_NB_USER, 5), CFG_RC_DAMAGED_FILE, CFG_PARAM_NB_USER,
                     1, ""});
    // The top bit makes the identifier negative when read as signed. There is no rollback: the 5
    // applied before the damage was met stays in the store.
    cases.push_back({"negative identifier stops, earlier records stay",
                     LineFile().Integer(CFG_PARAM_NB_USER, 5).Integer(0x80000000u, 1).Integer(CFG_PARAM_NB_REMOTE, 3),
                     CFG_RC_DAMAGED_FILE, CFG_PARAM_NB_USER, 5, ""});
    // Seven payload bytes are no multiple of four, so the record behind them is found only if the
    // skip uses the exact length.
    cases.push_back({"unknown identifier is skipped by its length",
                     LineFile().Record(30000, {1, 2, 3, 4, 5, 6, 7}).Integer(CFG_PARAM_NB_USER, 6), CFG_RC_OK,
                     CFG_PARAM_NB_USER, 6, ""});
    cases.push_back({"gap identifier is skipped", LineFile().Integer(85, 9).Integer(CFG_PARAM_NB_USER, 6), CFG_RC_OK,
                     CFG_PARAM_NB_USER, 6, ""});
    // Of the 20 letters the first 8 are kept. The parameter is protected, so the change shows in
    // the return code too.
    cases.push_back({"long host name is cut", LineFile().Text(CFG_PARAM_NET_HOST_NAME, "ABCDEFGHIJKLMNOPQRST", 128),
                     CFG_RC_PROTECTED_CHANGED, CFG_PARAM_NET_HOST_NAME, 0, "ABCDEFGH"});
    // The 200-byte record holds "X", and the loop below presets "X" as well, so the default text
    // can only come from the rule about the record's size.
    cases.push_back({"oversized string record gives the default text",
                     LineFile().Text(CFG_PARAM_NAME_REC_1, "X", 200).Integer(CFG_PARAM_NB_USER, 6), CFG_RC_OK,
                     CFG_PARAM_NAME_REC_1, 0, rec1Default});
    cases.push_back({"out-of-range value gives the default and counts as a protected change",
                     LineFile().Integer(CFG_PARAM_VIDEO_STANDARD, 9), CFG_RC_PROTECTED_CHANGED,
                     CFG_PARAM_VIDEO_STANDARD, 0, ""});
    // Reading just the first four of these nine bytes would give 0x01010101; the expected 1 shows
    // that the whole record is given up.
    cases.push_back({"oversized integer gives the default", LineFile().Record(CFG_PARAM_NB_USER, std::vector<std::uint8_t>(9, 1)),
                     CFG_RC_OK, CFG_PARAM_NB_USER, 1, ""});
    // The bytes 2C 01 make 0x012C, which is 300. The record of all ones before it would expose
    // leftover bytes: had the upper half not been cleared, the result would be 0xFFFF012C.
    cases.push_back({"short integer record is zero-extended",
                     LineFile().Integer(CFG_PARAM_QRV_LINE, 0xFFFFFFFFu).Record(CFG_PARAM_USER_THRESHOLD_REC_1, {0x2C, 0x01}),
                     CFG_RC_OK, CFG_PARAM_USER_THRESHOLD_REC_1, 300, ""});
    // The file breaks off after the identifier of a second record. The loader takes this as the
    // end of the file, not as damage, and keeps the 4 already read.
    cases.push_back({"record head cut short ends the load",
                     [] { LineFile f; f.Integer(CFG_PARAM_NB_USER, 4); f.Word(CFG_PARAM_NB_REMOTE); return f; }(),
                     CFG_RC_OK, CFG_PARAM_NB_USER, 4, ""});

    for (Case const& c : cases) {
        // A fresh store for each case keeps the values of one damaged file from hiding the result
        // of the next.
        CConfigControl store;
        ASSERT_EQ(store.Set(CFG_PARAM_NAME_REC_1, "X"), CFG_RC_OK);
        CONFIGPARAM last = CFG_PARAM_NONE;
        std::string const path = Write(c.file);
        EXPECT_EQ(store.CConfigModel::Load(path.c_str(), last, Everything), c.code) << c.what;
        // The table's type decides which expectation counts; the other field of the case is just a
        // filler.
        if (store.GetParameterType(c.checked) == CFG_TYPE_INTEGER) {
            EXPECT_EQ(store.GetIntegerParameterValue(c.checked), c.value) << c.what;
        } else {
            char text[128] = {};
            ASSERT_EQ(store.GetParamValue(c.checked, text, 128u), CFG_RC_OK);
            EXPECT_EQ(std::string(text), c.text) << c.what;
        }
    }
}

TEST_F(LineFiles, OversizedRawRecordIsCutAndTheNextRecordFound)
{
    // Byte i holds i modulo 256. Of the 2000 bytes the first 384 are kept, and the loader must
    // still pass over the other 1616 to reach the user count behind them.
    std::vector<std::uint8_t> payload(2000);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i);
    std::string const path = Write(LineFile().Record(CFG_PARAM_SIM, payload).Integer(CFG_PARAM_NB_USER, 6));
    CConfigControl store;
    CONFIGPARAM last = CFG_PARAM_NONE;
    EXPECT_EQ(store.CConfigModel::Load(path.c_str(), last, Everything), CFG_RC_OK);
    std::uint8_t sim[384];
    ASSERT_EQ(store.GetParamValue(CFG_PARAM_SIM, static_cast<void*>(sim), 384u), CFG_RC_OK);
    EXPECT_EQ(std::memcmp(sim, payload.data(), 384), 0);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_USER), 6u);
    EXPECT_EQ(last, CFG_PARAM_NB_USER);
}

TEST_F(LineFiles, ConfigurationNameFilterStopsAfterTheName)
{
    std::string const path =
        Write(LineFile().Text(CFG_PARAM_CONFIG_NAME, "LINE", 128).Integer(CFG_PARAM_PROTOCOL_TEST, 1));
    CConfigControl store;
    CONFIGPARAM last = CFG_PARAM_NONE;
    EXPECT_EQ(store.CConfigModel::Load(path.c_str(), last, LoadFilter{CFG_CATEGORY_CONFIG_NAME, 0}), CFG_RC_OK);
    // The second record lies intact behind the name, so an identifier that stays at the name shows
    // that reading stopped there.
    EXPECT_EQ(last, CFG_PARAM_CONFIG_NAME);
    char name[25];
    ASSERT_EQ(store.GetParamValue(CFG_PARAM_CONFIG_NAME, name, 25u), CFG_RC_OK);
    EXPECT_STREQ(name, "LINE");
}

TEST_F(LineFiles, FiltersLeaveVolatileAndServerRowsAlone)
{
    std::string const path = Write(
        LineFile().Integer(CFG_PARAM_CHASSIS_TYPE, 3).Integer(CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, 2).Integer(CFG_PARAM_NB_USER, 4));
    CConfigControl store;
    CONFIGPARAM last = CFG_PARAM_NONE;
    // Without load flags the 3 and the 2 from the file are ignored and the store keeps 8 and 0,
    // while the ordinary user count in the same file is taken.
    EXPECT_EQ(store.CConfigModel::Load(path.c_str(), last, LoadFilter{CFG_CATEGORY_FULL_MASK, 0}), CFG_RC_OK);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_CHASSIS_TYPE), 8u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT), 0u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_USER), 4u);
}

TEST_F(LineFiles, PathAndOpenErrors)
{
    CConfigModel model;
    CONFIGPARAM last = CFG_PARAM_NONE;
    EXPECT_EQ(model.Load(nullptr, last, Everything), CFG_RC_NO_FILE_NAME);
    EXPECT_EQ(model.Load((dir / "missing.lin").c_str(), last, Everything), CFG_RC_CANNOT_OPEN);
    EXPECT_EQ(model.Save(nullptr, true), CFG_RC_NO_FILE_NAME);
    EXPECT_EQ(model.Save((dir / "no/such/dir.lin").c_str(), true), CFG_RC_CANNOT_CREATE);
    std::string const path = (dir / "kept.lin").string();
    ASSERT_EQ(model.Save(path.c_str(), false), CFG_RC_OK);
    // The model now differs from the saved file, so a save that wrote despite its refusal would
    // show as 3 in the check below.
    ASSERT_EQ(model.Set(CFG_PARAM_NB_USER, 3u), CFG_RC_OK);
    EXPECT_EQ(model.Save(path.c_str(), false), CFG_RC_FILE_EXISTS);
    CConfigModel check;
    ASSERT_EQ(check.Load(path.c_str(), last, Everything), CFG_RC_OK);
    // Starts at 7, a value neither the file nor the model holds, so the 0 must have been written
    // by Get.
    unsigned int users = 7;
    ASSERT_EQ(check.Get(CFG_PARAM_NB_USER, users), CFG_RC_OK);
    EXPECT_EQ(users, 0u) << "a refused save leaves the file as it was";
}

TEST_F(LineFiles, FailedSaveKeepsThePreviousFile)
{
    CConfigControl store;
    std::string const path = (dir / "cfg00002.lin").string();
    ASSERT_EQ(store.CConfigModel::Save(path.c_str(), false), CFG_RC_OK);
    auto const before = ReadAll(path);
    // The file size limit applies to a whole process, and lowering its hard value cannot generally
    // be undone. The failing save therefore runs in a child, and the parent keeps its own limits.
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exceeding the limit raises SIGXFSZ, which by default ends the process. Once ignored, the
        // write returns an error instead, which is what the save has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // A complete file is 91684 bytes, so a limit of 50000 makes the save fail partway through
        // its data rather than at the opening.
        rlimit const limit{50000, 50000};
        setrlimit(RLIMIT_FSIZE, &limit);
        ASSERT_EQ(store.Set(CFG_PARAM_NB_USER, 8u), CFG_RC_OK);
        // Leaves the child at once, without running the exit handlers or stream flushes inherited
        // from the parent. The exit status is the one result passed back: 0 when the save gave the
        // expected code.
        _exit(store.CConfigModel::Save(path.c_str(), true) == CFG_RC_CANNOT_CREATE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to read, so this has to be settled first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must report 12567";
    EXPECT_EQ(ReadAll(path), before);
    unsigned files = 0;
    // The folder is new for this test and the parent saved one file into it, so a second entry
    // would be a leftover of the failed save.
    for (auto const& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST_F(LineFiles, CsvExport)
{
    CConfigControl store;
    // Exported as unsigned, the value must read 4294967295 and not -1.
    ASSERT_EQ(store.Set(CFG_PARAM_GENLOCK_PHASE, 0xFFFFFFFFu), CFG_RC_OK);
    ASSERT_EQ(store.Set(CFG_PARAM_CONFIG_NAME, "Main line"), CFG_RC_OK);
    // The twelve elements not listed are zero by initialization. In the export 0xF2 appears as
    // decimal 242, and the row ends with twelve zeros.
    std::uint8_t board[16] = {1, 2, 0xF2, 255};
    ASSERT_EQ(store.Set(CFG_PARAM_VIDEO_BOARD_INFOS, board, 16), CFG_RC_OK);
    std::string const csv = (dir / "log.csv").string();
    // An existing file must be replaced: appended output would break both the line count and the
    // heading check below.
    std::ofstream(csv) << "old content\n";
    ASSERT_EQ(store.ExportToLog(csv.c_str()), CFG_RC_OK);
    auto const lines = Lines(csv);
    // One heading line and one line for each parameter, so no value may bring a line break of its
    // own into the file.
    ASSERT_EQ(lines.size(), 1u + CFG_PARAM_COUNT);
    EXPECT_EQ(lines[0], "ParameterID;Value");
    EXPECT_EQ(lines[1], "CFG_PARAM_CONFIG_NAME;Main line");
    // Compares whole lines and ignores their position, so the checks below do not depend on the
    // order of the table.
    auto has = [&](std::string const& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("CFG_PARAM_GENLOCK_PHASE;4294967295"));
    EXPECT_TRUE(has("CFG_PARAM_VIDEO_BOARD_INFOS;1;2;242;255;0;0;0;0;0;0;0;0;0;0;0;0"));
    EXPECT_TRUE(has("CFG_PARAM_NAME_PGM_6;PGM6"));
    EXPECT_TRUE(has("DEPRECATED_CFG_PARAM_EDIT_FTP_PSWD;****"));
    EXPECT_TRUE(has("DEPRECATED_CFG_PARAM_EDIT_FTP_USER;qrv"));
    std::ifstream in(csv);
    std::stringstream all;
    // The whole text is searched, not just the password's own line, so a copy under another
    // parameter would be found too.
    all << in.rdbuf();
    EXPECT_EQ(all.str().find("kwn!"), std::string::npos) << "the password never reaches a CSV file";

    // A line file converted to CSV beside it gives the same lines.
    std::string const lin = (dir / "cfg00003.lin").string();
    // Saved through the model, the file holds the same values that were exported above; a version
    // stamped in between would make the two lists differ.
    ASSERT_EQ(store.CConfigModel::Save(lin.c_str(), false), CFG_RC_OK);
    EXPECT_EQ(store.ConvertToCsv(lin.c_str()), CFG_RC_OK);
    EXPECT_EQ(Lines(dir / "cfg00003.csv"), lines);
    EXPECT_EQ(store.ConvertToCsv((dir / "missing.lin").c_str()), CFG_RC_CANNOT_OPEN);
    EXPECT_EQ(store.ExportToLog((dir / "no/such/dir.csv").c_str()), CFG_RC_CANNOT_CREATE);
}

TEST(ConfigIO, ReplaceExtension)
{
    struct Case
    {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    // The cut is made at the first match of the old extension and drops what follows, even when
    // the match lies in a folder name: "/a.lin/cfg00001.lin" becomes "/a.csv". Without a match the
    // new extension is appended, so an empty text gives ".csv".
    const Case cases[] = {
        {"/a.lin/cfg00001.lin", ".lin", ".csv", "/a.csv"},
        {"/data/cfg00001.lin", ".lin", ".csv", "/data/cfg00001.csv"},
        {"/data/cfg00001", ".lin", ".csv", "/data/cfg00001.csv"},
        {"", ".lin", ".csv", ".csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CConfigIO::ReplaceExtension(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(DefaultStringValue, Texts)
{
    struct Case
    {
        CONFIGPARAM id;
        const char* text;
    };
    // The comparison includes trailing blanks: recorder names are padded with them, while PGM6 and
    // EXT2 are not. Integer parameters, gaps in the numbering and CFG_PARAM_NONE give an empty
    // text, not a null pointer, which the comparison would tell apart.
    const Case cases[] = {
        {CFG_PARAM_NAME_REC_10, "REC10                   "},
        {CFG_PARAM_NAME_REC_1, "REC1                    "},
        {CFG_PARAM_NAME_PGM_6, "PGM6"},
        {CFG_PARAM_NAME_EXT_2, "EXT2"},
        {CFG_PARAM_EDIT_REC2_CLIP_SEED_VARID, "WZnnPLyyEditR           "},
        {CFG_PARAM_EDIT_REC1_RENAME_PLAYLIST, "EditPLyy    "},
        {CFG_PARAM_EDIT_REC2_CLIP_NAME_DIR_CUT, "xxxxxxxx"},
        {DEPRECATED_CFG_PARAM_EDIT_FTP_USER, "qrv"},
        {CFG_PARAM_CONFIG_NAME, ""},
        {CFG_PARAM_NB_USER, ""},
        {static_cast<CONFIGPARAM>(85), ""},
        {CFG_PARAM_NONE, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(DefaultStringValue::GetDefaultValue(c.id), c.text) << c.id;
    // Every default fits its parameter.
    const auto& d = CConfigModel::Definitions();
    // The walk goes by table row, not by identifier, because identifiers have gaps. Lengths are
    // compared without the terminating NUL.
    for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r)
        if (d.descriptors[r].type == CFG_TYPE_STRING) {
            EXPECT_LE(std::strlen(DefaultStringValue::GetDefaultValue(d.descriptors[r].id)), d.descriptors[r].maximum);
        }
}

TEST_F(LineFiles, DamagedLastRecordIsTakenAsAWholeOneWouldBe)
{
    // The last record's length runs past the end of the file: an integer or
    // a string too long for its kind still gives its default, a raw record
    // still gives the bytes that were there (zeros after them), and either
    // raises the protection level like a whole record.
    const PARAMDESCRIPTOR* rows = ConfigurationParameterDefinitionsData::GetData();
    // Returns the first row with the given type and protection level, or null. Picking rows from
    // the table keeps the case independent of particular parameters.
    auto find = [&](std::uint32_t type, std::uint32_t level) -> const PARAMDESCRIPTOR* {
        for (std::uint32_t r = 0; r < CFG_PARAM_COUNT; ++r) {
            const PARAMDESCRIPTOR& row = rows[r];
            if (row.type != type || row.securityLevel != level)
                continue;
            // The raw slot must have room for the three tail bytes and for some zeros after them,
            // or the clearing could not be observed.
            if (type == CFG_TYPE_RAW && row.maximum < 8)
                continue;
            return &row;
        }
        return nullptr;
    };
    std::vector<std::uint8_t> const tail{9, 8, 7};
    for (std::uint32_t type : {CFG_TYPE_INTEGER, CFG_TYPE_RAW, CFG_TYPE_STRING}) {
        for (std::uint32_t level : {0u, 1u}) {
            const PARAMDESCRIPTOR* row = find(type, level);
            ASSERT_NE(row, nullptr) << "type " << type << " level " << level;
            SCOPED_TRACE(row->name);
            CConfigModel store;
            // Writing through this pointer puts a starting value into the slot without going
            // through Set. The same pointer reads the result after the load.
            std::uint8_t* slot = store.GetValuePointer(row->id);
            ASSERT_NE(slot, nullptr);
            LineFile file;
            file.Word(row->id);
            file.Word(0);
            if (type == CFG_TYPE_INTEGER) {
                // One more than the default, so finding the default afterwards proves that the
                // load wrote it.
                StoreLe32(slot, row->defaultValue + 1);
                // No payload follows at all. The length is close to the 32-bit limit: added to the
                // 16 bytes of header and record head in 32 bits it would wrap to 0 and seem to
                // fit.
                file.Word(0xFFFFFFF0u);
            } else if (type == CFG_TYPE_RAW) {
                // The pattern marks bytes the load did not touch: after 9, 8, 7 the rest of the
                // slot has to be zero, not 0x55.
                std::memset(slot, 0x55, row->maximum);
                file.Word(0xFFFFFFFFu);
                file.bytes.insert(file.bytes.end(), tail.begin(), tail.end());
            } else {
                // Clearing the slot first ends the text with a NUL and leaves no piece of an
                // earlier text behind it.
                std::memset(slot, 0, CFG_STRING_SLOT_SIZE);
                std::memcpy(slot, "OTHER", 5);
                file.Word(0xFFFFFFF0u);
                file.bytes.insert(file.bytes.end(), tail.begin(), tail.end());
            }
            CONFIGPARAM last = CFG_PARAM_NONE;
            std::string const path = Write(file);
            EXPECT_EQ(store.CConfigModel::Load(path.c_str(), last, Everything),
                      level != 0 ? CFG_RC_PROTECTED_CHANGED : CFG_RC_OK);
            EXPECT_EQ(last, row->id);
            if (type == CFG_TYPE_INTEGER) {
                EXPECT_EQ(LoadLe32(slot), row->defaultValue);
            } else if (type == CFG_TYPE_RAW) {
                std::vector<std::uint8_t> expected(row->maximum, 0);
                std::copy(tail.begin(), tail.end(), expected.begin());
                EXPECT_EQ(std::vector<std::uint8_t>(slot, slot + row->maximum), expected);
            } else {
                std::string const fallback = DefaultStringValue::GetDefaultValue(row->id);
                // A slot keeps one byte for the NUL, so the expected text is cut to the
                // parameter's maximum or to the slot size less one, whichever is smaller.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot)),
                          fallback.substr(0, std::min<std::size_t>(row->maximum, CFG_STRING_SLOT_SIZE - 1)));
            }
        }
    }
}

TEST_F(LineFiles, FilesLongerThanTheReadBufferAreReadWhole)
{
    // A huge unknown record is skipped by seeking; thousands of small records
    // cross the buffer's end; a truncated payload ends the load.
    LineFile file;
    file.Record(30000, std::vector<std::uint8_t>(300000, 7));
    file.Integer(CFG_PARAM_NB_USER, 6);
    // These records take 16 bytes apiece, 480000 in total. The last index, 29999, gives 4, so the
    // check below holds only if the walk stays aligned to the end and the last record wins.
    for (std::uint32_t i = 0; i < 30000; ++i)
        file.Integer(CFG_PARAM_NB_REMOTE, i % 5);
    file.Text(CFG_PARAM_CONFIG_NAME, "END", 128);
    file.Word(CFG_PARAM_QRV_LINE);
    file.Word(0);
    file.Word(4);
    file.bytes.push_back(1);  // three bytes short
    std::string const path = Write(file);
    CConfigControl store;
    CONFIGPARAM last = CFG_PARAM_NONE;
    EXPECT_EQ(store.CConfigModel::Load(path.c_str(), last, Everything), CFG_RC_OK);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_USER), 6u);
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_NB_REMOTE), 29999u % 5);
    char name[25];
    ASSERT_EQ(store.GetParamValue(CFG_PARAM_CONFIG_NAME, name, 25u), CFG_RC_OK);
    EXPECT_STREQ(name, "END");
    // Four bytes are a valid length for an integer, unlike the oversized ones in
    // DamagedLastRecordIsTakenAsAWholeOneWouldBe, but just one byte is there. It is not stored as
    // 1, yet the record still counts as the last one met.
    EXPECT_EQ(store.GetIntegerParameterValue(CFG_PARAM_QRV_LINE), 0xFFFFFFFFu);
    EXPECT_EQ(last, CFG_PARAM_QRV_LINE);
}

// Durations, timecodes and bit rates whose limits follow the configuration:
// a value at the top of its limits is saved and loaded back as it was, in
// both video standards (the loader never judges them by a narrower range).
TEST_F(LineFiles, ValuesWithinTheirConfigurationLimitsSurviveARoundTrip)
{
    const CONFIGPARAM ids[] = {
        CFG_PARAM_REQUESTED_VIDEO_BITRATE_1,  CFG_PARAM_REQUESTED_VIDEO_BITRATE_12,
        CFG_PARAM_DEFAULT_GUARBAND_DURATION,  CFG_PARAM_OPERATOR2_DEFAULT_GUARBAND_DURATION,
        CFG_PARAM_DEFAULT_CLIP_DURATION,      CFG_PARAM_OPERATOR1_DEFAULT_CLIP_DURATION,
        CFG_PARAM_PREROLL_DURATION,           CFG_PARAM_POSTROLL_DURATION,
        CFG_PARAM_AUDIO_FX_DURATION,          CFG_PARAM_EFFECT_DURATION_FOR_TAKE,
        CFG_PARAM_OPERATOR1_AUDIO_EFFECT_DURATION, CFG_PARAM_OPERATOR2_TAKE_EFFECT_DURATION,
        CFG_PARAM_GPI_TALLY_GUARBAND,         CFG_PARAM_FX_TRANSITION,
        CFG_PARAM_EDIT_REC1_START_TC,         CFG_PARAM_EDIT_REC2_PREROLL,
        CFG_PARAM_EDIT_REC1_INSERT_BLACK_AT_TC, CFG_PARAM_EDIT_REC2_DELETE_CONTENT_AT_TC,
        CFG_PARAM_THIRD_CHIP_BITRATE,
    };
    for (unsigned standard : {0u, 1u}) {
        CConfigControl store;
        ASSERT_EQ(store.Set(CFG_PARAM_VIDEO_STANDARD, standard), CFG_RC_OK);
        std::vector<unsigned> values;
        for (CONFIGPARAM id : ids) {
            // The identifier is the input; GetParamData fills in the limits that hold under the
            // store's present configuration. The video standard therefore has to be set before
            // this loop.
            PARAM_DATA data{};
            data.descriptor.id = id;
            ASSERT_EQ(store.GetParamData(data), CFG_RC_OK);
            // The top of the limits (past 255 for all but the preroll in
            // one standard), or a timecode well past 255 where only the
            // default follows the configuration.
            unsigned const value = data.descriptor.maximum != 0xFFFFFFFFu ? data.descriptor.maximum : 100000u;
            ASSERT_EQ(store.Set(id, value), CFG_RC_OK);
            values.push_back(value);
        }
        std::string const path = (dir / "limits.lin").string();
        // Overwriting is allowed because the second standard saves under the same name.
        ASSERT_EQ(store.CConfigModel::Save(path.c_str(), true), CFG_RC_OK);
        // A plain model starts without the saved store's standard, so it meets these values
        // without having been prepared for their limits.
        CConfigModel loaded;
        CONFIGPARAM last = CFG_PARAM_NONE;
        // Changed protected parameters are no failure here, so plain success and that code both
        // pass.
        EXPECT_LE(loaded.Load(path.c_str(), last, Everything), CFG_RC_PROTECTED_CHANGED);
        for (std::size_t i = 0; i < std::size(ids); ++i) {
            unsigned value = 0;
            ASSERT_EQ(loaded.Get(ids[i], value), CFG_RC_OK);
            EXPECT_EQ(value, values[i]) << CConfigModel::Definitions().Row(ids[i]).name << " standard " << standard;
        }
    }
}

}  // namespace LineFileTestsCases
}  // namespace
