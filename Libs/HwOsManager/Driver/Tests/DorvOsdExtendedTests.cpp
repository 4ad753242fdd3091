// The extended on-screen display: settings file, font files, meter
// characters and colours, attribute sets, test pattern and the "CHAR OUT"
// debug screen, against the simulated display controllers.
#include "DeviceFixture.h"

#include <DorvOsdExtended.h>

#include <Conio.h>
#include <ParameterStore/Config.h>
#include <Screen.h>
#include <Sim/DisplayModel.h>
#include <Wyx/WyxGraphics.h>

#include <QrvTest/LeftBeside.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

// This file's cases and helpers, apart from the other test files compiled with it.
namespace {
namespace DorvOsdExtendedTestsCases {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Lays each value out as four bytes, lowest byte first, whatever the host's byte order: 512
// becomes 00 02 00 00. Six values make a full 24-byte settings file; five make one that is too
// short.
Bytes Image(std::vector<std::uint32_t> values)
{
    Bytes b;
    for (std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}

// Runs the extended engine on the simulated board, with settings and font files below the
// temporary root. The fixture owns the engines in a list so that a test can end one by dropping
// it, which matters because ending instance 0 saves the settings. The settings struct and the
// configuration pointer are process-wide and would otherwise carry over into the next test.
class ExtendedTest : public DeviceTest::BoardFixture {
protected:
    void SetUp() override
    {
        BoardFixture::SetUp();
        display = std::make_unique<Sim::DisplayModel>(board);
        // An adjustment of 40 and an outline width of 1 differ from the defaults 256 and 2, so a
        // load that falls back to the defaults can be told from one that changes nothing.
        cDorvOsdExtended::S_Config_X = {3, 2, 40, 1, 1, 0};
    }
    void TearDown() override
    {
        // Engines go first: the end of instance 0 writes the settings file below QRV_ROOT, and the
        // base teardown unsets that variable and takes the board away from the device operations.
        engines.clear();
        // The store dies with the fixture, so the global pointer must not outlast it.
        GL_pConfig_O = nullptr;
        BoardFixture::TearDown();
    }
    cDorvOsdExtended& Make(int index, std::uint32_t standard, std::uint32_t hdMode, std::uint32_t variant = 1)
    {
        // With 24 outputs four board indexes share a port pair, so indexes 0 to 3 meet at data
        // port 0x308, the one these tests read. The list holds pointers, so a returned reference
        // survives the adding of further engines and ends when its own entry is removed.
        engines.push_back(std::make_unique<cDorvOsdExtended>(index, standard, hdMode, variant, 24));
        return *engines.back();
    }
    std::string Path(const char* path) { return root + path; }
    void Write(const char* path, const Bytes& bytes)
    {
        // A test may write a file before any engine or LoadConfig has made its folder.
        fs::create_directories(fs::path(Path(path)).parent_path());
        std::ofstream(Path(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read(const char* path)
    {
        // A file that is missing reads as empty, so a comparison with a real image fails instead
        // of stopping the test.
        std::ifstream in(Path(path), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // A font: header, then glyph i filled with a body pattern of its own.
    Bytes Font(unsigned glyphs, unsigned extra = 0)
    {
        // Bytes 5 and 6 of each nine-byte row lie wholly in the body plane (bits 40 to 55 of 36 to
        // 59) and carry the glyph's number. Reading bitmap[5] therefore tells which glyph a
        // character was loaded from. The header is filled with 0xEE so that header bytes taken for
        // glyph data would show.
        Bytes font(cDorvOsdExtended::FontHeaderSize, 0xEE);
        for (unsigned g = 0; g < glyphs; ++g)
            for (unsigned i = 0; i < OsdBitmapSize; ++i)
                font.push_back(static_cast<std::uint8_t>((i % 9 >= 5 && i % 9 <= 6) ? g : 0));
        // Trailing bytes make a broken glyph: Font(127, 575) is one byte short of the 128 glyphs
        // of 576 bytes.
        font.resize(font.size() + extra, 0);
        return font;
    }
    void UseStore()
    {
        // Once the pointer is set, values such as the meter style and the adjustment come from the
        // store and no longer from the static settings.
        store = std::make_unique<CConfig>();
        GL_pConfig_O = store.get();
    }

    std::unique_ptr<Sim::DisplayModel> display;
    std::unique_ptr<CConfig> store;
    std::vector<std::unique_ptr<cDorvOsdExtended>> engines;
};

// ------------------------------------------------------------ settings

TEST_F(ExtendedTest, SettingsFileRoundTripAndDefaults)
{
    // No file: the folder is made and the defaults apply.
    cDorvOsdExtended::LoadConfig();
    // LoadConfig makes the folder even though there is no file to read, so a later save has
    // somewhere to go.
    EXPECT_TRUE(fs::is_directory(Path(cDorvOsdExtended::ConfigDirectory)));
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.MeterAdjustment_U32, 256u);
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.OutlineWidth_U32, 2u);
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.MeterStyle_U32, 3u);

    cDorvOsdExtended::S_Config_X = {4, 1, 300, 0, 5, 9};
    cDorvOsdExtended::SaveConfig();
    EXPECT_EQ(Read(cDorvOsdExtended::ConfigFile), Image({4, 1, 300, 0, 5, 9}));
    // A save must leave no helper file next to the settings file.
    EXPECT_EQ(QrvTest::LeftBeside(Path(cDorvOsdExtended::ConfigFile)), std::vector<std::string>{});
    // Emptied first, so the values checked below can only have come from the file.
    cDorvOsdExtended::S_Config_X = {};
    cDorvOsdExtended::LoadConfig();
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.MeterAdjustment_U32, 300u);
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.OutlineWidth_U32, 5u);
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.Spare_U32, 9u);
}

TEST_F(ExtendedTest, SettingsFileShortOrOutOfRange)
{
    // The length is judged first: 20 bytes are dropped whole, including the 7 that would be a
    // valid adjustment. In a full file each field stands alone. In the third row thickness 3,
    // scale 2 and width 7 fall back to 2, 1 and 2, while style 1 and adjustment 7 are kept. The
    // last row shows that width 6 is still in range.
    const struct {
        Bytes file;
        OSD_CONFIG expected;
    } rows[] = {
        {Image({0, 0, 7, 0, 0}), {3, 2, 256, 1, 2, 0}},       // 20 bytes: defaults only
        {{}, {3, 2, 256, 1, 2, 0}},
        {Image({1, 3, 7, 2, 7, 0}), {1, 2, 7, 1, 2, 0}},      // thickness, scale, width out of range
        {Image({1, 0xFFFFFFFF, 7, 0, 6, 0}), {1, 2, 7, 0, 6, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.size());
        cDorvOsdExtended::S_Config_X = {3, 2, 40, 1, 1, 0};
        Write(cDorvOsdExtended::ConfigFile, row.file);
        cDorvOsdExtended::LoadConfig();
        const OSD_CONFIG& c = cDorvOsdExtended::S_Config_X;
        EXPECT_EQ(c.MeterStyle_U32, row.expected.MeterStyle_U32);
        EXPECT_EQ(c.MeterThickness_U32, row.expected.MeterThickness_U32);
        EXPECT_EQ(c.MeterAdjustment_U32, row.expected.MeterAdjustment_U32);
        EXPECT_EQ(c.MeterScale_U32, row.expected.MeterScale_U32);
        EXPECT_EQ(c.OutlineWidth_U32, row.expected.OutlineWidth_U32);
    }
}

TEST_F(ExtendedTest, KillDuringSaveLeavesACompleteFile)
{
    cDorvOsdExtended::S_Config_X = {1, 1, 111, 1, 1, 1};
    cDorvOsdExtended::LoadConfig(); // makes the folder
    // The load above found no file and put the defaults in place, so the values of the first image
    // are set again before the save.
    cDorvOsdExtended::S_Config_X = {1, 1, 111, 1, 1, 1};
    cDorvOsdExtended::SaveConfig();
    const Bytes before = Read(cDorvOsdExtended::ConfigFile);
    const Bytes after = Image({2, 2, 222, 0, 2, 2});
    // Waits of 3, 5, 7, 9 and 11 ms let the kill fall at different points of a save.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < 100000; ++i) {
                // Alternating two images that differ in nearly each field makes a mixture of old
                // and new content visible.
                cDorvOsdExtended::S_Config_X = (i % 2) ? OSD_CONFIG{1, 1, 111, 1, 1, 1} : OSD_CONFIG{2, 2, 222, 0, 2, 2};
                cDorvOsdExtended::SaveConfig();
            }
            // _exit skips the exit handlers and destructors inherited from the parent, which would
            // clean up the temporary folder that the parent is still using.
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + attempt * 2));
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up a save.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting reaps the child and makes sure that it writes no more before the file is read.
        waitpid(child, &status, 0);
        const Bytes now = Read(cDorvOsdExtended::ConfigFile);
        // Either image is right, since the kill may come before or after a replacement. On failure
        // the size tells a cut file (below 24 bytes) from a mixed one.
        EXPECT_TRUE(now == before || now == after) << now.size();
    }
}

TEST_F(ExtendedTest, InstanceZeroOwnsTheSettingsAndTheScreen)
{
    Write(cDorvOsdExtended::ConfigFile, Image({3, 2, 512, 0, 4, 0}));
    // Constructing instance 0 loads the file, which is where the 512 comes from.
    Make(0, 0, 1);
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.MeterAdjustment_U32, 512u);
    Make(1, 0, 1);
    cDorvOsdExtended::S_Config_X.OutlineWidth_U32 = 6;
    // The width is already 6 in memory, yet the file must still say 4 after instance 1 has ended.
    engines.pop_back(); // instance 1 saves nothing
    EXPECT_EQ(Read(cDorvOsdExtended::ConfigFile), Image({3, 2, 512, 0, 4, 0}));
    engines.clear();
    EXPECT_EQ(Read(cDorvOsdExtended::ConfigFile), Image({3, 2, 512, 0, 6, 0}));
}

TEST_F(ExtendedTest, AdjustmentText)
{
    char text[32];
    // The texts agree with 20 times the natural logarithm of adjustment / 256: 512 gives 20 *
    // 0.693 = 13.9 and 128 gives -13.9. They are padded to five characters, so a shorter text
    // covers a longer one drawn before it.
    const std::pair<std::uint32_t, const char*> rows[] = {{256, "0.0  "}, {512, "13.9 "}, {128, "-13.9"}};
    for (auto [adjust, expected] : rows) {
        cDorvOsdExtended::S_Config_X.MeterAdjustment_U32 = adjust;
        EXPECT_EQ(cDorvOsdExtended::GetVuMeterAdjustment(text), 0);
        EXPECT_STREQ(text, expected);
    }
    UseStore();
    ASSERT_EQ(store->SetParamValue(CFG_PARAM_AUDIO_METERS_ADJ, 200u), 0);
    // The static setting is given another value than the store, so a result of 200 can only come
    // from the store.
    cDorvOsdExtended::S_Config_X.MeterAdjustment_U32 = 256;
    EXPECT_EQ(cDorvOsdExtended::GetVuMeterAdjustment(), 200u);
    EXPECT_EQ(cDorvOsdExtended::ResetVuMeterAdjustment(), 0);
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.MeterAdjustment_U32, 256u);
}

// ----------------------------------------------------------------- font

TEST_F(ExtendedTest, FontLoadResults)
{
    // HD mode 1 makes this engine read the 1080 font.
    cDorvOsdExtended& osd = Make(0, 0, 1, 0);
    std::uint8_t def[OsdBitmapSize];
    cDorvOsdExtended::BuildDefaultBitmap(def);
    // Results by file: 1 when it is missing, 3 when it is shorter than the 128-byte header, 2 when
    // the header is there but fewer than 128 whole glyphs follow, 0 when the glyphs are complete.
    const struct {
        bool present;
        Bytes file;
        int result;
    } rows[] = {
        {false, {}, 1},
        {true, Bytes(100, 1), 3},
        {true, {}, 3},
        {true, Font(127), 2},
        {true, Font(127, 575), 2},
        {true, Font(128), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.size());
        // Without the removal the first row would depend on what an earlier run of the loop had
        // left.
        fs::remove(Path(cDorvOsdExtended::Font1080));
        if (row.present)
            Write(cDorvOsdExtended::Font1080, row.file);
        EXPECT_EQ(osd.OsdLoadBitmap(), row.result);
        const auto c = display->Get(0x308);
        // A font that is cut short is not used in part: the sampled characters hold the default
        // bitmap even where the file had their glyph.
        if (row.result != 0) {
            for (unsigned ch : {0u, 0x5Eu, 127u})
                EXPECT_TRUE(std::equal(def, def + OsdBitmapSize, c.bitmaps[ch].begin())) << ch;
        }
        // Meters and attributes are defined in every case.
        EXPECT_NE(c.bitmaps[6], c.bitmaps[0]);
        EXPECT_TRUE(osd.AttributesStored());
    }
    // Glyph 3 lands in 0x5E; glyph 21 is never loaded; 0x41 is glyph 0x41.
    const auto c = display->Get(0x308);
    // The last row loaded a complete font, so byte 5 names the source glyph. Character 0x15 is
    // number 21 but carries the mark of glyph 1, so glyph numbers and character codes do not
    // always agree.
    EXPECT_EQ(c.bitmaps[0x5E][5], 3);
    EXPECT_EQ(c.bitmaps[0x15][5], 1);
    EXPECT_EQ(c.bitmaps[0x41][5], 0x41);
    for (const auto& bitmap : c.bitmaps)
        EXPECT_NE(bitmap[5], 21);
    // The cg1612 font serves the other modes.
    cDorvOsdExtended& sd = Make(2, 0, 0, 0);
    // Only the 1080 font was written, so an engine in HD mode 0 finds its own font missing and
    // returns 1.
    EXPECT_EQ(sd.OsdLoadBitmap(), 1);
}

TEST_F(ExtendedTest, FontOutlineFollowsTheWidthAndBackgroundParameter)
{
    cDorvOsdExtended& osd = Make(0, 0, 1, 0);
    Bytes font = Font(128);
    // Glyph 0x41: one body pixel at row 10, column 12 (bit 48: byte 6, bit 0).
    std::fill(font.begin() + 128 + 0x41 * 576, font.begin() + 128 + 0x42 * 576, 0);
    // The body plane starts at bit 36 of a row, so column 12 is bit 48, which is byte 6, bit 0.
    // The other bytes of the glyph are zero, which leaves one pixel as the only source of the
    // outline.
    font[128 + 0x41 * 576 + 10 * 9 + 6] = 0x01;
    Write(cDorvOsdExtended::Font1080, font);
    cDorvOsdExtended::S_Config_X.OutlineWidth_U32 = 3;
    UseStore();
    ASSERT_EQ(store->SetParamValue(CFG_PARAM_OSD_BACKGROUND, 1u), 0);
    ASSERT_EQ(osd.OsdLoadBitmap(), 0);
    const auto bitmap = display->Get(0x308).bitmaps[0x41];
    // The border plane starts at bit 0 of the row, so no offset is added to the column.
    auto border = [&](unsigned r, unsigned col) { return (bitmap[r * 9 + col / 8] >> (col % 8)) & 1; };
    // Width 3 around (10,12) gives a filled square from row 7 to 13 and column 9 to 15. Two
    // opposite corners must be lit, and the points four away, at row 6 and at column 16, must be
    // dark.
    EXPECT_EQ(border(7, 9), 1);
    EXPECT_EQ(border(13, 15), 1);
    EXPECT_EQ(border(6, 12), 0);
    EXPECT_EQ(border(10, 16), 0);
    // The fourth byte of an entry is its mode. Construction leaves entry 1 at mode 0, so the 1
    // comes from the background parameter set before the load.
    EXPECT_EQ(osd.AttributeEntry(7, 1)[3], 1);
}

// --------------------------------------------------------------- meters

TEST_F(ExtendedTest, MeterColoursByStyle)
{
    // Attributes 10, 11 and 12 are the green, yellow and red of the meters, in this order.
    std::uint8_t yuv[3][3];
    const std::uint8_t rgb[3][3] = {{0, 191, 0}, {191, 191, 0}, {191, 0, 0}};
    for (int i = 0; i < 3; ++i)
        Rgb2Yuv(rgb[i][0], rgb[i][1], rgb[i][2], &yuv[i][0], &yuv[i][1], &yuv[i][2]);
    UseStore();
    cDorvOsdExtended& osd = Make(0, 0, 1, 0);
    // Entry 3 holds the colour in each style. Only style 4 puts it into entry 2 as well and gives
    // entry 3 mode 1; in the other styles entry 2 has luma 16. Styles 1 and 3 differ from 0 and 2
    // just in the mode of entry 2.
    const struct {
        std::uint32_t style;
        std::uint8_t entry2Mode;
        bool colourIn2;
        std::uint8_t entry3Mode;
    } rows[] = {{0, 2, false, 2}, {1, 1, false, 2}, {2, 2, false, 2}, {3, 1, false, 2}, {4, 2, true, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.style);
        ASSERT_EQ(store->SetParamValue(CFG_PARAM_AUDIO_METERS_STYLE, row.style), 0);
        osd.DefVuMeters();
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t* e2 = osd.AttributeEntry(10 + i, 2);
            const std::uint8_t* e3 = osd.AttributeEntry(10 + i, 3);
            EXPECT_EQ(e2[3], row.entry2Mode);
            EXPECT_EQ(e2[0], row.colourIn2 ? yuv[i][0] : 16);
            EXPECT_TRUE(std::equal(e3, e3 + 3, yuv[i]));
            EXPECT_EQ(e3[3], row.entry3Mode);
            EXPECT_EQ(osd.AttributeEntry(10 + i, 0)[3], 0);
        }
        EXPECT_TRUE(osd.AttributesStored());
    }
}

// Pixels of a drawn meter character: (plane bit of column 0, row, column).
bool Pixel(const std::array<std::uint8_t, 576>& b, unsigned plane, unsigned row, unsigned column)
{
    // A row is 72 bits wide, so plane and column add up to one bit number. SD border column 10 in
    // row 35 is bit 34, found in byte 35 * 9 + 4 = 319, bit 2.
    const unsigned bit = plane + column;
    return (b[row * 9 + bit / 8] >> (bit % 8)) & 1;
}

TEST_F(ExtendedTest, MeterCharactersPerStyleThicknessAndFormat)
{
    UseStore();
    // First bits of the four planes in a row: HD border 24 bits, SD border 12, HD body 24, SD body
    // 12.
    constexpr unsigned HdB = 0, SdB = 24, HdF = 36, SdF = 60;
    // Rows come in pairs on both sides of an edge. In SD, thickness 0 starts the border at column
    // 0 and thickness 2 at column 2, with the body ending at column 7. HD mode 1 still draws the
    // SD planes, while HD mode 0 leaves the HD planes empty. Character 16 at body pixel (20,17) is
    // dark in style 0 and lit in style 3.
    const struct {
        std::uint32_t hdMode, style, thickness;
        unsigned character;
        unsigned plane, row, column;
        bool on;
    } rows[] = {
        // Character 6: one lit segment each side (segment 0 at the bottom).
        {0, 0, 0, 6, SdB, 24, 0, true},   {0, 0, 0, 6, SdB, 35, 10, true}, {0, 0, 0, 6, SdB, 30, 5, true},
        {0, 0, 0, 6, SdB, 30, 3, false},  {0, 0, 0, 6, SdF, 30, 3, true},  {0, 0, 0, 6, SdF, 24, 3, false},
        {0, 0, 0, 6, SdB, 12, 0, false},  {0, 0, 0, 6, HdB, 42, 0, false}, // no HD drawing in SD mode
        {0, 2, 0, 6, SdF, 24, 3, true},   {0, 2, 0, 1, SdB, 5, 7, true},   // solid block when unlit
        {0, 0, 2, 6, SdB, 24, 1, false},  {0, 0, 2, 6, SdB, 24, 2, true},  {0, 0, 2, 6, SdF, 30, 7, true},
        {0, 0, 2, 6, SdF, 30, 8, false},
        {1, 0, 0, 6, HdB, 42, 0, true},   {1, 0, 0, 6, HdB, 50, 1, true},  {1, 0, 0, 6, HdB, 50, 2, false},
        {1, 0, 0, 6, HdF, 50, 19, true},  {1, 0, 0, 6, HdF, 41, 5, false}, {1, 0, 0, 6, SdB, 24, 0, true},
        {1, 0, 1, 16, HdB, 0, 2, true},   {1, 0, 1, 16, HdB, 0, 1, false}, {1, 0, 1, 16, HdF, 20, 17, false},
        {1, 3, 1, 16, HdF, 20, 17, true},
        {2, 0, 2, 11, HdB, 18, 2, true},  {2, 0, 2, 11, HdF, 20, 11, true}, {2, 0, 2, 11, HdF, 20, 12, false},
        {2, 0, 2, 11, HdF, 0, 4, false},  // only two segments lit on the left
        {2, 4, 0, 17, HdB, 37, 0, false}, {2, 4, 0, 20, HdB, 37, 0, true},   {2, 4, 0, 20, HdB, 18, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "hd " << row.hdMode << " style " << row.style << " thick "
                                        << row.thickness << " char " << row.character << " plane " << row.plane
                                        << " (" << row.row << "," << row.column << ")");
        ASSERT_EQ(store->SetParamValue(CFG_PARAM_AUDIO_METERS_STYLE, row.style), 0);
        store->SetParamValue(CFG_PARAM_AUDIO_METERS_THICKNESS, row.thickness);
        // Set before the engines are cleared: from the second row on, the end of the old engine 0
        // saves this value and the new engine 0 loads it again.
        cDorvOsdExtended::S_Config_X.MeterThickness_U32 = row.thickness;
        engines.clear();
        // A new model starts without the bitmaps of the row before, so a lit pixel belongs to this
        // row.
        display = std::make_unique<Sim::DisplayModel>(board);
        cDorvOsdExtended& osd = Make(0, 0, row.hdMode, 0);
        osd.DefVuMeters();
        EXPECT_LE(cDorvOsdExtended::S_Config_X.MeterThickness_U32, 2u);
        EXPECT_EQ(Pixel(display->Get(0x308).bitmaps[row.character], row.plane, row.row, row.column), row.on);
    }
}

// ------------------------------------------------------------ attributes

TEST_F(ExtendedTest, AttributeSets)
{
    cDorvOsdExtended& osd = Make(0, 0, 1, 0);
    osd.IoEAttrib(1);
    // Entry 3 of attributes 0 to 8 as luma, two chroma values and mode.
    const std::uint8_t e3[9][4] = {{16, 128, 128, 2}, {64, 240, 64, 2},  {64, 48, 16, 2},
                                   {96, 64, 240, 2},  {96, 200, 240, 2}, {160, 16, 156, 2},
                                   {16, 128, 128, 1}, {235, 128, 128, 2}, {152, 41, 201, 2}};
    for (int a = 0; a < 9; ++a)
        EXPECT_TRUE(std::equal(e3[a], e3[a] + 4, osd.AttributeEntry(a, 3))) << a;
    EXPECT_EQ(osd.AttributeEntry(3, 2)[3], 2);
    const std::uint8_t a14[4][4] = {{64, 48, 16, 0}, {64, 48, 16, 2}, {16, 128, 128, 1}, {235, 128, 128, 2}};
    for (int e = 0; e < 4; ++e)
        EXPECT_TRUE(std::equal(a14[e], a14[e] + 4, osd.AttributeEntry(14, e))) << e;
    EXPECT_TRUE(osd.AttributesStored());
    osd.IoEAttrib(0);
    // Switching the set off is seen in the modes: each of the four entries of attribute 5 goes to
    // 0.
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ(osd.AttributeEntry(5, e)[3], 0);

    osd.MireAttrib();
    const std::uint8_t yellow[4] = {162, 44, 141, 2};
    EXPECT_TRUE(std::equal(yellow, yellow + 4, osd.AttributeEntry(1, 1)));
    EXPECT_EQ(osd.AttributeEntry(0, 1)[0], 235);
    EXPECT_EQ(osd.AttributeEntry(7, 3)[0], 235);
}

// ---------------------------------------------------------- test pattern

TEST_F(ExtendedTest, TestPatternOnTheLayers)
{
    // Makes the model apply bank 0 writes to both layers, which variant 1 relies on when it writes
    // characters.
    display->SetBothLayers(0x308, true);
    cDorvOsdExtended& osd = Make(0, 0, 1, 1);
    osd.Mire();
    const auto c = display->Get(0x308);
    // Grids: SD layer 15 rows, HD layer 17 rows with the 1080 box.
    EXPECT_EQ(c.layers[2].registers[4], 14);
    EXPECT_EQ(c.layers[2].registers[0], 16);
    EXPECT_EQ(c.layers[1].registers[4], 16);
    EXPECT_EQ(c.layers[1].registers[7], 38);
    // After a cursor setting the variant writes bank 0: both layers. The HD
    // title follows the SD bars past the last mapped row and shows nowhere;
    // the bars stop there, so nothing wraps onto the SD title.
    const std::string title = "*** QRV ***   Sd: Out . ";
    // The title has 24 characters and so fills the first row of cells exactly.
    for (unsigned layer : {1u, 2u}) {
        std::string shown;
        for (unsigned i = 0; i < 24; ++i)
            shown.push_back(static_cast<char>(c.layers[layer].cells[i].character));
        EXPECT_EQ(shown, title) << layer;
    }
    // Bars: cell 24 + 3a carries attribute a's space... as attribute 8 (the
    // space rule) with the bar attribute restored after it.
    EXPECT_EQ(c.layers[1].cells[24 + 24].character, ' ');
    EXPECT_EQ(c.layers[1].attribute, 7);
    EXPECT_EQ(osd.Cursor(), 288u);
}

// ---------------------------------------------------------- debug screen

std::string ScreenText(unsigned column, unsigned row, unsigned count)
{
    // Trailing blanks are kept, so the expected texts include the padding that wipes a longer
    // word.
    std::string text;
    for (unsigned c = column; c < column + count; ++c)
        text.push_back(static_cast<char>(CScreen::getInstance().cell(int(row), int(c)).character));
    return text;
}

TEST_F(ExtendedTest, CharOutScreenAndKeys)
{
    cDorvOsdExtended& first = Make(0, 0, 1, 2);
    Make(1, 0, 1, 2);
    // Set after the engines are made, because constructing instance 0 loads the settings and would
    // put the default width 2 back.
    cDorvOsdExtended::S_Config_X.OutlineWidth_U32 = 0;
    first.v_debugScreen(true);
    EXPECT_EQ(ScreenText(1, 3, 29), "(s)cale                     :");
    EXPECT_EQ(ScreenText(1, 6, 29), "Reinit DLUT(Y) & DLUTC      :");
    EXPECT_EQ(ScreenText(32, 3, 11), "logarithmic");
    EXPECT_EQ(ScreenText(32, 4, 1), "0");
    EXPECT_EQ(ScreenText(32, 5, 8), "Enabled ");

    // Both engines drive port 0x308, so this one counter sees the loads of both.
    const auto loadsBefore = display->Get(0x308).bitmapLoads[0x41];
    // Seven presses from 0 stop at 6. The seventh changes nothing but still reloads the font,
    // hence 7 presses * 2 engines = 14 loads.
    for (int i = 0; i < 7; ++i)
        first.v_key('B');
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.OutlineWidth_U32, 6u);
    EXPECT_EQ(display->Get(0x308).bitmapLoads[0x41], loadsBefore + 14); // both engines, every press
    // Eight presses from 6 stop at 0; an unsigned width must not step below it.
    for (int i = 0; i < 8; ++i)
        first.v_key('b');
    EXPECT_EQ(cDorvOsdExtended::S_Config_X.OutlineWidth_U32, 0u);

    first.v_key('d');
    EXPECT_EQ(display->Get(0x308).layers[2].registers[30], 4); // SD layer off
    first.v_key('s');
    // Both letter cases count as a reinitialisation, which gives the 2 read in row 6 below.
    first.v_key('Y');
    first.v_key('y');
    first.v_key('x'); // does nothing
    // The keys act at once, but the screen text is read after a redraw.
    first.v_debugScreen(false);
    EXPECT_EQ(ScreenText(32, 3, 11), "linear     ");
    EXPECT_EQ(ScreenText(32, 5, 8), "Disabled");
    EXPECT_EQ(ScreenText(32, 6, 1), "2");
    first.v_key('E');
    EXPECT_EQ(display->Get(0x308).layers[2].registers[30], 7);
    first.v_debugScreen(false);
    EXPECT_EQ(ScreenText(32, 5, 8), "Enabled ");
}

} // namespace

}  // namespace DorvOsdExtendedTestsCases
}  // namespace
