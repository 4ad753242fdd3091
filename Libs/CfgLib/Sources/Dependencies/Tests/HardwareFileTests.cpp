/*
 * Checks the hardware description in two layers. The first turns descriptions into JSON text and
 * back in memory, covering round trips, mistyped or broken documents, and the edition that
 * Revision derives from the members. The second works on the file under a test root: reading it,
 * replacing it through SystemHardware, and the process-wide description that is read once.
 * Descriptions are mostly compared by their compact JSON text, so two that differ in something the
 * document doesn't hold count as equal.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <json/json.h>

#include "Dependencies/SystemHardware.h"
#include "TestRoot.h"

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace HardwareFileTestsCases {

using namespace Qrv::Tavrolix::Hardware;
using Qrv::Tavrolix::Configuration::System::GetHardwareFromFile;
using Qrv::Tavrolix::Configuration::System::SystemHardware;
namespace System = Qrv::Tavrolix::Configuration::System;
using SH = ServerHardware;

namespace {

// Makes a serializer for this one read and takes the text as it is, so a test can pass documents
// that are not JSON.
ServerHardware Read(const std::string& text)
{
    return ServerHardwareSerializer().Deserialize(text);
}

// Used as the means of comparison: jsoncpp keeps object members sorted by name, so equal contents
// give equal text whatever order they were set in.
std::string Compact(const ServerHardware& h)
{
    return ServerHardwareSerializer().Serialize(h, false);
}

// A description unlike the defaults in every member.
ServerHardware Sample()
{
    // Slots 0, 3 and 7 are filled and the rest left empty, so a round trip that closed the gaps
    // would put modules in the wrong place.
    GV4::Slots slots;
    slots[0] = GV4::Module{GV4::Module::SDI_12G, false};
    slots[3] = GV4::Module{GV4::Module::SDI_3G, true};
    slots[7] = GV4::Module{GV4::Module::XIP, true};
    return SH(SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL8, SH::KJ4, SH::JQ_ZUB, SH::NOT_REDUNDANT,
              MultiviewerBoard{1300, MultiviewerBoard::ZOLT_QUAD_SPLIT}, true, true, true, SH::GBE_LANKOR,
              std::make_shared<GV4>(GV4::SDI_12G, 3, std::move(slots), 4242), SH::WM4, SH::PS2, 167, false,
              SH::ZGN_1GB, SH::YQ4, SH::RAM_2GB, 987654u, false);
}

// Gives each test a root with a "tmp" folder in it, where the description file is expected.
class HardwareFile : public TestRoot
{
protected:
    HardwareFile() : TestRoot("tmp") {}
    std::filesystem::path File() const { return root / "tmp/hardware"; }
    // Replaces earlier contents. The temporary stream is closed at the end of the statement, so
    // the text is in the file before the test reads it.
    void Write(const std::string& text) const { std::ofstream(File()) << text; }
    // Returns the raw text, for checks on layout that a parsed description would not show. A
    // missing file gives an empty text.
    std::string Contents() const
    {
        std::ifstream in(File());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST(HardwareDescription, WrittenSampleReadsBackEqual)
{
    ServerHardware const sample = Sample();
    ServerHardware const back = Read(ServerHardwareSerializer().Serialize(sample, true));
    EXPECT_EQ(Compact(back), Compact(sample));
    // The edition is worked out from the members, so it must survive the trip along with them.
    EXPECT_EQ(back.Revision(), sample.Revision());
    EXPECT_EQ(back.SerialNumber(), 987654u);
    EXPECT_EQ(back.GetMultiviewerBoard().version, 1300);
    // An ASSERT, because the cast below is valid only if the board really is a GV4.
    ASSERT_EQ(back.GetVideoBoard().GetType(), VideoBoard::GV4_BOARD);
    const auto& gv4 = static_cast<const GV4&>(back.GetVideoBoard());
    EXPECT_EQ(gv4.GetInterfaceType(), GV4::SDI_12G);
    EXPECT_EQ(gv4.Revision(), 3u);
    EXPECT_EQ(gv4.FPGARevision(), 4242u);
    // Counts the filled slots, not the eight that exist.
    EXPECT_EQ(gv4.ModuleCount(), 3u);
    EXPECT_FALSE(gv4[0].ThisRef().calibrated);
    EXPECT_EQ(gv4[3].ThisRef().interfaceType, GV4::Module::SDI_3G);
}

// The version's 32 bits survive the file whatever its sign: it is written and
// read as an unsigned number (2^31 and above once read back as 0).
TEST(HardwareDescription, MultiviewerVersionsFrom2To31ReadBackAsWritten)
{
    // The largest positive value, the smallest negative one and -1, as bit patterns on both sides
    // of the sign change.
    for (std::uint32_t const bits : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(bits);
        auto const version = static_cast<std::int32_t>(bits);
        ServerHardware const h(SH::EMBEDDED_POOLS6_AUDIOS_PER_POOL8, SH::KJ4, SH::JQ_ZUB, SH::NOT_REDUNDANT,
                               MultiviewerBoard{version, MultiviewerBoard::ZOLT_VP4}, false, false, false,
                               SH::GBE_ZGN, nullptr, SH::QP873, SH::USB, 0, true, SH::ZGN_10GB, SH::STRV, SH::RAM_1GB,
                               0, true);
        // The file holds the unsigned reading of the bits: version -1 appears as 4294967295 and
        // comes back as -1.
        EXPECT_NE(Compact(h).find("\"MultiviewerVersion\":" + std::to_string(bits)), std::string::npos);
        EXPECT_EQ(Read(Compact(h)).GetMultiviewerBoard().version, version);
    }
}

TEST(HardwareDescription, RoundTripLosesOnlyWhatTheFormatCannotHold)
{
    // A gigabit revision keeps its low 8 bits; an enumerator without a text
    // is written empty and read as its table's default.
    ServerHardware const odd(static_cast<SH::AudioBoardFeatures>(0), SH::KJ3P, SH::WZ3_6U, SH::REDUNDANT,
                             MultiviewerBoard{}, false, false, false, SH::GBE_ZGN, nullptr, SH::QP873, SH::USB, 300,
                             true, SH::ZGN_10GB, static_cast<SH::Storage>(0), SH::RAM_1GB, 0, true);
    std::string const text = Compact(odd);
    // The value 0 names no audio feature in the table, so the member is present but without a
    // usable text.
    EXPECT_NE(text.find("\"AudioBoardFeatures\":\"\""), std::string::npos);
    ServerHardware const back = Read(text);
    // 300 is 256 + 44, and the low 8 bits keep the 44.
    EXPECT_EQ(back.GetGBEBoardRevision(), 44);
    EXPECT_EQ(back.GetAudioBoardFeatures(), SH::EMBEDDED_POOLS12_AUDIOS_PER_POOL16);
    EXPECT_EQ(back.GetStorage(), SH::STRV);
}

TEST(HardwareDescription, WriterForms)
{
    ServerHardwareSerializer const s;
    std::string const compact = s.Serialize(Sample(), false);
    // The first line break is also the last character: the compact form is one line that ends with
    // a newline.
    EXPECT_EQ(compact.find('\n'), compact.size() - 1);
    EXPECT_NE(s.Serialize(Sample(), true).find("\n   \""), std::string::npos);
    std::ostringstream stream;
    s.Serialize(Sample(), stream);
    // The stream overload takes no style argument and must give the indented form.
    EXPECT_NE(stream.str().find("\n   \"AudioBoardFeatures\""), std::string::npos);
    // Empty slots carry only "Present".
    EXPECT_NE(compact.find("{\"Present\":false}"), std::string::npos);

    // Starts from an object that already has a member, to show that serializing into it adds to it
    // instead of clearing it.
    Json::Value existing(Json::objectValue);
    existing["Other"] = 5;
    s.Serialize(Sample(), existing);
    EXPECT_EQ(existing["Other"].asInt(), 5);
    EXPECT_EQ(existing["Chassis"].asString(), "JQ-Zub");
}

// Documents that jsoncpp cannot read as asked: the reader must neither throw
// nor take anything from the bad member.
TEST(HardwareDescription, MistypedMembersCountAsMissing)
{
    // The top-level members of the document. A new member belongs here too, or its handling of
    // wrong types goes untested.
    std::string const members[] = {
        "AudioBoardFeatures", "ControllerBoard", "Chassis",  "PSU",          "MultiviewerVersion", "MultiviewerBoard",
        "MultiviewerVP4Z",    "VP4ZIsCalibrated", "YondIPConnected", "GigabitInterface", "GbeBoardRevision",
        "ZGNCapabilities",    "VideoBoard",      "PCBoard",  "Keyboard",     "CabledInternalLAN",  "Storage",
        "ZoltRAM",            "SerialNumber",    "UseSingleIpAddress",
    };
    // Taken from an empty object rather than from a default-constructed description, because the
    // two differ: a missing member takes the reader's default, which gives edition 4.20 and not
    // 0.00.
    std::string const defaults = Compact(Read("{}"));
    for (const std::string& member : members) {
        // An array and an object, neither of which converts to a text, a number or a boolean. For
        // VideoBoard the second is a proper object that merely lacks a Type.
        for (const char* bad : {"[1, 2]", "{\"a\": 1}"}) {
            SCOPED_TRACE(member + " = " + bad);
            // Declared outside the macro so that the result outlives the statement whose
            // exceptions are checked.
            ServerHardware h;
            ASSERT_NO_THROW(h = Read("{\"" + member + "\": " + bad + "}"));
            EXPECT_EQ(Compact(h), defaults);
            // 0.00 here would mean that the whole document had been refused instead of the one
            // member.
            EXPECT_EQ(h.Revision(), "4.20");
        }
    }
}

// Separates two kinds of default. A refused document gives 0.00 and no multiviewer, while a
// readable one without members, null included, gives 4.20 and a ZoltVp4 multiviewer.
TEST(HardwareDescription, BadDocuments)
{
    struct Case
    {
        const char* document;
        const char* revision;
        // The text includes the member's name, and where a comma follows the number it also marks
        // its end, so that 7 cannot match 70.
        std::string check;  // a member of the compact form that must appear
    };
    // Numbers behave differently by member. The gigabit revision keeps its low 8 bits, so 300
    // gives 44 and -1 gives 255, but 1e20 fits no integer and takes the default 171. The
    // multiviewer version accepts -2147483648 to 4294967295 and maps negatives by adding 2^32, so
    // -5 gives 4294967291; beyond that range it is 0. The board's revisions may also be texts,
    // read up to the first character that is no digit: " +12ab" gives 12, "x" gives 0, "-1" wraps
    // to 4294967295 and "99999999999" stops at that same maximum.
    Case const cases[] = {
        {"", "0.00", "\"MultiviewerBoard\":\"None\""},
        {"not json", "0.00", "\"MultiviewerBoard\":\"None\""},
        {"[1, 2, 3]", "0.00", "\"MultiviewerBoard\":\"None\""},
        {"42", "0.00", "\"MultiviewerBoard\":\"None\""},
        {"\"text\"", "0.00", "\"MultiviewerBoard\":\"None\""},
        {"true", "0.00", "\"MultiviewerBoard\":\"None\""},
        {"{\"Chassis\": ", "0.00", "\"MultiviewerBoard\":\"None\""},
        {"null", "4.20", "\"MultiviewerBoard\":\"ZoltVp4\""},
        {"{}", "4.20", "\"MultiviewerBoard\":\"ZoltVp4\""},
        // Numbers out of range or of the wrong sign take the default.
        {"{\"SerialNumber\": -1}", "4.20", "\"SerialNumber\":0"},
        {"{\"SerialNumber\": 1e30}", "4.20", "\"SerialNumber\":0"},
        {"{\"SerialNumber\": 4294967296}", "4.20", "\"SerialNumber\":0"},
        {"{\"SerialNumber\": 4294967295}", "4.20", "\"SerialNumber\":4294967295"},
        {"{\"SerialNumber\": \"12\"}", "4.20", "\"SerialNumber\":0"},
        {"{\"GbeBoardRevision\": 1e20}", "4.20", "\"GbeBoardRevision\":171"},
        {"{\"GbeBoardRevision\": 300}", "4.20", "\"GbeBoardRevision\":44"},
        {"{\"GbeBoardRevision\": -1}", "4.20", "\"GbeBoardRevision\":255"},
        {"{\"GbeBoardRevision\": 167}", "4.20", "\"GbeBoardRevision\":167"},
        // The multiviewer version is unsigned 32-bit; older files stored it signed.
        {"{\"MultiviewerVersion\": -5}", "4.20", "\"MultiviewerVersion\":4294967291"},
        {"{\"MultiviewerVersion\": -2147483648}", "4.20", "\"MultiviewerVersion\":2147483648"},
        {"{\"MultiviewerVersion\": 4294967295}", "4.20", "\"MultiviewerVersion\":4294967295"},
        {"{\"MultiviewerVersion\": 4294967296}", "4.20", "\"MultiviewerVersion\":0"},
        {"{\"MultiviewerVersion\": -2147483649}", "4.20", "\"MultiviewerVersion\":0"},
        {"{\"MultiviewerVP4Z\": \"yes\"}", "4.20", "\"MultiviewerVP4Z\":false"},
        {"{\"CabledInternalLAN\": \"no\"}", "4.20", "\"CabledInternalLAN\":true"},
        {"{\"CabledInternalLAN\": 0}", "4.05", "\"CabledInternalLAN\":false"},
        // Enumerations: a number is read as its decimal text; case matters.
        {"{\"Chassis\": 7}", "4.20", "\"Chassis\":\"WZ3-6U\""},
        {"{\"Chassis\": \"wz-4k\"}", "4.20", "\"Chassis\":\"WZ3-6U\""},
        {"{\"Chassis\": \"WZ-4K\"}", "4.20", "\"Chassis\":\"WZ-4K\""},
        {"{\"Chassis\": null}", "4.20", "\"Chassis\":\"WZ3-6U\""},
        // The video board.
        {"{\"VideoBoard\": {\"Revision\": 3}}", "4.20", "\"VideoBoard\":{\"Type\":\"GV3\"}"},
        {"{\"VideoBoard\": {\"Type\": \"DORV\"}}", "4.20", "\"VideoBoard\":{\"Type\":\"DORV\"}"},
        {"{\"VideoBoard\": {\"Type\": [1]}}", "4.20", "\"VideoBoard\":{\"Type\":\"GV3\"}"},
        {"{\"VideoBoard\": \"GV4\"}", "4.20", "\"VideoBoard\":{\"Type\":\"GV3\"}"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\"}}", "5.00",
         "{\"InterfaceType\":\"XiP\",\"Modules\":[{\"Present\":false},{\"Present\":false},{\"Present\":false},"
         "{\"Present\":false},{\"Present\":false},{\"Present\":false},{\"Present\":false},{\"Present\":false}],"
         "\"Revision\":0,\"Type\":\"GV4\",\"fpgaRevision\":0}"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\", \"Revision\": 7}}", "5.10", "\"Revision\":7,"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\", \"Revision\": \"7\"}}", "5.10", "\"Revision\":7,"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\", \"Revision\": \" +12ab\"}}", "5.10", "\"Revision\":12,"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\", \"Revision\": \"x\"}}", "5.00", "\"Revision\":0,"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\", \"Revision\": {}}}", "5.00", "\"Revision\":0,"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\", \"fpgaRevision\": \"99999999999\"}}", "5.00",
         "\"fpgaRevision\":4294967295"},
        {"{\"VideoBoard\": {\"Type\": \"GV4\", \"fpgaRevision\": \"-1\"}}", "5.00", "\"fpgaRevision\":4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ServerHardware h;
        ASSERT_NO_THROW(h = Read(c.document));
        EXPECT_EQ(h.Revision(), c.revision);
        // Prints the whole compact form on failure, since a failed search alone wouldn't show what
        // was read.
        EXPECT_NE(Compact(h).find(c.check), std::string::npos) << Compact(h);
    }
}

// The array has one entry per slot, by position. Entries that are not usable leave their slot
// empty instead of spoiling the others.
TEST(HardwareDescription, OddModuleArrays)
{
    // The document names the type GV4 itself, which is what makes the cast valid.
    auto modules = [](const std::string& array) {
        ServerHardware const h = Read("{\"VideoBoard\": {\"Type\": \"GV4\", \"Modules\": " + array + "}}");
        return static_cast<const GV4&>(h.GetVideoBoard()).ModuleCount();
    };
    std::string const present = "{\"Present\": true}";
    // Two entries more than the board has slots.
    std::string ten = "[";
    for (int i = 0; i < 10; ++i)
        ten += (i ? "," : "") + present;
    ten += "]";
    // Entries after the eighth are ignored.
    EXPECT_EQ(modules(ten), 8u);
    EXPECT_EQ(modules("[" + present + "," + present + "," + present + "]"), 3u);
    // Present must be the boolean true: the text "true" and the number 1 don't count. The seven
    // unusable entries still take up their positions, so the one module lands in the last slot.
    EXPECT_EQ(modules("[{\"Present\": \"true\"}, {\"Present\": 1}, {}, 7, [], null, \"x\", " + present + "]"), 1u);
    // An object is not taken for an array, even with "0" as a key.
    EXPECT_EQ(modules("{\"0\": " + present + "}"), 0u);
    EXPECT_EQ(modules("[]"), 0u);

    // Three present modules: one with nothing else, one whose Calibrated is a text, and one with
    // both members given. The first two fall back to calibrated and XiP.
    ServerHardware const h = Read(
        "{\"VideoBoard\": {\"Type\": \"GV4\", \"Modules\": [{\"Present\": true}, {\"Present\": true, \"Calibrated\": "
        "\"no\"}, {\"Present\": true, \"Calibrated\": false, \"InterfaceType\": \"3G-SDI\"}]}}");
    const auto& gv4 = static_cast<const GV4&>(h.GetVideoBoard());
    EXPECT_TRUE(gv4[0].ThisRef().calibrated);
    EXPECT_EQ(gv4[0].ThisRef().interfaceType, GV4::Module::XIP);
    EXPECT_TRUE(gv4[1].ThisRef().calibrated);
    EXPECT_FALSE(gv4[2].ThisRef().calibrated);
    EXPECT_EQ(gv4[2].ThisRef().interfaceType, GV4::Module::SDI_3G);
    // Slots beyond the end of a short array stay empty.
    EXPECT_FALSE(gv4[3].HasValue());
}

// jsoncpp limits how deeply a document may nest and throws past the limit; the reader has to turn
// that into the default description.
TEST(HardwareDescription, DeepNestingIsRefusedWithoutThrowing)
{
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    ServerHardware h;
    ASSERT_NO_THROW(h = Read("{\"VideoBoard\": " + deep + "}"));
    // The whole document is refused, not just the video board: an unreadable board alone would
    // have left 4.20.
    EXPECT_EQ(h.Revision(), "0.00");
}

// Each case changes a few members from their defaults and states the edition expected of the
// result. When the derivation of the edition changes, this list shows which combinations are
// affected.
TEST(HardwareDescription, EditionOfEachCombination)
{
    // Leaves the module array and the board object open; the cases add the modules and close both
    // with "]}".
    std::string const gv4Top = "\"Storage\": \"YQ4\", \"ControllerBoard\": \"KJ4\", \"VideoBoard\": {\"Type\": \"GV4\", "
                               "\"Modules\": [";
    std::string const slot = "{\"Present\": true}";
    std::string seven, eight;
    for (int i = 0; i < 8; ++i) {
        // Both lists grow in the same loop, and the shorter one skips the last round. The comma
        // goes before an entry unless it is the first.
        eight += (i ? "," : "") + slot;
        if (i < 7)
            seven += (i ? "," : "") + slot;
    }
    struct Case
    {
        std::string members;
        // Compared as text, since some editions are not numbers: "NA" for a combination without
        // one and "3.30 or 4.10" where the members can't tell two apart.
        const char* edition;
    };
    // Members not named keep the reader's defaults, so the empty case is 4.20. With 2Gb of ZoltRAM
    // the last digit becomes 1: 4.20 turns into 4.21, 5.20 into 5.21, and the undecided "3.30 or
    // 4.10" into 4.11. For the GV4 board with KJ4 and YQ4, all eight modules give 6.05 and seven
    // give 6.00; leaving out the multiviewer raises eight modules to 6.20, and the WM4 board
    // raises that to 6.30.
    Case const cases[] = {
        {"", "4.20"},
        {"\"ZoltRAM\": \"2Gb\"", "4.21"},
        {"\"ControllerBoard\": \"BRZX\"", "NA"},
        {"\"PCBoard\": \"QP870\"", "2.10"},
        {"\"PCBoard\": \"QP870\", \"VideoBoard\": {\"Type\": \"DORV\"}", "2.00"},
        {"\"Keyboard\": \"PS2\"", "2.20"},
        {"\"Keyboard\": \"PS2\", \"GbeBoardRevision\": 167", "2.30"},
        {"\"GigabitInterface\": \"KJ3\", \"AudioBoardFeatures\": \"EmbeddedPools6AudiosPerPool4\"", "3.10"},
        {"\"GigabitInterface\": \"KJ3\"", "3.20"},
        {"\"ControllerBoard\": \"KJ3\", \"AudioBoardFeatures\": \"EmbeddedPools6AudiosPerPool4\"", "3.30 or 4.10"},
        {"\"ControllerBoard\": \"KJ3\", \"AudioBoardFeatures\": \"EmbeddedPools6AudiosPerPool4\", \"ZoltRAM\": \"2Gb\"",
         "4.11"},
        {"\"ControllerBoard\": \"KJ3\", \"MultiviewerBoard\": \"None\"", "3.30"},
        {"\"ControllerBoard\": \"KJ3\"", "4.15"},
        {"\"ControllerBoard\": \"KJ3\", \"ZoltRAM\": \"2Gb\"", "4.16"},
        {"\"CabledInternalLAN\": false", "4.05"},
        {"\"CabledInternalLAN\": false, \"MultiviewerBoard\": \"None\"", "4.00"},
        {"\"VideoBoard\": {\"Type\": \"GV4\", \"Revision\": 1}, \"ZoltRAM\": \"2Gb\"", "5.01"},
        {"\"VideoBoard\": {\"Type\": \"GV4\", \"Revision\": 2}, \"ZoltRAM\": \"2Gb\"", "5.11"},
        {"\"VideoBoard\": {\"Type\": \"GV4\"}, \"Storage\": \"YQ4\"", "5.20"},
        {"\"VideoBoard\": {\"Type\": \"GV4\"}, \"Storage\": \"YQ4\", \"ZoltRAM\": \"2Gb\"", "5.21"},
        {"\"VideoBoard\": {\"Type\": \"GV4\"}, \"ControllerBoard\": \"KJ4\"", "NA"},
        {gv4Top + eight + "]}", "6.05"},
        {gv4Top + seven + "]}", "6.00"},
        {gv4Top + eight + "]}, \"MultiviewerBoard\": \"None\"", "6.20"},
        {gv4Top + eight + "]}, \"MultiviewerBoard\": \"None\", \"PCBoard\": \"WM4\"", "6.30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        EXPECT_EQ(Read("{" + c.members + "}").Revision(), c.edition);
    }
}

// A file that cannot be opened gives the same 0.00 as a text that is not JSON, not the 4.20 of an
// empty object.
TEST_F(HardwareFile, MissingFileGivesTheDefaultDescription)
{
    ServerHardware const h = GetHardwareFromFile();
    EXPECT_EQ(h.Revision(), "0.00");
    EXPECT_EQ(h.GetMultiviewerBoard().type, MultiviewerBoard::NONE);
}

TEST_F(HardwareFile, ReadsTheFileUnderTheRoot)
{
    Write("{\"Chassis\": \"WZ-GO\", \"SerialNumber\": 77}");
    ServerHardware const h = GetHardwareFromFile();
    EXPECT_EQ(h.GetChassis(), SH::WZ_GO);
    EXPECT_EQ(h.SerialNumber(), 77u);
    // The chassis and serial number given here don't alter the edition, which follows from the
    // defaults of the other members.
    EXPECT_EQ(h.Revision(), "4.20");
}

TEST_F(HardwareFile, WriteReplacesTheFileWhole)
{
    // Not JSON, so the object constructed next starts from the default description, and anything
    // left of this text would spoil the file.
    Write("old");
    SystemHardware system;
    system.SetServerHardware(Sample());
    // The held description changes together with the file, without a new read.
    EXPECT_EQ(Compact(system.GetServerHardware()), Compact(Sample()));
    EXPECT_EQ(Compact(GetHardwareFromFile()), Compact(Sample()));
    EXPECT_NE(Contents().find("\n   \"AudioBoardFeatures\""), std::string::npos);
    struct stat info{};
    ASSERT_EQ(stat(File().c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits: the owner may write, everyone
    // may read. A temporary file created for its owner alone must have its mode widened before the
    // rename.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    // Nothing but the file is left in the folder.
    std::vector<std::string> names;
    // A temporary file left behind would show up as a second name.
    for (const auto& entry : std::filesystem::directory_iterator(root / "tmp"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"hardware"});
}

// The temporary is a file of its own, never one at a name that another
// writer (here the one that writers of before took) or a link holds.
TEST_F(HardwareFile, ALinkBesideTheFileIsNeverWrittenThrough)
{
    Write("{\"SerialNumber\": 5}");
    // Nothing exists at the target, so the link dangles, and writing through it would create the
    // file and be noticed.
    std::filesystem::path const elsewhere = root / "elsewhere";
    std::filesystem::path const link = root / ("tmp/hardware.tmp." + std::to_string(getpid()));
    std::filesystem::create_symlink(elsewhere, link);
    SystemHardware system;
    system.SetServerHardware(Sample());
    EXPECT_EQ(Compact(GetHardwareFromFile()), Compact(Sample()));
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    // is_symlink looks at the link itself without following it, which shows that it was neither
    // removed nor replaced.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(system.GetServerHardware().SerialNumber(), 987654u);
}

// SetServerHardware returns normally here, as a failed write is not reported, and it doesn't
// create the folder either.
TEST_F(HardwareFile, WriteIntoAMissingFolderLeavesNothing)
{
    std::filesystem::remove_all(root / "tmp");
    SystemHardware system;
    system.SetServerHardware(Sample());
    EXPECT_FALSE(std::filesystem::exists(root / "tmp"));
}

// The instance lives as long as the process, so this test has to hold even if the description was
// read before it began.
TEST_F(HardwareFile, ProcessWideDescriptionIsReadOnceAtFirstUse)
{
    Write("{\"SerialNumber\": 11}");
    std::vector<const ServerHardware*> seen(8);
    std::vector<std::thread> threads;
    // Each thread stores the address it got in its own element, so the threads share no element
    // and need no lock.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &System::Hardware(); });
    for (std::thread& t : threads)
        t.join();
    for (const ServerHardware* h : seen)
        EXPECT_EQ(h, seen[0]);
    // Compared with itself later rather than with 11, because an earlier use in the same process
    // would have fixed another value.
    unsigned const first = System::Hardware().SerialNumber();
    Write("{\"SerialNumber\": 12}");
    EXPECT_EQ(System::Hardware().SerialNumber(), first);
    // GetHardwareFromFile reads the file again on each call and so sees the new number, while the
    // process-wide description keeps the old one.
    EXPECT_EQ(GetHardwareFromFile().SerialNumber(), 12u);
}

}  // namespace HardwareFileTestsCases
}  // namespace
