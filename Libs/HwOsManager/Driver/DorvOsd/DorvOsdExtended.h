#pragma once
// The output boards' on-screen display as the operators see it: the font
// with its computed outline, the audio meter characters and colours, the
// attribute sets, the colour-bar test pattern, the settings file shared by
// every engine, and the "CHAR OUT" debug screen.
#include "DorvOsd.h"

#include <Debug.h>

#include <array>
#include <cstdint>

// The OSD settings; the settings file is their 24-byte little-endian image.
struct OSD_CONFIG {
    std::uint32_t MeterStyle_U32;
    std::uint32_t MeterThickness_U32;
    std::uint32_t MeterAdjustment_U32; // 256 is unity
    std::uint32_t MeterScale_U32;      // 1 logarithmic, 0 linear
    std::uint32_t OutlineWidth_U32;    // 0 ... 6 pixels
    std::uint32_t Spare_U32;
};
static_assert(sizeof(OSD_CONFIG) == 24);

class cDorvOsdExtended : private CDebug, public cDorvOsd {
public:
    static constexpr const char* ConfigDirectory = "/mnt/APPS/data/osd";
    static constexpr const char* ConfigFile = "/mnt/APPS/data/osd/osd.cfg";
    static constexpr const char* Font1080 = "/mnt/APPS/const/codec/video/cg2412.bin";
    static constexpr const char* FontOther = "/mnt/APPS/const/codec/video/cg1612.bin";
    static constexpr unsigned FontHeaderSize = 128;
    static constexpr unsigned FontGlyphs = 128;
    static constexpr std::uint32_t MaxOutlineWidth = 6;
    static constexpr std::uint32_t MaxThickness = 2;

    enum LoadResult : int { Loaded = 0, FileMissing = 1, FileTooShort = 2, NoHeader = 3 };

    cDorvOsdExtended(int boardIndex, std::uint32_t standard, std::uint32_t hdMode, std::uint32_t variant,
                     std::uint32_t outputCount);
    ~cDorvOsdExtended() override;

    static void LoadConfig();
    static void SaveConfig();
    static void DefaultConfig();
    void DefaultBitmap();
    int OsdLoadBitmap();
    void DefVuMeterChar(std::uint8_t character, std::uint32_t left, std::uint32_t right, std::uint32_t segments);
    void DefSDVuMeterChar(std::uint32_t left, std::uint32_t right, std::uint32_t segments, std::uint8_t* bitmap);
    void DefHDVuMeterChar(std::uint32_t left, std::uint32_t right, std::uint32_t segments, std::uint8_t* bitmap);
    void DefVuMeters();
    void IoEAttrib(int outputs);
    void MireAttrib();
    void Mire();
    static std::uint32_t GetVuMeterAdjustment();
    static int GetVuMeterAdjustment(char* text);
    static int ResetVuMeterAdjustment();
    static std::uint32_t GetVuMeterScale() { return S_Config_X.MeterScale_U32; }

    void v_debugScreen(bool full) override;
    void v_key(unsigned short key) override;

    // The 576-byte default glyph.
    static void BuildDefaultBitmap(std::uint8_t* bitmap);
    // Brings loaded settings into range before they index a table.
    static void CheckConfig(OSD_CONFIG& config);
    static std::uint32_t CheckedThickness(std::uint32_t thickness);

    static OSD_CONFIG S_Config_X;
    static const std::array<std::uint8_t, FontGlyphs> S_pBitmapsLocation_U8;
    // The engines of this kind by instance number, for the debug keys.
    static cDorvOsdExtended* S_pTabExtended_O[MaxInstances];

private:
    void RefreshStyle();
    void DrawMeter(unsigned drawing, std::uint32_t left, std::uint32_t right, std::uint32_t segments,
                   std::uint8_t* bitmap);
    void Bars(unsigned rows);
};
