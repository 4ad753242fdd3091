// Bit-rate tables and the data-rate model of the codec channels.

#include "ParameterStore/BitrateCapabilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ParameterStore/ConfigControl.h"

namespace Qrv::Tavrolix::Configuration::Capabilities {

namespace {

// Answers two questions about a video codec channel: which bit-rate range a codec choice offers,
// and which rate the configured hardware can sustain. For the first, a video standard and mode
// select a table column and the choice selects a row; BitrateDataProvider returns that range or
// one that depends on the configuration, and Bitrate then lowers it by camera count. For the
// second, GetInfo reads the configuration into members, ComputeHardwareDebitsForCurrentConfig
// turns them into limits and frame sizes, and GetHardwareDebitsForCurrentConfig copies the outcome
// into a report. These steps share the members of Bitrate and overwrite them on each run, so
// GetInfo has to come first.
constexpr std::uint32_t OutOfRange = 12843;
// Passed to the dual-recorder queries in the place of a codec number.
constexpr std::uint32_t NoneCodec = 0xFFFFFFFFu;

// One table cell. A maximum of 0 marks a combination that is not offered, so a real range needs a
// maximum above 0.
struct Range
{
    std::uint16_t minimum, maximum, defaultValue;
};

// Fills the cells that offer nothing; Entry turns it into a default-constructed BitrateData.
constexpr Range Z{0, 0, 0};

// Converts a cell to the public result. The code travels with the range, so a limit that comes
// from a special configuration can carry its own number instead of the general one.
BitrateData Entry(const Range& r, std::uint32_t code = OutOfRange)
{
    // Only the maximum is tested, and an empty cell loses its code as well, because the whole
    // result is default-constructed.
    if (r.maximum == 0)
        return BitrateData{};
    return BitrateData{r.minimum, r.maximum, r.defaultValue, code};
}

// Columns of the basic tables.
enum Column { Sd, P720_50, P720_59, I1080_50, I1080_59, P1080_50, P1080_59, Uhd50, Uhd59, Shv50, Shv59, Columns };

// Row count of both tables and the bound that Lookup checks; adding a codec choice means raising
// this and adding a row to each table.
constexpr unsigned Choices = 29;

// Basic tables, by codec choice; choice 7 of the HD columns depends on the
// configuration and is answered apart.
constexpr Range basic[Choices][Columns] = {
    /* 0 */ {Z, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z},
    /* 1 */ {{20, 100, 30}, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z},
    /* 2 */ {{30, 50, 30}, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z},
    /* 3 */ {{50, 50, 50}, Z, Z, Z, Z, Z, Z, Z, Z, Z, Z},
    /* 4 */ {Z, {20, 260, 100}, {20, 260, 100}, {20, 260, 100}, {20, 260, 100}, Z, Z, Z, Z, Z, Z},
    /* 5 */ {Z, {20, 260, 100}, {20, 260, 100}, {20, 260, 100}, {20, 260, 100}, Z, Z, Z, Z, Z, Z},
    /* 6 */ {Z, {20, 260, 100}, {20, 260, 100}, {20, 260, 100}, {20, 260, 100}, Z, Z, Z, Z, Z, Z},
    /* 7 */ {Z, Z, Z, Z, Z, Z, Z, {100, 242, 242}, {100, 260, 260}, Z, Z},
    /* 8 */ {Z, {116, 185, 175}, {146, 220, 220}, {122, 184, 184}, {146, 220, 220}, {243, 367, 367}, {292, 440, 440}, Z, Z, Z, Z},
    /* 9 */ {Z, {116, 185, 175}, {146, 220, 220}, {122, 184, 184}, {146, 220, 220}, {243, 367, 367}, {292, 440, 440}, Z, Z, Z, Z},
    /* 10 */ {Z, {85, 85, 85}, {102, 102, 102}, {85, 85, 85}, {102, 102, 102}, {170, 170, 170}, {204, 204, 204}, Z, Z, Z, Z},
    /* 11 */ {Z, {120, 120, 120}, {145, 145, 145}, {120, 120, 120}, {145, 145, 145}, {245, 245, 245}, {293, 293, 293}, Z, Z, Z, Z},
    /* 12 */ {Z, {185, 185, 185}, {220, 220, 220}, {185, 185, 185}, {220, 220, 220}, {367, 367, 367}, {440, 440, 440}, Z, Z, Z, Z},
    /* 13 */ {Z, {185, 185, 185}, {220, 220, 220}, {185, 185, 185}, {220, 220, 220}, {367, 367, 367}, {440, 440, 440}, Z, Z, Z, Z},
    /* 14 */ {Z, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}, Z, Z, Z, Z, Z, Z},
    /* 15 */ {Z, {54, 54, 54}, {54, 54, 54}, {54, 54, 54}, {54, 54, 54}, {108, 108, 108}, {108, 108, 108}, Z, Z, Z, Z},
    /* 16 */ {Z, {111, 111, 111}, {111, 111, 111}, {111, 111, 111}, {111, 111, 111}, {222, 222, 222}, {222, 222, 222}, Z, Z, Z, Z},
    /* 17 */ {Z, {111, 111, 111}, {111, 111, 111}, {111, 111, 111}, {111, 111, 111}, {222, 222, 222}, {222, 222, 222}, Z, Z, Z, Z},
    /* 18 */ {Z, Z, Z, Z, Z, Z, Z, {500, 500, 500}, {600, 600, 600}, {500, 500, 500}, {600, 600, 600}},
    /* 19 */ {Z, Z, Z, Z, Z, Z, Z, {800, 800, 800}, {800, 800, 800}, Z, Z},
    /* 20 */ {Z, Z, Z, Z, Z, Z, Z, {800, 800, 800}, {960, 960, 960}, {800, 800, 800}, {960, 960, 960}},
    /* 21 */ {Z, {222, 222, 222}, {222, 222, 222}, {222, 222, 222}, {222, 222, 222}, {444, 444, 444}, {444, 444, 444}, Z, Z, Z, Z},
    /* 22 */ {Z, {222, 222, 222}, {222, 222, 222}, {222, 222, 222}, {222, 222, 222}, {444, 444, 444}, {444, 444, 444}, Z, Z, Z, Z},
    /* 23 */ {Z, Z, Z, Z, Z, Z, Z, {965, 965, 965}, {1155, 1155, 1155}, Z, Z},
    /* 24 */ {Z, Z, Z, Z, Z, Z, Z, {1455, 1455, 1455}, {1745, 1745, 1745}, Z, Z},
    /* 25 */ {Z, Z, Z, Z, Z, Z, Z, {1455, 1455, 1455}, {1745, 1745, 1745}, Z, Z},
    /* 26 */ {Z, Z, Z, Z, Z, Z, Z, {684, 684, 684}, {821, 821, 821}, Z, Z},
    /* 27 */ {Z, Z, Z, Z, Z, Z, Z, {983, 983, 983}, {1178, 1178, 1178}, Z, Z},
    /* 28 */ {Z, Z, Z, Z, Z, Z, Z, {1475, 1475, 1475}, {1768, 1768, 1768}, Z, Z},
};

// Extended tables of the newer codec (no SD column).
constexpr Range extended[Choices][Columns] = {
    /* 0-6 */ {}, {}, {}, {}, {}, {}, {},
    /* 7 */ {Z, {1, 115, 115}, {1, 145, 145}, {1, 121, 121}, {1, 145, 145}, {1, 242, 242}, {1, 291, 291}, Z, Z, Z, Z},
    /* 8 */ {Z, {116, 185, 175}, {146, 220, 220}, {122, 185, 184}, {146, 220, 220}, {243, 367, 367}, {292, 440, 440}, Z, Z, Z, Z},
    /* 9 */ {Z, {116, 185, 175}, {146, 220, 220}, {122, 185, 184}, {146, 220, 220}, {243, 367, 367}, {292, 440, 440}, Z, Z, Z, Z},
    /* 10 */ {Z, {1, 85, 85}, {1, 102, 102}, {1, 85, 85}, {1, 102, 102}, {1, 170, 170}, {1, 204, 204}, Z, Z, Z, Z},
    /* 11 */ {Z, {86, 120, 120}, {103, 145, 145}, {86, 120, 120}, {103, 145, 145}, {171, 245, 245}, {205, 293, 293}, Z, Z, Z, Z},
    /* 12 */ {Z, {121, 185, 185}, {146, 220, 220}, {121, 185, 185}, {146, 220, 220}, {246, 367, 367}, {294, 440, 440}, Z, Z, Z, Z},
    /* 13-15 */ {}, {}, {},
    /* 16 */ {Z, {1, 111, 111}, {1, 111, 111}, {1, 111, 111}, {1, 111, 111}, {1, 222, 222}, {1, 222, 222}, Z, Z, Z, Z},
    /* 17 */ {Z, {1, 111, 111}, {1, 111, 111}, {1, 111, 111}, {1, 111, 111}, {1, 222, 222}, {1, 222, 222}, Z, Z, Z, Z},
    /* 18 */ {Z, Z, Z, Z, Z, Z, Z, {250, 500, 500}, {250, 600, 600}, {250, 500, 500}, {250, 600, 600}},
    /* 19 */ {Z, Z, Z, Z, Z, Z, Z, {250, 900, 800}, {250, 900, 800}, Z, Z},
    /* 20 */ {Z, Z, Z, Z, Z, Z, Z, {501, 800, 800}, {601, 960, 960}, {501, 800, 800}, {601, 960, 960}},
    /* 21 */ {Z, {112, 222, 222}, {112, 222, 222}, {112, 222, 222}, {112, 222, 222}, {223, 444, 444}, {223, 444, 444}, Z, Z, Z, Z},
    /* 22 */ {Z, {112, 222, 222}, {112, 222, 222}, {112, 222, 222}, {112, 222, 222}, {223, 444, 444}, {223, 444, 444}, Z, Z, Z, Z},
    /* 23 */ {Z, Z, Z, Z, Z, Z, Z, {100, 965, 965}, {100, 1155, 1155}, Z, Z},
    /* 24 */ {Z, Z, Z, Z, Z, Z, Z, {100, 1455, 1455}, {100, 1745, 1745}, Z, Z},
    /* 25 */ {Z, Z, Z, Z, Z, Z, Z, {100, 1455, 1455}, {100, 1745, 1745}, Z, Z},
    /* 26 */ {Z, Z, Z, Z, Z, Z, Z, {100, 684, 684}, {100, 821, 821}, Z, Z},
    /* 27 */ {Z, Z, Z, Z, Z, Z, Z, {100, 983, 983}, {100, 1178, 1178}, Z, Z},
    /* 28 */ {Z, Z, Z, Z, Z, Z, Z, {100, 1475, 1475}, {100, 1768, 1768}, Z, Z},
};

// Only the row is checked here. The column must be a real one, below Columns, which holds because
// the callers pass fixed enumerators.
BitrateData Lookup(const Range (&table)[Choices][Columns], Column column, std::uint32_t choice)
{
    // A choice of 29 or more gives the same empty result as a cell that is not offered.
    return choice < Choices ? Entry(table[choice][column]) : BitrateData{};
}

// The column of a video mode and standard; Columns when there is none.
Column ColumnOf(std::uint32_t standard, std::uint32_t mode)
{
    // Any non-zero standard selects the 59 columns; only 0 selects the 50 ones.
    bool const ntsc = standard != 0;
    switch (mode) {
    // SD has a single column, so the standard makes no difference here.
    case 0: return Sd;
    case 1: return ntsc ? P720_59 : P720_50;
    case 2: return ntsc ? I1080_59 : I1080_50;
    case 3: return ntsc ? P1080_59 : P1080_50;
    case 4: return ntsc ? Uhd59 : Uhd50;
    case 5: return ntsc ? Shv59 : Shv50;
    // Columns doubles as the "no column" answer. It is one past the last valid index, so it must
    // be caught before any table access; the two dispatching switches do that in their default
    // branch.
    default: return Columns;
    }
}

// A double in [0, 2^32 - 1], toward zero; negative and NaN give 0.
std::uint32_t Trunc(double x)
{
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // down this path together with zero and negative values.
    if (!(x > 0))
        return 0;
    // Converting a double that does not fit the integer type is undefined in C++, so large values
    // and infinity saturate here before the cast.
    if (x >= 4294967295.0)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(x);
}

} // namespace

// ---- Tables -----------------------------------------------------------------

std::uint32_t BitrateDataProvider::Load() const
{
    // Recorder and player streams count alike towards the load that the 1080p limits compare with
    // 8.
    std::uint32_t recorderLoad = 0, playerLoad = 0;
    control_->GetNbVideoStreamInUse(nullptr, nullptr, nullptr, &recorderLoad, &playerLoad);
    return recorderLoad + playerLoad;
}

BitrateData BitrateDataProvider::GetBitRateData(std::uint32_t standard, std::uint32_t mode, std::uint32_t choice) const
{
    // The extended tables need both conditions; with just one of them the basic tables apply. For
    // standard 0, mode 2 and choice 8 the basic maximum is 184 and the extended one 185, both with
    // a default of 184.
    if (control_->IsBitrateConfigurationExtended() && control_->IsGv4())
        return GetBitRateDataOnFeaturesGv4(standard, mode, choice);
    return GetBitRateDataBasic(standard, mode, choice);
}

BitrateData BitrateDataProvider::GetBitRateDataBasic(std::uint32_t standard, std::uint32_t mode,
                                                      std::uint32_t choice) const
{
    // Goes through one method per column rather than straight to the table, because the 720 and
    // 1080 columns answer choice 7 from the configuration.
    switch (ColumnOf(standard, mode)) {
    case Sd: return GetBitRateDataSD(choice);
    case P720_50: return GetBitRateData720PAL(choice);
    case P720_59: return GetBitRateData720NTSC(choice);
    case I1080_50: return GetBitRateData1080IPAL(choice);
    case I1080_59: return GetBitRateData1080INTSC(choice);
    case P1080_50: return GetBitRateData1080PPAL(choice);
    case P1080_59: return GetBitRateData1080PNTSC(choice);
    case Uhd50: return GetBitRateData4KPAL(choice);
    case Uhd59: return GetBitRateData4KNTSC(choice);
    case Shv50: return GetBitRateDataSHV8KPAL(choice);
    case Shv59: return GetBitRateDataSHV8KNTSC(choice);
    default: return BitrateData{};
    }
}

BitrateData BitrateDataProvider::GetBitRateDataOnFeaturesGv4(std::uint32_t standard, std::uint32_t mode,
                                                              std::uint32_t choice) const
{
    // SD has no case here, so mode 0 ends in the default branch and yields an empty result for
    // every choice.
    switch (ColumnOf(standard, mode)) {
    case P720_50: return GetBitRateData720PALOnFeaturesGv4(choice);
    case P720_59: return GetBitRateData720NTSCOnFeaturesGv4(choice);
    case I1080_50: return GetBitRateData1080IPALOnFeaturesGv4(choice);
    case I1080_59: return GetBitRateData1080INTSCOnFeaturesGv4(choice);
    case P1080_50: return GetBitRateData1080PPALOnFeaturesGv4(choice);
    case P1080_59: return GetBitRateData1080PNTSCOnFeaturesGv4(choice);
    case Uhd50: return GetBitRateData4KPALOnFeaturesGv4(choice);
    case Uhd59: return GetBitRateData4KNTSCOnFeaturesGv4(choice);
    case Shv50: return GetBitRateDataSHV8KPALOnFeaturesGv4(choice);
    case Shv59: return GetBitRateDataSHV8KNTSCOnFeaturesGv4(choice);
    default: return BitrateData{};
    }
}

BitrateData BitrateDataProvider::GetBitRateDataSD(std::uint32_t c) const { return Lookup(basic, Sd, c); }

BitrateData BitrateDataProvider::GetBitRateData720PAL(std::uint32_t c) const
{
    // Choice 7 has an empty cell in this column of the basic table; its range is worked out below
    // instead.
    if (c != 7)
        return Lookup(basic, P720_50, c);
    // The lower limit needs both conditions, and it comes with its own code in place of the
    // general one.
    if (control_->IsGv3() && control_->IsSPYV_16X_On3G())
        return Entry({1, 100, 100}, 15288);
    return Entry({1, 115, 115});
}

BitrateData BitrateDataProvider::GetBitRateData720NTSC(std::uint32_t c) const
{
    if (c != 7)
        return Lookup(basic, P720_59, c);
    // The tighter limit is tested first: when both this and the dual-recorder condition hold, the
    // result is 100 rather than 130.
    if (control_->IsGv3() && control_->IsSPYV_16X_On3G())
        return Entry({1, 100, 100}, 15288);
    if (control_->IsGv3() && control_->IsCodecCfgDualRecSPyvOn3G(NoneCodec))
        return Entry({1, 130, 130}, 15258);
    return Entry({1, 145, 145});
}

BitrateData BitrateDataProvider::GetBitRateData1080IPAL(std::uint32_t c) const
{
    if (c != 7)
        return Lookup(basic, I1080_50, c);
    if (control_->IsGv3() && control_->IsSPYV_16X_On3G())
        return Entry({1, 100, 100}, 15287);
    return Entry({1, 121, 121});
}

BitrateData BitrateDataProvider::GetBitRateData1080INTSC(std::uint32_t c) const
{
    if (c != 7)
        return Lookup(basic, I1080_59, c);
    // Same order as for 720 at this rate, 100 before 130, but the first limit reports code 15287
    // where the 720 method reports 15288.
    if (control_->IsGv3() && control_->IsSPYV_16X_On3G())
        return Entry({1, 100, 100}, 15287);
    if (control_->IsGv3() && control_->IsCodecCfgDualRecSPyvOn3G(NoneCodec))
        return Entry({1, 130, 130}, 15258);
    return Entry({1, 145, 145});
}

BitrateData BitrateDataProvider::GetBitRateData1080PPAL(std::uint32_t c) const
{
    // Unlike the 720 and 1080i methods, table values for 1080p pass through a further check that
    // takes the channel count into account.
    if (c != 7)
        return Check1080pFor8orMoreChannels(Lookup(basic, P1080_50, c));
    // The reduced limits below apply only when this is true. They are tried in order and the first
    // match decides both the maximum and the code, so reordering them changes which code is
    // reported.
    bool const older = control_->IsGv3();
    if (older && control_->IsSPYV_8X_NotOn3G())
        return Entry({1, 180, 180}, 15264);
    if (older && control_->IsSPYV_6X_NotOn3G())
        return Entry({1, 200, 200}, 15263);
    // The load is asked for last, so the streams are counted only if the other conditions hold. A
    // load of exactly 8 still falls through to 242.
    if (older && control_->IsCodecCfgDualRec(NoneCodec) && Load() > 8)
        return Entry({1, 200, 200}, 15266);
    return Entry({1, 242, 242});
}

BitrateData BitrateDataProvider::GetBitRateData1080PNTSC(std::uint32_t c) const
{
    if (c != 7)
        return Check1080pFor8orMoreChannels(Lookup(basic, P1080_59, c));
    bool const older = control_->IsGv3();
    if (older && control_->IsSPYV_8X_NotOn3G())
        return Entry({1, 180, 180}, 15264);
    if (older && control_->IsSPYV_6X_NotOn3G())
        return Entry({1, 200, 200}, 15263);
    // Here a dual-recorder configuration is limited at any load: 200 above a load of 8, otherwise
    // 260. The 50 counterpart has no such second step and returns its normal range instead.
    if (older && control_->IsCodecCfgDualRec(NoneCodec))
        return Load() > 8 ? Entry({1, 200, 200}, 15266) : Entry({1, 260, 260}, 15265);
    return Entry({1, 291, 291});
}

BitrateData BitrateDataProvider::GetBitRateData4KPAL(std::uint32_t c) const { return Lookup(basic, Uhd50, c); }
BitrateData BitrateDataProvider::GetBitRateData4KNTSC(std::uint32_t c) const { return Lookup(basic, Uhd59, c); }
BitrateData BitrateDataProvider::GetBitRateDataSHV8KPAL(std::uint32_t c) const { return Lookup(basic, Shv50, c); }
BitrateData BitrateDataProvider::GetBitRateDataSHV8KNTSC(std::uint32_t c) const { return Lookup(basic, Shv59, c); }
BitrateData BitrateDataProvider::GetBitRateData720PALOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, P720_50, c); }
BitrateData BitrateDataProvider::GetBitRateData720NTSCOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, P720_59, c); }
BitrateData BitrateDataProvider::GetBitRateData1080IPALOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, I1080_50, c); }
BitrateData BitrateDataProvider::GetBitRateData1080INTSCOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, I1080_59, c); }
BitrateData BitrateDataProvider::GetBitRateData1080PPALOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, P1080_50, c); }
BitrateData BitrateDataProvider::GetBitRateData1080PNTSCOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, P1080_59, c); }
BitrateData BitrateDataProvider::GetBitRateData4KPALOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, Uhd50, c); }
BitrateData BitrateDataProvider::GetBitRateData4KNTSCOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, Uhd59, c); }
BitrateData BitrateDataProvider::GetBitRateDataSHV8KPALOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, Shv50, c); }
BitrateData BitrateDataProvider::GetBitRateDataSHV8KNTSCOnFeaturesGv4(std::uint32_t c) const { return Lookup(extended, Shv59, c); }

// ---- Calculator -------------------------------------------------------------

Bitrate::Bitrate(const CConfigControl* control) : control_(control), provider_(control) {}

std::uint32_t Bitrate::BitrateToBytes(std::uint32_t megabits, bool rate5994) const
{
    // Reduces the flag to the 0 or 1 that the shared conversion takes as its standard argument.
    return CConfigControl::BitrateToBytes(megabits, rate5994 ? 1 : 0);
}

// Rounds size up to the next multiple of unit; a size that is already a multiple is unchanged. For
// example, 1260032 with unit 2048 becomes 616 * 2048 = 1261568.
std::uint32_t Bitrate::AlignSize(std::uint32_t size, std::uint32_t unit)
{
    // A zero unit means no alignment and also keeps the division below from dividing by zero.
    if (unit == 0)
        return size;
    // The sum is formed in 64 bits because size + unit - 1 could wrap in 32 bits for a size near
    // the top of the range.
    return static_cast<std::uint32_t>(unit * ((std::uint64_t{size} + unit - 1) / unit));
}

// Lowers the maximum in place for certain codec choices, according to the camera configuration,
// and returns the resulting maximum. The minimum and the code are not touched.
std::uint32_t Bitrate::GetSPYVBitRateData(std::uint32_t choice, BitrateData& data) const
{
    // A return of 0 here means that no camera limit was considered; data stays as it came in.
    if (control_->IsEqual(CFG_PARAM_SPYV_REC_CAMERA_COUNT, 0))
        return 0;
    auto in = [choice](std::initializer_list<std::uint32_t> choices) {
        return std::find(choices.begin(), choices.end(), choice) != choices.end();
    };
    // The groups exclude each other, and the first that matches decides even if the choice is not
    // in its list. Choice 6 is capped in the 4X and 6X groups but keeps its table maximum in the
    // 8X group.
    if (control_->IsSPYV_4X_NotOn3G() || control_->IsSPYV_4X_On3G()) {
        if (in({4, 5, 6}))
            data.maximum = 185;
    } else if (control_->IsSPYV_6X_NotOn3G() || control_->IsSPYV_6X_On3G()) {
        if (in({4, 5, 6}))
            data.maximum = 120;
    } else if (control_->IsSPYV_8X_NotOn3G() || control_->IsSPYV_8X_On3G()) {
        if (in({4, 5}))
            data.maximum = 120;
    } else if (control_->IsSPYV_10X_NotOn3G() || control_->IsSPYV_16X_NotOn3G()) {
        if (in({1, 4, 5}))
            data.maximum = 100;
    }
    // Keeps the default within the new maximum. With {20, 260, 100} and a cap of 120 the default
    // stays 100; it moves only when the cap falls below it.
    if (data.maximum < data.defaultValue)
        data.defaultValue = data.maximum;
    return data.maximum;
}

BitrateData Bitrate::GetBitRateData(const CFG_VALUE_VIDEO_CODEC_CHOICE& choice, const CFG_VALUE_VIDEO_MODE& mode,
                                    const CFG_VALUE_VIDEO_STANDARD& standard) const
{
    // The provider takes its arguments in the opposite order, standard first and choice last. All
    // three are plain integers there, so a swap would compile without complaint.
    BitrateData data = provider_.GetBitRateData(standard, mode, choice);
    // Works through the reference to data; the returned maximum is not needed here.
    GetSPYVBitRateData(choice, data);
    return data;
}

// Reads the configuration into the members that the computation uses, so results reflect the
// settings at the time of the call.
void Bitrate::GetInfo(std::uint32_t channel)
{
    const CConfigControl& s = *control_;
    rate5994_ = !s.IsEqual(CFG_PARAM_VIDEO_STANDARD, 0);
    diskParameter_ = s.GetIntegerParameterValue(CFG_PARAM_RAID_BANDWIDTH);
    // The twelve codec channels have their own settings.
    std::uint32_t const c = channel < 12 ? channel : 0;
    // The channel number is added to the enumerator of the first channel, which relies on the
    // twelve parameters of each kind having consecutive values.
    codecType_ = s.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_VIDEO_CODEC_TYPE_1 + c));
    codecSubType_ = s.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_VIDEO_CODEC_SUBTYPE_1 + c));
    requested_ = s.GetIntegerParameterValue(static_cast<CONFIGPARAM>(CFG_PARAM_VIDEO_BITRATE_1 + c));
    videoMode_ = s.GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE);
    monoAudio_ = s.GetNbAudioMono();

    // Starting from 1 and only ever taking the larger value keeps this usable as a divisor later,
    // even when no codec module gives an answer.
    codecModeFactor_ = 1;
    dualCodecMode_ = false;
    // A bitmap names at most 16 codec modules.
    std::uint32_t const codecs = std::min(s.GetPhysicalCodecCount(), 16u);
    for (std::uint32_t i = 0; i < codecs; ++i) {
        AV_CODEC_MODES_MIX_MODULE_ALLOWED allowed;
        std::uint32_t factor = 0;
        bool dual = false, uhd = false;
        // A module that returns -1 is left out of the merge. Over the others the largest factor
        // wins, and one dual module is enough to set the dual mode.
        if (s.GetCodecMode(i, allowed, factor, pingPong_, dual, uhd) != -1) {
            codecModeFactor_ = std::max(codecModeFactor_, factor);
            dualCodecMode_ = dualCodecMode_ || dual;
        }
    }

    dualLink_ = s.IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 2) || s.IsEqual(CFG_PARAM_VIDEO_3G_DUAL_MODE, 3);
    highRate_ = s.IsHdMode1080P() || s.IsUHdTv4KOn4Stream();
    fieldRate_ = rate5994_ ? 59.94 : 50.0;
    if (videoMode_ == 0) {
        horizontalFactor_ = 0.8f;
    } else {
        // The factor drops by 0.1 for each whole multiple of the base width beyond the first. At
        // 1920 with a base of 960 there is one step, giving 0.7; at 1440 the integer division
        // gives none, leaving 0.8.
        std::uint32_t const h = s.GetHorizontalFilter();
        std::uint32_t const full = s.IsHdMode720P() ? 640 : 960;
        // The comparison guards the unsigned subtraction, which would wrap to a huge step count
        // for a width below the base.
        std::uint32_t const steps = (h > full ? h - full : 0) / full;
        horizontalFactor_ = static_cast<float>(0.8 - 0.1 * steps);
    }
    // Bits 0 to 2 tell which of the three chips are present.
    std::uint32_t const chips = s.GetBitmapCodec();
    for (int i = 0; i < 3; ++i)
        chip_[i] = (chips >> i) & 1u;

    std::uint32_t recorderLoad = 0, playerLoad = 0;
    s.GetNbVideoStreamInUse(nullptr, nullptr, nullptr, &recorderLoad, &playerLoad);
    std::uint32_t mixes = 0;
    // The index is handed over as an unsigned char, so the bound of 256 stops it from wrapping and
    // counting the same player twice.
    for (std::uint32_t q = 0; q < std::min(playerLoad, 256u); ++q) {
        AV_PLAY_MIX_IMPACTS_ON_PLAYOUT impact;
        // A player whose mix is allowed with impact 1 counts as a second stream. Two such players
        // and a recorder load of 4 give players = 4 and totalStreams_ = 8.
        if (s.CheckMixAllowedForPlayer(static_cast<unsigned char>(q), impact) && impact == 1)
            ++mixes;
    }
    std::uint32_t const players = playerLoad > 0 ? playerLoad + mixes : 0;
    totalStreams_ = recorderLoad + players;
    for (int i = 0; i < 3; ++i) {
        // Recorder streams are counted on every chip that is present, since each of them takes the
        // full recorder load.
        recordersOnChip_[i] = chip_[i] ? recorderLoad : 0;
        playersOnChip_[i] = 0;
    }
    // Player streams are charged to the first present chip only, hence the break. With chips 0 and
    // 1 present, 4 recorders and 2 players give 4, 4, 0 recorders and 2, 0, 0 players.
    for (int i = 0; i < 3; ++i) {
        if (chip_[i]) {
            playersOnChip_[i] = players;
            break;
        }
    }
}

// Works out the highest rate the hardware allows, the rate that remains for video and the frame
// sizes, and leaves them in members. Returns 1 for a codec type or subtype it does not support,
// otherwise 0.
int Bitrate::ComputeHardwareDebitsForCurrentConfig(std::uint32_t channel)
{
    const CConfigControl& s = *control_;
    // Alignment for the frame size at the end; a unit of 1 leaves the size as it is.
    std::uint32_t const unit = s.IsGv3() ? 256 : s.IsGv4() ? 2048 : 1;
    GetInfo(channel);

    bool const older = s.IsGv3(), newer = s.IsGv4();
    // Tested before the other two families, so it takes precedence if more than one of the queries
    // is true.
    if (s.IsKj4()) {
        codecCapacity_ = 2200;
        streamCapacity_ = 2200.0 / codecModeFactor_ - (chip_[2] ? 6 : 0);
        systemDebit_ = 241.5919;
    } else if (older || newer) {
        systemDebit_ = 28.8 * 8.388608;
        double base = 0;
        if (newer) {
            codecCapacity_ = 1064;
            base = 1064.0 / codecModeFactor_;
        } else {
            codecCapacity_ = 547.2;
            // Without the high rate just half of the codec capacity counts for a stream.
            base = highRate_ ? 547.2 : 273.6;
        }
        // What the second and third chip consume is taken off the first chip's share, and only if
        // they are present.
        streamCapacity_ = base - (chip_[1] ? secondChipRate_ : 0) - (chip_[2] ? thirdChipRate_ : 0);
    } else {
        codecCapacity_ = 461.776;
        // Streams are taken in pairs, rounded up: 3 streams make 2 pairs, so each gets 461.776 / 2
        // = 230.888.
        std::uint32_t const pairs = totalStreams_ / 2 + (totalStreams_ & 1u);
        // Without any stream the capacity is no limit.
        streamCapacity_ = pairs != 0 ? 461.776 / pairs : std::numeric_limits<double>::infinity();
        systemDebit_ = 80.53064;
    }

    // The stream counts are added in 64 bits so that their sum cannot wrap.
    secondChipDebit_ = (std::uint64_t{recordersOnChip_[1]} + playersOnChip_[1]) * secondChipRate_;
    thirdChipDebit_ = (std::uint64_t{recordersOnChip_[2]} + playersOnChip_[2]) * thirdChipRate_;

    // Together with the factor 8 below this multiplies by 8.388608, the step from 2^20 bytes to
    // 10^6 bits; a parameter of 100 gives about 838.86 before the efficiency factor. Each step is
    // stored as a float, so merging them in double could shift results that are truncated later.
    float bandwidth = static_cast<float>(diskParameter_ * 1.024 * 1.024);
    bandwidth = bandwidth * 8.0f;
    bandwidth = bandwidth * static_cast<float>(diskEfficiency_);
    diskBandwidth_ = bandwidth;
    // The other chips and the system load are served first; what is left may be negative, which
    // Trunc later turns into a rate of 0.
    double const remaining = diskBandwidth_ - secondChipDebit_ - thirdChipDebit_ - systemDebit_;
    // With no streams the share stays infinite, so that it never decides the minimum taken below.
    double share = std::numeric_limits<double>::infinity();
    if (totalStreams_ != 0) {
        share = remaining / totalStreams_;
        // Rounds up from one half but keeps smaller fractions: 100.6 becomes 101, while 100.4
        // stays and is cut to 100 later by Trunc.
        if (share - std::trunc(share) >= 0.5)
            share = std::trunc(share) + 1;
    }
    diskShare_ = share;

    // Without the first chip there is nothing to compute. The request is cleared too, so the
    // report's comparison of 0 with 0 counts as within limits.
    if (!chip_[0]) {
        maxDebit_ = 0;
        effectiveBitrate_ = 0;
        requested_ = 0;
        bytesPerField_ = 0;
        maxFrameBytes_ = 262144;
        return 0;
    }

    // Counts 65535 bytes per block and field, in 10^6 bits per second; one block at 50 fields
    // allows 26.214.
    double const transferLimit = double(transferBlocks_) * 65535 * 8 * fieldRate_ / 1000000;
    // The tightest of the three limits. Every codec branch starts from this value and then applies
    // its own ceiling.
    double const w = std::min({streamCapacity_, diskShare_, transferLimit});
    bool const at50 = !rate5994_;
    bool const p720 = s.IsHdMode720P(), i1080 = s.IsHdMode1080I();
    std::uint32_t const req = requested_;
    auto pick = [at50](std::uint32_t a, std::uint32_t b) { return at50 ? a : b; };
    auto capped = [w](double cap) { return Trunc(std::min(w, cap)); };
    // Reports through fixed whether the ceiling was applied, so that a branch can use a constant
    // net rate then. The threshold may lie above the ceiling: with 106.7 and 106, a limit of 106.5
    // also gives 106 but is not marked as fixed.
    auto fixedCap = [w](double above, std::uint32_t cap, bool& fixed) {
        fixed = w > above;
        return fixed ? cap : Trunc(w);
    };
    // Takes the overhead off and goes up to the next whole number: 106 / 1.1 = 96.36 gives 97.
    auto div = [](std::uint32_t max, double by) { return Trunc(max / by) + 1; };
    bool round = false;
    bool fixed = false;

    switch (codecType_) {
    case 0:
    case 1:
    case 2:
    case 3: {
        bool const sd = videoMode_ == 0;
        // In SD the request itself caps the gross rate for type 3; in the other cases it only caps
        // the net rate after the horizontal factor.
        if (codecType_ == 3 && sd) {
            maxDebit_ = Trunc(std::min(w, double(req)));
            effectiveBitrate_ = Trunc(sdFactor_ * static_cast<float>(maxDebit_));
        } else {
            maxDebit_ = Trunc(w);
            // With a limit of 110 and a factor of 0.8 the net rate is 88, or the request if that
            // is lower.
            effectiveBitrate_ = Trunc(std::min(double(horizontalFactor_) * maxDebit_, double(req)));
        }
        if (codecType_ != 3) {
            bytesPerField_ = B(effectiveBitrate_);
            maxFrameBytes_ = B(maxDebit_);
            break;
        }
        bytesPerField_ = 2 * B(effectiveBitrate_);
        // Three requested rates have fixed frame sizes; any other request gets a size derived from
        // the gross rate.
        switch (req) {
        case 30: maxFrameBytes_ = pick(150000, 125056); break;
        case 40: maxFrameBytes_ = pick(200000, 166784); break;
        case 50: maxFrameBytes_ = pick(250000, 208448); break;
        default: maxFrameBytes_ = 2 * B(maxDebit_); break;
        }
        break;
    }
    case 4: {
        // An unsupported subtype is reported as 1, while an unsupported video mode alone returns
        // 0.
        if (codecSubType_ > 2 || videoMode_ < 1 || videoMode_ > 4) {
            bytesPerField_ = B(effectiveBitrate_);
            maxFrameBytes_ = std::min(maxFrameBytes_, B(maxDebit_));
            return codecSubType_ > 2 ? 1 : 0;
        }
        bool const sub0 = codecSubType_ == 0;
        double cap = 0;
        std::uint32_t constant = 0;
        if (videoMode_ == 1) {
            cap = sub0 ? pick(115, 145) : pick(185, 220);
            constant = sub0 ? 303104 : 458752;
        } else if (videoMode_ == 2) {
            // Ceilings and frame constants depend on the mode and on whether the subtype is 0;
            // subtypes 1 and 2 share the higher set.
            cap = sub0 ? pick(121, 145) : pick(185, 220);
            constant = sub0 ? 303104 : 458752;
        } else {
            cap = sub0 ? pick(242, 291) : pick(367, 440);
            constant = sub0 ? 606208 : 917504;
        }
        maxDebit_ = capped(cap);
        // Dual codec mode limits the gross rate to 270, which matters only where the ceiling is
        // higher, such as 291 or 367.
        if (dualCodecMode_ && maxDebit_ > 270)
            maxDebit_ = 270;
        effectiveBitrate_ = Trunc(std::min(double(factorType4_ * static_cast<float>(maxDebit_)), double(req)));
        bytesPerField_ = B(effectiveBitrate_);
        // The constant is an upper bound; a lower gross rate makes the frame smaller.
        maxFrameBytes_ = std::min(constant, B(maxDebit_));
        break;
    }
    case 5: {
        if (codecSubType_ > 3) {
            bytesPerField_ = B(effectiveBitrate_);
            return 1;
        }
        // One row per subtype, with the 50 rate before the 59.94 one. The subtype check above
        // keeps the index within the four rows.
        static constexpr std::uint32_t caps[4][2] = {{138, 165}, {206, 247}, {206, 247}, {95, 114}};
        static constexpr std::uint32_t frames[4] = {344064, 516096, 516096, 237560};
        double const cap = double(caps[codecSubType_][at50 ? 0 : 1]) * (highRate_ ? 2 : 1);
        maxDebit_ = capped(cap);
        if (dualCodecMode_ && maxDebit_ > 270) {
            maxDebit_ = 270;
            // This constant is 270 / 1.06, so both branches take off the same overhead. Without
            // the dual limit, a gross rate of 138 gives 130.
            effectiveBitrate_ = Trunc(std::min(254.71698113207546, double(req)));
        } else {
            effectiveBitrate_ = Trunc(std::min(maxDebit_ / 1.06, double(req)));
        }
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = frames[codecSubType_] * (highRate_ ? 2 : 1);
        break;
    }
    case 6:
    case 7:
        maxDebit_ = at50 ? fixedCap(106.7, 106, fixed) : fixedCap(113.3, 113, fixed);
        // The constants 97 and 103 equal what the division gives for 106 and 113, so the net rate
        // does not jump when the ceiling takes effect.
        effectiveBitrate_ = fixed ? pick(97, 103) : div(maxDebit_, 1.1);
        if (codecType_ == 6) {
            bytesPerField_ = B(effectiveBitrate_);
            maxFrameBytes_ = highRate_ ? pick(486144, 432128) : p720 ? 216064 : 2 * B(maxDebit_);
        } else {
            bytesPerField_ = 2 * B(effectiveBitrate_);
            maxFrameBytes_ = i1080 ? pick(486144, 432128) : 2 * B(maxDebit_);
        }
        break;
    case 8:
        maxDebit_ = fixedCap(55, 55, fixed);
        effectiveBitrate_ = fixed ? 50 : div(maxDebit_, 1.1);
        bytesPerField_ = 2 * B(effectiveBitrate_);
        maxFrameBytes_ = pick(259200, 216064);
        break;
    case 9:
    case 13:
        // From here up to type 23 every branch sets round, which sends the frame size through the
        // padding and alignment after the switch.
        maxDebit_ = capped(highRate_ ? 222 : 111);
        effectiveBitrate_ = std::min(req, div(maxDebit_, 1.11));
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = (highRate_ || i1080) ? pick(559104, 462848) : p720 ? pick(279040, 230912) : B(maxDebit_);
        round = true;
        break;
    case 10:
    case 14:
        maxDebit_ = fixedCap(111, 111, fixed);
        effectiveBitrate_ = std::min(req, fixed ? 100u : div(maxDebit_, 1.11));
        bytesPerField_ = 2 * B(effectiveBitrate_);
        maxFrameBytes_ = i1080 ? pick(559104, 462848) : 2 * B(maxDebit_);
        round = true;
        break;
    case 11:
    case 15:
        maxDebit_ = capped(highRate_ ? 108 : 54);
        // A gross rate of 54 gives 54 / 1.1 = 49.09 and so 50, the same figure types 12 and 16 use
        // as a constant.
        effectiveBitrate_ = std::min(req, div(maxDebit_, 1.1));
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = highRate_ ? pick(271360, 223232) : p720 ? pick(135168, 111104) : B(maxDebit_);
        round = true;
        break;
    case 12:
    case 16:
        maxDebit_ = fixedCap(54, 54, fixed);
        effectiveBitrate_ = std::min(req, fixed ? 50u : div(maxDebit_, 1.1));
        bytesPerField_ = 2 * B(effectiveBitrate_);
        maxFrameBytes_ = i1080 ? pick(271360, 223232) : 2 * B(maxDebit_);
        round = true;
        break;
    case 17:
        maxDebit_ = capped(pick(500, 600));
        // No overhead is taken off for this type: the net rate is the request itself unless the
        // gross rate is lower.
        effectiveBitrate_ = std::min(maxDebit_, req);
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = 1250304;
        round = true;
        break;
    case 18:
    case 20:
        maxDebit_ = capped(highRate_ ? 452 : 226);
        effectiveBitrate_ = std::min(req, div(maxDebit_, 1.11));
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = (highRate_ || i1080) ? pick(1134592, 943104) : p720 ? pick(566784, 471040) : B(maxDebit_);
        round = true;
        break;
    case 19:
    case 21:
        maxDebit_ = fixedCap(226, 226, fixed);
        // The constant agrees with the division for a gross rate of 226: 226 / 1.11 = 203.6 gives
        // 204.
        effectiveBitrate_ = std::min(req, fixed ? 204u : div(maxDebit_, 1.11));
        bytesPerField_ = 2 * B(effectiveBitrate_);
        maxFrameBytes_ = i1080 ? pick(1134592, 943104) : 2 * B(maxDebit_);
        round = true;
        break;
    case 22:
        maxDebit_ = fixedCap(900, 900, fixed);
        effectiveBitrate_ = std::min(req, maxDebit_);
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = B(maxDebit_);
        round = true;
        break;
    case 23:
        maxDebit_ = capped(pick(800, 960));
        effectiveBitrate_ = std::min(maxDebit_, req);
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = 1999872;
        round = true;
        break;
    case 24:
    case 25: {
        // Must stay ahead of the lookup below, because the table has rows for subtypes 0 to 2
        // only.
        if (codecSubType_ > 2) {
            bytesPerField_ = B(effectiveBitrate_);
            maxFrameBytes_ = std::min(maxFrameBytes_, B(maxDebit_));
            return 1;
        }
        double cap = 0;
        std::uint32_t constant = 0;
        if (codecType_ == 24) {
            cap = codecSubType_ == 0 ? pick(965, 1155) : pick(1455, 1745);
            constant = codecSubType_ == 0 ? 2408448 : 3641344;
        } else {
            // These ceilings match the maxima of choices 26 to 28 in the rate tables, and those of
            // type 24 match choices 23 to 25. Nothing ties them together, so a change to one needs
            // the other checked.
            static constexpr std::uint32_t caps[3][2] = {{684, 821}, {983, 1178}, {1475, 1768}};
            cap = caps[codecSubType_][at50 ? 0 : 1];
            constant = codecSubType_ == 2 ? 4128768 : 2752512;
        }
        maxDebit_ = capped(cap);
        effectiveBitrate_ = Trunc(std::min(double(factorType24_ * static_cast<float>(maxDebit_)), double(req)));
        bytesPerField_ = B(effectiveBitrate_);
        maxFrameBytes_ = std::min(constant, B(maxDebit_));
        break;
    }
    default:
        return 1;
    }
    if (round) {
        // The padding goes on before the alignment, since neither amount is a multiple of 2048. A
        // size of 1250304 outside 720p becomes 1260032 and then 1261568.
        if (newer)
            maxFrameBytes_ += p720 ? 5632 : 9728;
        maxFrameBytes_ = AlignSize(maxFrameBytes_, unit);
    }
    return 0;
}

// Runs the computation for a channel and fills the caller's report. The codec result is returned
// as well, and a failing one also clears withinLimits while the other fields are still written.
int Bitrate::GetHardwareDebitsForCurrentConfig(std::uint32_t channel, HARDWARE_DEBIT_INFO* info)
{
    // Returns before computing anything, so the members keep their earlier values and the 0 says
    // nothing about the codec.
    if (info == nullptr)
        return 0;
    int const result = ComputeHardwareDebitsForCurrentConfig(channel);
    HARDWARE_DEBIT_INFO& r = *info;
    // The net rate may fall up to 10 percent short of the request. For a request of 100 with
    // factor 0.8, a gross rate of 120 nets 96 and passes, while 110 nets 88 and fails.
    r.withinLimits = maxDebit_ >= requested_ && result == 0 && effectiveBitrate_ >= 0.9 * requested_;
    r.requestedBitrate = requested_;
    for (int i = 0; i < 3; ++i) {
        r.recordersOnChip[i] = recordersOnChip_[i];
        r.playersOnChip[i] = playersOnChip_[i];
    }
    // Length of a field in milliseconds, used below to turn bits per second into bytes per field.
    float const d = rate5994_ ? 16.66f : 20.0f;
    float const a = static_cast<float>(monoAudio_) * 1152000.0f;
    // The integer division counts whole pairs, so an odd last channel is left out: 5 channels
    // count as 2 pairs.
    float const b = static_cast<float>(monoAudio_ / 2) * 192000.0f;
    // For 8 mono channels at 50 fields this is 9216000 / 8 * 20 / 1000 = 23040 bytes.
    r.audioBytesPerField1 = Trunc((a / 8.0f) * d / 1000.0f);
    r.audioBytesPerField2 = r.audioBytesPerField1;
    r.audioPairBytesPerField = Trunc((b / 8.0f) * d / 1000.0f);
    r.systemDebit = Trunc(systemDebit_);
    r.secondChipDebit = Trunc(secondChipDebit_);
    r.thirdChipDebit = Trunc(thirdChipDebit_);
    // The first chip is charged with the net rate per stream, whereas the other two use their
    // fixed rates.
    r.firstChipDebit = Trunc((double(recordersOnChip_[0]) + playersOnChip_[0]) * effectiveBitrate_);
    // Adds the already truncated fields, so the total matches the figures shown beside it; adding
    // in double avoids a 32-bit wrap.
    r.totalDebit = Trunc(double(r.systemDebit) + r.secondChipDebit + r.thirdChipDebit + r.firstChipDebit);
    r.codecCapacity = Trunc(codecCapacity_);
    r.streamCapacity = Trunc(streamCapacity_);
    // A negative remainder becomes 0. That also covers an unlimited stream capacity, which Trunc
    // has turned into the largest 32-bit value.
    r.codecCapacityLeft = Trunc(double(r.codecCapacity) - double(r.streamCapacity) * codecModeFactor_);
    r.diskBandwidth = Trunc(diskBandwidth_);
    // Without a stream the whole remaining bandwidth is the share.
    r.streamDiskShare = Trunc(totalStreams_ != 0 ? diskShare_ : diskBandwidth_ - secondChipDebit_ - thirdChipDebit_ - systemDebit_);
    // A total above the disk bandwidth shows as a margin of 0, not as a negative number.
    r.diskMargin = Trunc(double(r.diskBandwidth) - r.totalDebit);
    // Halves the sizes only in the report; the members keep the full values.
    bool const halve = highRate_ && dualLink_ && !pingPong_;
    r.bytesPerField = halve ? bytesPerField_ / 2 : bytesPerField_;
    r.maxFrameBytes = halve ? maxFrameBytes_ / 2 : maxFrameBytes_;
    r.effectiveBitrate = effectiveBitrate_;
    r.maxDebit = maxDebit_;
    return result;
}

std::uint32_t Bitrate::GetDebitMax()
{
    // Runs the whole computation for channel 0, so it replaces the results of any earlier call for
    // another channel. The status is dropped, and a caller that needs it has to use the report
    // instead.
    ComputeHardwareDebitsForCurrentConfig(0);
    return maxDebit_;
}

} // namespace Qrv::Tavrolix::Configuration::Capabilities
