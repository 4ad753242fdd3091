// The extended on-screen display: font, meters, attribute sets, test
// pattern, settings file and the "CHAR OUT" debug screen.
#include "DorvOsdExtended.h"

#include <Conio.h>
#include <FileRelease.h>
#include <ParameterStore/Config.h>
#include <QRV/Generic/StringHelpers.h>
#include <Wyx/WyxFile.h>
#include <Wyx/WyxGraphics.h>
#include <Wyx/WyxString.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Order follows OSD_CONFIG: style 3, thickness 2, adjustment 40, scale 1, outline 1, spare 0.
// DefaultConfig replaces only adjustment, scale and outline, so the style and thickness given here
// stay in force when no settings file can be read.
OSD_CONFIG cDorvOsdExtended::S_Config_X = {3, 2, 40, 1, 1, 0};
cDorvOsdExtended* cDorvOsdExtended::S_pTabExtended_O[cDorvOsd::MaxInstances] = {};

namespace {
// Marks a font glyph that is not uploaded. It cannot clash with a real location, since character
// codes here stay below 128.
constexpr std::uint8_t Skip = 0xFF;

// Maps each glyph's index in the font file to its character code. DefVuMeters takes codes 1 to 20
// for the meters, so glyphs 1 to 7 and 15 move to codes outside that range.
constexpr std::array<std::uint8_t, cDorvOsdExtended::FontGlyphs> MakeLocations()
{
    std::array<std::uint8_t, cDorvOsdExtended::FontGlyphs> t{};
    for (unsigned i = 0; i < t.size(); ++i)
        t[i] = static_cast<std::uint8_t>(i);
    t[1] = 0x15;
    t[2] = 0x16;
    t[3] = 0x5E;
    t[4] = 0x60;
    t[5] = 0x17;
    t[6] = 0x1C;
    t[7] = 0x1D;
    t[15] = 0x1E;
    // These are exactly the codes handed out above (0x15 is 21, 0x60 is 96). Without the skip, the
    // file's own glyph at index 21 would later overwrite the moved glyph 1.
    for (unsigned skipped : {21u, 22u, 23u, 28u, 29u, 30u, 94u, 96u})
        t[skipped] = Skip;
    return t;
}

// Parameters of the legacy store read by the display.
constexpr CONFIGPARAM ParamAdjust = CFG_PARAM_AUDIO_METERS_ADJ;
constexpr CONFIGPARAM ParamBackground = CFG_PARAM_OSD_BACKGROUND;
constexpr CONFIGPARAM ParamThickness = CFG_PARAM_AUDIO_METERS_THICKNESS;
constexpr CONFIGPARAM ParamStyle = CFG_PARAM_AUDIO_METERS_STYLE;

// Copies a parameter when the store exists and has it.
void ReadParam(CONFIGPARAM id, std::uint32_t& into)
{
    // On a missing store or a failed read the target keeps its value, so callers set their
    // fallback beforehand.
    CConfig* config = GL_pConfig_O;
    unsigned int value = 0;
    if (config != nullptr && config->GetParamValue(id, value) == 0)
        into = value;
}

// Bitmap planes: bit numbers of column 0 in a 72-bit row.
constexpr unsigned PlaneHdBorder = 0, PlaneSdBorder = 24, PlaneHdBody = 36, PlaneSdBody = 60;

// Sets one pixel, lowest bit first. Column 5 of the HD body plane is bit 36 + 5 = 41, so bit 1 of
// byte 5 in that row. Bits are only ever added, so the caller must start from a cleared bitmap.
void SetPlane(std::uint8_t* bitmap, unsigned plane, unsigned row, unsigned column)
{
    const unsigned bit = plane + column;
    bitmap[row * OsdBitmapRowBytes + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
}

enum Drawing : unsigned { DrawSd, Draw1080, Draw720 };

struct Range {
    unsigned first, last;
};
// Inclusive pixel rows, indexed by drawing and then by segment. Segment 0 is the lowest on screen,
// so a level grows upwards: in SD it covers rows 24 to 35, and segment 2 covers rows 0 to 11.
constexpr Range SegmentRows[3][3] = {
    {{24, 35}, {12, 23}, {0, 11}},
    {{42, 63}, {21, 41}, {0, 20}},
    {{37, 55}, {18, 36}, {0, 17}},
};
// Inclusive column ranges of a character that holds two meters side by side. Both meters share
// middleSide as their common wall.
struct MeterColumns {
    Range span, leftSide, middleSide, rightSide, leftFill, rightFill;
};
// Indexed by drawing and then by thickness, where a higher thickness gives a narrower pair. For
// 1080 the span shrinks from columns 0 to 21 at thickness 0 to columns 4 to 17 at thickness 2.
constexpr MeterColumns MeterColumnTable[3][3] = {
    {{{0, 10}, {0, 0}, {5, 5}, {10, 10}, {1, 4}, {6, 9}},
     {{1, 9}, {1, 1}, {5, 5}, {9, 9}, {2, 4}, {6, 8}},
     {{2, 8}, {2, 2}, {5, 5}, {8, 8}, {3, 4}, {6, 7}}},
    {{{0, 21}, {0, 1}, {10, 11}, {20, 21}, {2, 9}, {12, 19}},
     {{2, 19}, {2, 3}, {10, 11}, {18, 19}, {4, 9}, {12, 17}},
     {{4, 17}, {4, 5}, {10, 11}, {16, 17}, {6, 9}, {12, 15}}},
    {{{0, 15}, {0, 1}, {7, 8}, {14, 15}, {2, 6}, {9, 13}},
     {{1, 14}, {1, 2}, {7, 8}, {13, 14}, {3, 6}, {9, 12}},
     {{2, 13}, {2, 3}, {7, 8}, {12, 13}, {4, 6}, {9, 11}}},
};

// Y, U, V in video range, where luma runs from 16 to 235 and 128 means no colour.
constexpr std::uint8_t Black[3] = {16, 128, 128};
constexpr std::uint8_t White[3] = {235, 128, 128};

// Shifting byte by byte keeps the file layout independent of the host's byte order: 256 is stored
// as 0, 1, 0, 0.
void PutLe32(std::uint8_t* out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t GetLe32(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}
} // namespace

const std::array<std::uint8_t, cDorvOsdExtended::FontGlyphs> cDorvOsdExtended::S_pBitmapsLocation_U8 = MakeLocations();

// ------------------------------------------------------- construction

cDorvOsdExtended::cDorvOsdExtended(int boardIndex, std::uint32_t standard, std::uint32_t hdMode,
                                   std::uint32_t variant, std::uint32_t outputCount)
    : CDebug(), cDorvOsd(boardIndex, standard, hdMode, variant, outputCount)
{
    // The range test must come first, as it guards the index. An object enters this table only if
    // the base's table already holds it under the same number.
    if (Instance() < MaxInstances && S_pTabInstances_O[Instance()] == this)
        S_pTabExtended_O[Instance()] = this;
    // The settings are static and shared by every engine, so only instance 0 loads them and adds
    // the debug screen.
    if (Instance() == 0 && S_pTabExtended_O[0] == this) {
        LoadConfig();
        NewAddDebugScreen(1, 8, static_cast<std::uint8_t>(boardIndex), "CHAR OUT");
    }
}

cDorvOsdExtended::~cDorvOsdExtended()
{
    // Must run before the loop below, which clears the slot that this condition reads. Changes
    // made with the debug keys reach the disk here.
    if (Instance() == 0 && S_pTabExtended_O[0] == this)
        SaveConfig();
    // Clears the pointer so that v_key no longer calls into a destroyed engine.
    for (auto& slot : S_pTabExtended_O)
        if (slot == this)
            slot = nullptr;
}

// ----------------------------------------------------------- settings

void cDorvOsdExtended::CheckConfig(OSD_CONFIG& config)
{
    // Thickness is cut to its maximum because it indexes MeterColumnTable. An outline width above
    // 6 becomes 2, not 6. The style is left as it is, since the code only compares it and never
    // indexes with it.
    config.MeterThickness_U32 = CheckedThickness(config.MeterThickness_U32);
    if (config.OutlineWidth_U32 > MaxOutlineWidth)
        config.OutlineWidth_U32 = 2;
    if (config.MeterScale_U32 > 1)
        config.MeterScale_U32 = 1;
}

std::uint32_t cDorvOsdExtended::CheckedThickness(std::uint32_t thickness)
{
    return thickness > MaxThickness ? MaxThickness : thickness;
}

// Leaves style, thickness and spare at their current values.
void cDorvOsdExtended::DefaultConfig()
{
    S_Config_X.MeterAdjustment_U32 = 256;
    S_Config_X.MeterScale_U32 = 1;
    S_Config_X.OutlineWidth_U32 = 2;
}

void cDorvOsdExtended::LoadConfig()
{
    const std::string path = QRV::Generic::RootedPath(ConfigFile);
    // The "e" flag closes the descriptor on exec, so child processes do not inherit it.
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        // Each missing level of the folder, as a fresh file root lacks them.
        const std::string folder = QRV::Generic::RootedPath(ConfigDirectory);
        // The search starts at 1 to pass over the leading slash. For "/mnt/APPS/data/osd" it
        // creates "/mnt", "/mnt/APPS" and "/mnt/APPS/data"; the call after the loop adds the last
        // level. Results are ignored, since existing levels are normal.
        for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
            Wyx_CreateDirectory(folder.substr(0, slash).c_str(), 0777);
        Wyx_CreateDirectory(folder.c_str(), 0777);
        DefaultConfig();
        return;
    }
    std::uint8_t image[sizeof(OSD_CONFIG)];
    // A short file is rejected as a whole, so no mix of loaded and old fields can arise. Bytes
    // beyond the 24 are not read.
    const bool complete = std::fread(image, 1, sizeof image, file) == sizeof image;
    std::fclose(file);
    if (!complete) {
        DefaultConfig();
        return;
    }
    // Filled and checked as a local copy first, so the shared settings never hold an unchecked
    // thickness from the file.
    OSD_CONFIG loaded;
    loaded.MeterStyle_U32 = GetLe32(image);
    loaded.MeterThickness_U32 = GetLe32(image + 4);
    loaded.MeterAdjustment_U32 = GetLe32(image + 8);
    loaded.MeterScale_U32 = GetLe32(image + 12);
    loaded.OutlineWidth_U32 = GetLe32(image + 16);
    loaded.Spare_U32 = GetLe32(image + 20);
    CheckConfig(loaded);
    S_Config_X = loaded;
}

void cDorvOsdExtended::SaveConfig()
{
    // The offsets must mirror those in LoadConfig; a new or moved field has to change in both.
    std::uint8_t image[sizeof(OSD_CONFIG)];
    PutLe32(image, S_Config_X.MeterStyle_U32);
    PutLe32(image + 4, S_Config_X.MeterThickness_U32);
    PutLe32(image + 8, S_Config_X.MeterAdjustment_U32);
    PutLe32(image + 12, S_Config_X.MeterScale_U32);
    PutLe32(image + 16, S_Config_X.OutlineWidth_U32);
    PutLe32(image + 20, S_Config_X.Spare_U32);
    // A file that cannot be written is skipped, as the settings live on.
    // Through a temporary file in the same folder, flushed and renamed, so a
    // crash leaves the old file or the new one.
    QrvPlatform::FileRelease::Save(QRV::Generic::RootedPath(ConfigFile), image, sizeof image);
}

// The parameter store wins over the settings file. When it has no value, the last known adjustment
// is returned.
std::uint32_t cDorvOsdExtended::GetVuMeterAdjustment()
{
    ReadParam(ParamAdjust, S_Config_X.MeterAdjustment_U32);
    return S_Config_X.MeterAdjustment_U32;
}

int cDorvOsdExtended::GetVuMeterAdjustment(char* text)
{
    const double adjustment = GetVuMeterAdjustment();
    Wyx_Sprintf(text, "%-5.1f", 20.0 * std::log(adjustment / 256.0));
    return 0;
}

// Changes only the shared copy: the next GetVuMeterAdjustment takes the store's value again if
// there is one.
int cDorvOsdExtended::ResetVuMeterAdjustment()
{
    S_Config_X.MeterAdjustment_U32 = 256;
    return 0;
}

// --------------------------------------------------------------- font

void cDorvOsdExtended::BuildDefaultBitmap(std::uint8_t* bitmap)
{
    // The bands below set only some bytes, so the rest must be cleared first.
    std::memset(bitmap, 0, OsdBitmapSize);
    struct Band {
        unsigned byte;
        std::uint8_t value;
        Range a, b;
    };
    // Two stacked blocks, drawn in all four planes. Byte 1 with 0x0F sets bits 8 to 11, the HD
    // border's columns 8 to 11; byte 5 with 0x60 sets bits 45 and 46, the HD body's columns 9 and
    // 10. The body is thus framed by one pixel of border on each side, and bytes 3 and 8 do the
    // same for SD.
    constexpr Band bands[] = {
        {1, 0x0F, {11, 24}, {31, 44}},
        {3, 0xF0, {7, 16}, {19, 28}},
        {5, 0x60, {12, 23}, {32, 43}},
        {8, 0x06, {8, 15}, {20, 27}},
    };
    for (const Band& band : bands)
        for (const Range& r : {band.a, band.b})
            for (unsigned row = r.first; row <= r.last; ++row)
                bitmap[row * OsdBitmapRowBytes + band.byte] = band.value;
}

// Fills all 128 codes, including those of the meters, so DefVuMeters has to run afterwards, as it
// does in OsdLoadBitmap.
void cDorvOsdExtended::DefaultBitmap()
{
    std::uint8_t bitmap[OsdBitmapSize];
    BuildDefaultBitmap(bitmap);
    for (unsigned c = 0; c < FontGlyphs; ++c)
        SetBitmap(static_cast<std::uint8_t>(c), bitmap);
}

// Loads the font, then the meters and the background attribute. Every failure still leaves a
// complete character set, made of the default glyph, and the result only tells the caller which
// case occurred.
int cDorvOsdExtended::OsdLoadBitmap()
{
    // Stays 0 when the parameter is absent, so the background is off unless the store says exactly
    // 1.
    std::uint32_t background = 0;
    ReadParam(ParamBackground, background);
    const bool backgroundOn = background == 1;

    int result = Loaded;
    const std::string path = QRV::Generic::RootedPath(HdMd() == 1 ? Font1080 : FontOther);
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        DefaultBitmap();
        result = FileMissing;
    } else {
        // The header is read, not skipped by a seek: a seek past the end of
        // a short file would succeed.
        std::uint8_t header[FontHeaderSize];
        if (std::fread(header, 1, sizeof header, file) != sizeof header) {
            DefaultBitmap();
            result = NoHeader;
        } else {
            // Checked again here because S_Config_X is public and can change without passing
            // through CheckConfig.
            const std::uint32_t width = S_Config_X.OutlineWidth_U32 > MaxOutlineWidth ? 2 : S_Config_X.OutlineWidth_U32;
            std::uint8_t glyph[OsdBitmapSize];
            for (unsigned i = 0; i < FontGlyphs; ++i) {
                // On a short file the default glyph replaces all codes, including those already
                // loaded, so the screen never shows half a font.
                if (std::fread(glyph, 1, sizeof glyph, file) != sizeof glyph) {
                    DefaultBitmap();
                    result = FileTooShort;
                    break;
                }
                // A skipped glyph has still been read, which keeps the file position in step with
                // the index.
                if (S_pBitmapsLocation_U8[i] != Skip) {
                    SetBorder(glyph, width);
                    SetBitmap(S_pBitmapsLocation_U8[i], glyph);
                }
            }
        }
        std::fclose(file);
    }
    // Must follow the font: glyphs 8 to 14 and 16 to 20 were just loaded to codes that the meters
    // take over here.
    DefVuMeters();
    // DefVuMeters made its own StoreAttrib call before this attribute changed, hence the second
    // one.
    DefAttrib(7, 1, backgroundOn ? 1 : 0, Black[0], Black[1], Black[2]);
    StoreAttrib();
    return result;
}

// -------------------------------------------------------------- meters

void cDorvOsdExtended::RefreshStyle()
{
    ReadParam(ParamStyle, S_Config_X.MeterStyle_U32);
    ReadParam(ParamThickness, S_Config_X.MeterThickness_U32);
    // The store's value has not passed CheckConfig, so it is limited here.
    S_Config_X.MeterThickness_U32 = CheckedThickness(S_Config_X.MeterThickness_U32);
}

// Adds one meter character to a bitmap. Left and right count the lit segments from the bottom: in
// SD, left 2 and right 1 light both meters in rows 24 to 35 and only the left one in rows 12 to
// 23. The bitmap is not cleared here.
void cDorvOsdExtended::DrawMeter(unsigned drawing, std::uint32_t left, std::uint32_t right, std::uint32_t segments,
                                 std::uint8_t* bitmap)
{
    const bool hd = drawing != DrawSd;
    const unsigned border = hd ? PlaneHdBorder : PlaneSdBorder;
    const unsigned body = hd ? PlaneHdBody : PlaneSdBody;
    const MeterColumns& col = MeterColumnTable[drawing][CheckedThickness(S_Config_X.MeterThickness_U32)];
    const bool solid = S_Config_X.MeterStyle_U32 == 2 || S_Config_X.MeterStyle_U32 == 3;
    // The row table has three segments per drawing, so a larger count would read past it.
    const unsigned drawn = segments > 3 ? 3 : segments;

    auto span = [&](unsigned plane, unsigned row, Range columns) {
        for (unsigned c = columns.first; c <= columns.last; ++c)
            SetPlane(bitmap, plane, row, c);
    };
    for (unsigned k = 0; k < drawn; ++k) {
        const Range rows = SegmentRows[drawing][k];
        // Solid styles lay the border plane under the whole segment even when neither meter is
        // lit, so the unlit part of the scale stays visible in that plane.
        if (solid)
            for (unsigned r = rows.first; r <= rows.last; ++r)
                span(border, r, col.span);
        for (int meter = 0; meter < 2; ++meter) {
            const std::uint32_t lit = meter == 0 ? left : right;
            if (k >= lit)
                continue;
            // Each box reaches across the shared middle wall, so a meter lit alone still has a
            // closed outline.
            const Range outer = meter == 0 ? Range{col.span.first, col.middleSide.last}
                                           : Range{col.middleSide.first, col.span.last};
            const Range side = meter == 0 ? col.leftSide : col.rightSide;
            const Range fill = meter == 0 ? col.leftFill : col.rightFill;
            span(border, rows.first, outer);
            span(border, rows.last, outer);
            for (unsigned r = rows.first + 1; r < rows.last; ++r) {
                span(border, r, side);
                span(border, r, col.middleSide);
            }
            // Solid fills touch the segment's edges and join into one bar. Other styles leave a
            // border row at each end: SD rows 24 to 35 are filled from 25 to 34.
            const unsigned fillFirst = solid ? rows.first : rows.first + 1;
            const unsigned fillLast = solid ? rows.last : rows.last - 1;
            for (unsigned r = fillFirst; r <= fillLast; ++r)
                span(body, r, fill);
        }
    }
}

void cDorvOsdExtended::DefSDVuMeterChar(std::uint32_t left, std::uint32_t right, std::uint32_t segments,
                                        std::uint8_t* bitmap)
{
    RefreshStyle();
    DrawMeter(DrawSd, left, right, segments, bitmap);
}

void cDorvOsdExtended::DefHDVuMeterChar(std::uint32_t left, std::uint32_t right, std::uint32_t segments,
                                        std::uint8_t* bitmap)
{
    RefreshStyle();
    // In any other HD mode the bitmap is left untouched.
    if (HdMd() == 1 || HdMd() == 2)
        DrawMeter(HdMd() == 1 ? Draw1080 : Draw720, left, right, segments, bitmap);
}

void cDorvOsdExtended::DefVuMeterChar(std::uint8_t character, std::uint32_t left, std::uint32_t right,
                                      std::uint32_t segments)
{
    // One character carries both the HD and the SD picture. They use separate planes of the same
    // zeroed bitmap, so the second drawing does not disturb the first.
    std::uint8_t bitmap[OsdBitmapSize] = {};
    if (HdMd() == 1 || HdMd() == 2)
        DefHDVuMeterChar(left, right, segments, bitmap);
    DefSDVuMeterChar(left, right, segments, bitmap);
    SetBitmap(character, bitmap);
}

void cDorvOsdExtended::DefVuMeters()
{
    ReadParam(ParamStyle, S_Config_X.MeterStyle_U32);
    // Codes 1 to 16 cover every pair of levels 0 to 3. Left 2 and right 3 give code 1 + 8 + 3 =
    // 12; code that writes meters must use the same formula.
    for (std::uint32_t l = 0; l < 4; ++l)
        for (std::uint32_t r = 0; r < 4; ++r)
            DefVuMeterChar(static_cast<std::uint8_t>(1 + 4 * l + r), l, r, 3);
    // Codes 17 to 20 hold a single segment, again with left as the higher digit: left lit and
    // right dark is code 19.
    const std::uint32_t single[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (unsigned i = 0; i < 4; ++i)
        DefVuMeterChar(static_cast<std::uint8_t>(17 + i), single[i][0], single[i][1], 1);

    const std::uint8_t rgb[3][3] = {{0, 191, 0}, {191, 191, 0}, {191, 0, 0}};
    // Read after the characters are drawn, because each of them refreshes the style from the store
    // and the colours should match the latest one.
    const std::uint32_t style = S_Config_X.MeterStyle_U32;
    for (unsigned i = 0; i < 3; ++i) {
        std::uint8_t y, u, v;
        Rgb2Yuv(rgb[i][0], rgb[i][1], rgb[i][2], &y, &u, &v);
        const auto attribute = static_cast<std::uint8_t>(10 + i);
        // Styles 0 and 1 are outlined, 2 and 3 solid; within each pair the odd one gives entry 2
        // mode 1 instead of 2. Style 4 is outlined with the meter colour in both entries 2 and 3.
        // A style above 4 leaves attributes 10 to 12 as they were.
        if (style <= 3) {
            const std::uint8_t d = (style == 1 || style == 3) ? 1 : 2;
            DefAttrib(attribute, 0, 0, Black[0], Black[1], Black[2]);
            DefAttrib(attribute, 1, 0, Black[0], Black[1], Black[2]);
            DefAttrib(attribute, 2, d, Black[0], Black[1], Black[2]);
            DefAttrib(attribute, 3, 2, y, u, v);
        } else if (style == 4) {
            DefAttrib(attribute, 0, 0, Black[0], Black[1], Black[2]);
            DefAttrib(attribute, 1, 0, Black[0], Black[1], Black[2]);
            DefAttrib(attribute, 2, 2, y, u, v);
            DefAttrib(attribute, 3, 1, y, u, v);
        }
    }
    StoreAttrib();
}

// ------------------------------------------------------ attribute sets

void cDorvOsdExtended::IoEAttrib(int outputs)
{
    struct Colour {
        std::uint8_t y, cb, cr, mode;
    };
    const Colour body[8] = {{16, 128, 128, 2}, {64, 240, 64, 2},  {64, 48, 16, 2},   {96, 64, 240, 2},
                            {96, 200, 240, 2}, {160, 16, 156, 2}, {16, 128, 128, 1}, {235, 128, 128, 2}};
    for (std::uint8_t a = 0; a < 8; ++a) {
        if (outputs != 0) {
            DefAttrib(a, 0, 0, Black[0], Black[1], Black[2]);
            DefAttrib(a, 1, 0, Black[0], Black[1], Black[2]);
            DefAttrib(a, 2, 2, Black[0], Black[1], Black[2]);
            DefAttrib(a, 3, body[a].mode, body[a].y, body[a].cb, body[a].cr);
        } else {
            // With no outputs, all four entries of each text attribute become black in mode 0.
            for (std::uint8_t e = 0; e < 4; ++e)
                DefAttrib(a, e, 0, Black[0], Black[1], Black[2]);
        }
    }
    if (outputs != 0) // the set of the output boards names an eighth colour
        DefAttrib(8, 3, 2, 152, 41, 201);
    const std::uint8_t colours[3][3] = {{66, 100, 212}, {64, 48, 16}, {168, 38, 178}};
    for (unsigned i = 0; i < 3; ++i) {
        const auto a = static_cast<std::uint8_t>(13 + i);
        DefAttrib(a, 0, 0, colours[i][0], colours[i][1], colours[i][2]);
        DefAttrib(a, 1, 2, colours[i][0], colours[i][1], colours[i][2]);
        DefAttrib(a, 2, 1, Black[0], Black[1], Black[2]);
        DefAttrib(a, 3, 2, White[0], White[1], White[2]);
    }
    StoreAttrib();
}

// Overwrites entry 1 of attributes 0 to 7, which IoEAttrib also defines, so IoEAttrib must run
// again to get its values back.
void cDorvOsdExtended::MireAttrib()
{
    DefAttrib(0, 0, 2, Black[0], Black[1], Black[2]);
    DefAttrib(0, 1, 2, White[0], White[1], White[2]);
    const std::uint8_t bars[7][3] = {{162, 44, 141}, {132, 156, 44}, {113, 73, 58}, {84, 183, 198},
                                     {66, 100, 212}, {35, 212, 115}, {16, 128, 128}};
    for (unsigned i = 0; i < 7; ++i)
        DefAttrib(static_cast<std::uint8_t>(1 + i), 1, 2, bars[i][0], bars[i][1], bars[i][2]);
    // Attribute 7 does double duty: entry 1 is the black bar, while entries 2 and 3 serve the
    // title, which Mire writes with this attribute.
    DefAttrib(7, 2, 2, Black[0], Black[1], Black[2]);
    DefAttrib(7, 3, 2, White[0], White[1], White[2]);
    StoreAttrib();
}

// -------------------------------------------------------- test pattern

void cDorvOsdExtended::Bars(unsigned rows)
{
    // Rows that would pass the last mapped position are not drawn: they
    // would show nowhere and the cursor would wrap onto the title.
    const unsigned fit = (MappedPositions - Cursor()) / Columns;
    if (rows > fit)
        rows = fit;
    // Eight attributes of three blanks make one row of 24 positions, the same length as the title
    // in Mire.
    for (unsigned r = 0; r < rows; ++r)
        for (std::uint8_t a = 0; a < 8; ++a) {
            SetAttrib(a);
            WriteCar(' ', 3);
        }
}

void cDorvOsdExtended::Mire()
{
    const bool v1 = Variant() == 1;
    if (v1)
        TargetOsd(1, 0); // bank 0x40
    // Evaluated at each call, because TargetOsd changes the bank between the grids.
    auto here = [&] { return static_cast<std::uint8_t>(Bank() + ChannelBase()); };
    DefGrid(here(), Standard() == 0 ? 14 : 18, 24, 15, 24);
    DefBox(here(), 18, 13);
    if (v1)
        TargetOsd(0, 1); // bank 0x20
    if (HdMd() == 1) {
        DefGrid(here(), 14, 0, 17, 24);
        DefBox(here(), 32, 40);
    } else {
        DefGrid(here(), 18, 122, 17, 24);
        DefBox(here(), 56, 16);
    }
    if (v1)
        TargetOsd(1, 1); // bank 0
    // On variant 1 the target was set back to both displays just before, so the bar colours are
    // not defined for the HD one alone.
    MireAttrib();
    SetCur(0);

    if (v1)
        TargetOsd(1, 0);
    SetAttrib(7);
    WriteStr("*** QRV ***   Sd: Out . ");
    SetCur(24);
    Bars(14);

    if (v1)
        TargetOsd(0, 1);
    SetAttrib(7);
    WriteStr("*** QRV ***   Hd: Out . ");
    SetCur(24);
    Bars(16);
    // Leaves both displays targeted, so later writes are not confined to the HD one.
    if (v1)
        TargetOsd(1, 1);
}

// --------------------------------------------------------- debug screen

void cDorvOsdExtended::v_debugScreen(bool full)
{
    textattr(15);
    // Labels are drawn only on a full redraw; the values below are rewritten each time on the
    // matching rows 3 to 6.
    if (full) {
        clrscr();
        const char* labels[4] = {"(s)cale                     :", "HD font (b)order            :",
                                 "(E)nable/(D)isable Char Out :", "Reinit DLUT(Y) & DLUTC      :"};
        for (int i = 0; i < 4; ++i) {
            gotoxy(1, 3 + i);
            cprintf("%s", labels[i]);
        }
    }
    gotoxy(32, 3);
    // The shorter word is padded to the length of the longer one, so no letters of the old value
    // remain.
    cprintf("%s", S_Config_X.MeterScale_U32 != 0 ? "logarithmic" : "linear     ");
    gotoxy(32, 4);
    cprintf("%d", static_cast<int>(S_Config_X.OutlineWidth_U32));
    gotoxy(32, 5);
    cprintf("%s", S_VDebugCharOutStatus != 0 ? "Enabled " : "Disabled");
    gotoxy(32, 6);
    cprintf("%d", static_cast<int>(S_VDebugSignalVideoProcess));
}

void cDorvOsdExtended::v_key(unsigned short key)
{
    // The settings are shared, so a key acts on every registered engine and not only on the one
    // that received it.
    auto each = [](auto action) {
        for (cDorvOsdExtended* osd : S_pTabExtended_O)
            if (osd != nullptr)
                action(*osd);
    };
    switch (key) {
    case 'B':
        if (S_Config_X.OutlineWidth_U32 < MaxOutlineWidth)
            ++S_Config_X.OutlineWidth_U32;
        // The outline is worked into the glyphs while loading, so a new width shows only after the
        // font is loaded again.
        each([](cDorvOsdExtended& osd) { osd.OsdLoadBitmap(); });
        break;
    case 'b':
        if (S_Config_X.OutlineWidth_U32 > 0)
            --S_Config_X.OutlineWidth_U32;
        each([](cDorvOsdExtended& osd) { osd.OsdLoadBitmap(); });
        break;
    case 'D':
    case 'd':
        each([](cDorvOsdExtended& osd) { osd.EnableOSDs(0, 0); });
        S_VDebugCharOutStatus = 0;
        break;
    case 'E':
    case 'e':
        each([](cDorvOsdExtended& osd) { osd.EnableOSDs(1, 1); });
        S_VDebugCharOutStatus = 1;
        break;
    case 'Y':
    case 'y':
        each([](cDorvOsdExtended& osd) { osd.SignalVideoProcess(40, 40); });
        // Counts key presses, not engines, as it stands outside the loop over them.
        ++S_VDebugSignalVideoProcess;
        break;
    case 's':
        // Only flips the shared flag, which GetVuMeterScale hands out; nothing is redrawn here.
        S_Config_X.MeterScale_U32 = S_Config_X.MeterScale_U32 != 0 ? 0 : 1;
        break;
    default:
        break;
    }
}
