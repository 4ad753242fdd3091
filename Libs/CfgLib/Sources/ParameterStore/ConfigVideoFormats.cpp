// The server configuration's video formats: picture sizes, horizontal
// filter and recorded lines, codec families and choices, bitmap codecs and
// clear video, and the special effects the operators may use.

#include "ParameterStore/Config.h"

namespace {

// Translates between the codes kept in the parameter store and picture sizes, codec families,
// bitmap codecs and permitted effects. The queries read the store on each call and keep no state
// here, so their answers follow the current video mode and codec settings. The channel setters
// turn a size into its code and refuse sizes without one. Bitmap codec and clear video queries
// share one codec-to-row mapping, whose order must match the tables. CheckSpecialFX corrects
// stored effects that IsFXAvailable rejects.
constexpr unsigned ChannelSlots = 8;
// Lies in the error range, which starts at 12544.
constexpr CONFIGRETURNCODE NoBitmapCodec = 15179;
constexpr unsigned NoRow = 0xFFFFFFFFu;

// Markers of the bitmap codec tables that depend on the target.
constexpr std::uint8_t X = 0xF1;  // 3 for target 1, else 1
// Both markers lie above the real entries, which end at 7, so GetBitmapCodecOf can tell them
// apart.
constexpr std::uint8_t Y = 0xF2;  // 7 for target 1, else 5

// Rows and columns by codec value 1, 3, 7, 2, 6, 5.
constexpr std::uint8_t PushTable[6][6] = {
    {1, 1, 0, 0, 0, 0}, {1, X, 0, 2, 0, 0}, {1, X, Y, 2, 6, 5},
    {0, 0, 0, 2, 0, 0}, {0, 0, 0, 2, 6, 0}, {1, 1, 5, 0, 0, 5},
};
// Only the diagonal is filled, so a copy between two different codecs has no bitmap codec.
constexpr std::uint8_t CopyTable[6][6] = {
    {1, 0, 0, 0, 0, 0}, {0, X, 0, 0, 0, 0}, {0, 0, Y, 0, 0, 0},
    {0, 0, 0, 2, 0, 0}, {0, 0, 0, 0, 6, 0}, {0, 0, 0, 0, 0, 5},
};
// The row is the codec asked about and the column the current bitmap codec. Codec 3 with bitmap
// codec 7 is row 1, column 2, which gives 5.
constexpr std::uint8_t ClearVideoTable[6][6] = {
    {1, 5, 5, 1, 5, 5}, {1, 1, 5, 1, 5, 5}, {1, 1, 1, 1, 1, 1},
    {1, 5, 5, 1, 5, 5}, {1, 5, 5, 1, 1, 1}, {1, 5, 5, 1, 1, 1},
};

// Relies on the numbered parameters having consecutive identifiers. It checks no bound, so callers
// must limit the index first.
CONFIGPARAM Param(CONFIGPARAM first, unsigned index)
{
    return static_cast<CONFIGPARAM>(first + index);
}

bool OneOf(unsigned value, std::initializer_list<unsigned> values)
{
    for (unsigned v : values)
        if (v == value)
            return true;
    return false;
}

// Indexed by the stored code; entry 0 only fills the place of the unused code 0.
constexpr unsigned LinesOfCode[7] = {0, 480, 496, 512, 576, 592, 608};

} // namespace

// A channel out of range gives 0, a type that none of the codec family tests below accept.
unsigned int CConfig::CodecTypeOf(unsigned int channel) const
{
    return channel < ChannelSlots ? GetIntegerParameterValue(Param(CFG_PARAM_VIDEO_CODEC_TYPE_1, channel)) : 0;
}

// Mode 2 is left out although it shares its filter widths with mode 3.
bool CConfig::IsCurrentModeProgressive() const
{
    return OneOf(GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE), {1, 3, 4, 5});
}

// Type 3 also appears in the SD test; the current mode decides which of the two applies.
bool CConfig::IsVideoCodecHdIFrame(unsigned int channel) const
{
    return OneOf(CodecTypeOf(channel), {3, 7, 10, 12, 14, 16}) && IsCurrentModeHd();
}

bool CConfig::IsVideoCodecHdIField720P(unsigned int channel) const
{
    return OneOf(CodecTypeOf(channel), {6, 9, 11, 13, 15, 17}) && IsHdMode720P();
}

bool CConfig::IsVideoCodecSdIFrame(unsigned int channel) const
{
    return OneOf(CodecTypeOf(channel), {3, 8}) && IsCurrentModeSd();
}

bool CConfig::IsVideoCodecIFrame(unsigned int channel) const
{
    return IsVideoCodecSdIFrame(channel) || IsVideoCodecHdIFrame(channel);
}

bool CConfig::IsVideoCodecSdDvcPro50(unsigned int channel) const
{
    return CodecTypeOf(channel) == 8;
}

bool CConfig::IsVideoCodecDvcProHDFrame(unsigned int channel) const
{
    return CodecTypeOf(channel) == 7;
}

// Channel 0 alone decides here, as in the two timing queries that follow.
bool CConfig::IsSpecificTimingRequestedForVideoCodecHdIFrame() const
{
    return IsGv3() && IsVideoCodecHdIFrame(0);
}

bool CConfig::IsSpecificTimingRequestedForVideoCodecHdIField720P() const
{
    return IsGv3() && IsVideoCodecHdIField720P(0);
}

bool CConfig::IsSpecificTimingRequestedForVideoCodecSdDvcPro50() const
{
    return IsGv3() && CodecTypeOf(0) == 8;
}

// Stores the code of a width that the current video mode allows. Width 1440 gives code 8 in modes
// 2 and 3 but is out of bounds in mode 1, and nothing is written then.
CONFIGRETURNCODE CConfig::SetHorizontalFilter(unsigned int width, unsigned int channel)
{
    struct Width
    {
        unsigned width, code;
    };
    static constexpr Width Hd720[] = {{640, 1}, {768, 2}, {960, 3}, {1024, 4}, {1280, 6}};
    static constexpr Width Hd1080[] = {{960, 3},  {1152, 5}, {1280, 6},  {1372, 7},
                                       {1440, 8}, {1536, 9}, {1600, 10}, {1920, 11}};
    static constexpr Width Uhd[] = {{3840, 12}};
    static constexpr Width Shv[] = {{7680, 13}};
    if (channel >= ChannelSlots)
        return CFG_RC_OUT_OF_BOUNDS;
    auto const lookup = [&](const auto& table) -> unsigned {
        for (const Width& w : table)
            if (w.width == width)
                return w.code;
        // No table uses code 0, so it can mean "not found".
        return 0;
    };
    unsigned code = 0;
    switch (GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE)) {
    case 1: code = lookup(Hd720); break;
    case 2:
    case 3: code = lookup(Hd1080); break;
    case 4: code = lookup(Uhd); break;
    case 5: code = lookup(Shv); break;
    default: break;
    }
    if (code == 0)
        return CFG_RC_OUT_OF_BOUNDS;
    return SetParamValue(Param(CFG_PARAM_HORIZONTAL_FILTER_1, channel), code);
}

// Gives 0 for a bad channel or a stored code outside 1 to 6, which also keeps the table index in
// range.
unsigned int CConfig::GetRecordedVideoLines(unsigned int channel) const
{
    if (channel >= ChannelSlots)
        return 0;
    unsigned const code = GetIntegerParameterValue(Param(CFG_PARAM_RECORDED_VIDEO_LINES_1, channel));
    return code >= 1 && code <= 6 ? LinesOfCode[code] : 0;
}

CONFIGRETURNCODE CConfig::SetRecordedVideoLines(unsigned int lines, unsigned int channel)
{
    if (channel >= ChannelSlots)
        return CFG_RC_OUT_OF_BOUNDS;
    // Starts at 1 so that a request for 0 lines is refused instead of matching the filler entry.
    // 512 lines are stored as code 3.
    for (unsigned code = 1; code <= 6; ++code)
        if (LinesOfCode[code] == lines)
            return SetParamValue(Param(CFG_PARAM_RECORDED_VIDEO_LINES_1, channel), code);
    return CFG_RC_OUT_OF_BOUNDS;
}

unsigned int CConfig::GetHorizontalFrameSize(unsigned char picture) const
{
    switch (picture) {
    case 0: return IsCurrentModeSd() ? 720 : GetHorizontalFilter();
    case 1: return IsHdMode720P() ? 1280 : 1920;
    case 2: {
        unsigned const choice = GetIntegerParameterValue(CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1);
        return choice == 0 ? 352 : choice == 1 ? 640 : 0;
    }
    default: return 0;
    }
}

// For picture 0 the order of the tests matters: SD and 720P come first, and codec type 7 gives
// 1080 before the 4K and 8K modes are looked at. An unknown picture gives 0.
unsigned int CConfig::GetVerticalFrameSize(unsigned int channel, unsigned char picture) const
{
    switch (picture) {
    case 0:
        if (IsCurrentModeSd())
            return GetRecordedVideoLines(channel);
        if (IsHdMode720P())
            return 720;
        if (CodecTypeOf(channel) == 7)
            return 1080;
        if (IsUHdTv4K())
            return IsUHdTv4KOn4Stream() ? 2176 : 2160;
        if (IsShv8K())
            return 4320;
        return 1088;
    case 1: return IsHdMode720P() ? 720 : 1088;
    case 2: {
        unsigned const choice = GetIntegerParameterValue(CFG_PARAM_THIRD_CHIP_CODEC_CHOICE_1);
        // The && binds tighter than the ?:, so 240 needs both a nonzero video standard and an SD
        // mode; otherwise the height is 288.
        if (choice == 0)
            return !IsEqual(CFG_PARAM_VIDEO_STANDARD, 0) && IsCurrentModeSd() ? 240 : 288;
        return choice == 1 ? 360 : 0;
    }
    default: return 0;
    }
}

namespace {

// The first chip wins when both chips are active, and also when neither is. The three diffusion
// codec queries share this test so that identifier, index and bitmap agree.
bool SecondChipChosen(const CConfig& c)
{
    return !c.IsEqual(CFG_PARAM_FIRST_CHIP_CODEC_ACTIVE_1, 1) && c.IsEqual(CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, 1);
}

} // namespace

int CConfig::GetDiffusionCodec(CONFIGPARAM& id, unsigned int& value) const
{
    id = SecondChipChosen(*this) ? CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1 : CFG_PARAM_VIDEO_CODEC_CHOICE_1;
    value = GetIntegerParameterValue(id);
    return 0;
}

unsigned int CConfig::GetDiffusionCodecIndex() const
{
    return SecondChipChosen(*this) ? 1 : 0;
}

// The bit of the index above: index 0 gives 1, index 1 gives 2.
unsigned int CConfig::GetDiffusionCodecBitmap() const
{
    return SecondChipChosen(*this) ? 2 : 1;
}

// The order 1, 3, 7, 2, 6, 5 is that of the table rows and columns; change them together. An
// unknown codec leaves row as it was.
CONFIGRETURNCODE CConfig::ExtractIndexFromMultiCodecTable(unsigned int codec, unsigned int& row) const
{
    switch (codec) {
    case 1: row = 0; return CFG_RC_OK;
    case 3: row = 1; return CFG_RC_OK;
    case 7: row = 2; return CFG_RC_OK;
    case 2: row = 3; return CFG_RC_OK;
    case 6: row = 4; return CFG_RC_OK;
    case 5: row = 5; return CFG_RC_OK;
    default: return NoBitmapCodec;
    }
}

// Pushing from 7 to 3 reads row 2, column 1, which holds X: 3 for target 1, otherwise 1. Pushing
// from 3 to 7 finds 0, so codec is set to 0 and the error returned. An unknown codec returns the
// error with codec unchanged.
CONFIGRETURNCODE CConfig::GetBitmapCodecOf(const std::uint8_t (&table)[6][6], unsigned char& codec, unsigned int from,
                                           unsigned int to, CFG_VALUE_TARGET_CODEC target, bool forced) const
{
    // Forcing gives 7 without checking from or to, so even unknown codecs succeed.
    if (forced) {
        codec = 7;
        return CFG_RC_OK;
    }
    unsigned fromRow = NoRow, toRow = NoRow;
    if (ExtractIndexFromMultiCodecTable(from, fromRow) != CFG_RC_OK ||
        ExtractIndexFromMultiCodecTable(to, toRow) != CFG_RC_OK)
        return NoBitmapCodec;
    std::uint8_t entry = table[fromRow][toRow];
    if (entry == X)
        entry = target == 1 ? 3 : 1;
    else if (entry == Y)
        entry = target == 1 ? 7 : 5;
    codec = entry;
    return entry == 0 ? NoBitmapCodec : CFG_RC_OK;
}

CONFIGRETURNCODE CConfig::GetPushBitmapCodec(unsigned char& codec, unsigned int from, unsigned int to,
                                             CFG_VALUE_TARGET_CODEC target, bool forced) const
{
    return GetBitmapCodecOf(PushTable, codec, from, to, target, forced);
}

CONFIGRETURNCODE CConfig::GetCopyBitmapCodec(unsigned char& codec, unsigned int from, unsigned int to,
                                             CFG_VALUE_TARGET_CODEC target, bool forced) const
{
    return GetBitmapCodecOf(CopyTable, codec, from, to, target, forced);
}

// Falls back to 1 when either codec has no row, so IsClearVideoTrainRequired then answers false.
unsigned int CConfig::GetRequiredClearVideoType(unsigned int codec) const
{
    unsigned codecRow = NoRow, bitmapRow = NoRow;
    if (ExtractIndexFromMultiCodecTable(codec, codecRow) != CFG_RC_OK ||
        ExtractIndexFromMultiCodecTable(GetBitmapCodec(), bitmapRow) != CFG_RC_OK)
        return 1;
    return ClearVideoTable[codecRow][bitmapRow];
}

bool CConfig::IsClearVideoTrainRequired(unsigned int codec) const
{
    unsigned const table = GetIntegerParameterValue(CFG_PARAM_LOADTABLE);
    return GetRequiredClearVideoType(codec) == 5 && table != 0 && table != 5;
}

bool CConfig::IsFXAvailable(unsigned int effect) const
{
    unsigned const mode = GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    bool const uhdOrShv = mode == 4 || mode == 5;
    unsigned const v = PlayerResolution();
    unsigned const players = GetIntegerParameterValue(CFG_PARAM_NB_PLAYER);
    unsigned const recorders = GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    switch (effect) {
    case 0: return true;
    case 1: return IsTrue(CFG_PARAM_PGM_PRV_MODE);
    case 2:
    case 3:
        return !uhdOrShv && v != 0 && !IsEqual(CFG_PARAM_SD_AUTOSENSE_ENABLED, 1) && !IsTrue(CFG_PARAM_BLURRING_ENABLED);
    case 4: {
        // Effect 4 needs at least two players and a permitted split. Mode 5 is then refused, mode
        // 4 has the extra condition below, and other modes pass.
        if (players <= 1 || !CheckSplitAllowedForSuccessivePlayer(0))
            return false;
        if (mode != 4)
            return mode != 5;
        // A zero player resolution is enough by itself; the other two conditions only count
        // together.
        return (IsGv4() && IsEqual(CFG_PARAM_UHD_FORMAT, 0)) || v == 0;
    }
    // A single player passes only with an odd number of recorders: 1 and 3 pass, 1 and 2 do not.
    case 5: return (players != 1 || recorders % 2 == 1) && !uhdOrShv && v != 0;
    case 6: return IsInternalOffsideLineEnabled() || IsDoramLiveModeEnabled();
    default: return false;
    }
}

int CConfig::CheckSpecialFX()
{
    for (unsigned u = 0; u < UserCount; ++u) {
        CONFIGPARAM const id = Param(CFG_PARAM_FX_USER_1, u);
        if (IsFXAvailable(GetIntegerParameterValue(id)))
            continue;
        // Effect 1 is available exactly when this parameter is true, so the replacement passes the
        // same check.
        if (IsTrue(CFG_PARAM_PGM_PRV_MODE))
            SetParamValue(id, 1u);
        else
            ResetParam(id);
    }
    return 0;
}
