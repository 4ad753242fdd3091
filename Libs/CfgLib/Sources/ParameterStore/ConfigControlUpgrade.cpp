// Configuration upgrades: bringing a line written by an older version up to date.

#include "ParameterStore/ConfigUpgrader.h"

#include "Dependencies/SPYVConfigurations.h"
#include "ParameterStore/ConfigControl.h"

namespace Qrv::Tavrolix::Configuration {

namespace {

const Version& CurrentVersion()
{
    static const Version current(20, 3, 14);
    return current;
}

CONFIGPARAM Id(unsigned value) { return static_cast<CONFIGPARAM>(value); }

} // namespace

// The snapshot copies the store before any step changes it. Steps that read from it see the values
// as loaded, however many earlier steps have rewritten the store; all writes go to the store.
ConfigUpgrader::ConfigUpgrader(CConfigControl& store, CONFIGPARAM lastLoaded)
    : store_(store), snapshot_(std::make_unique<CConfigControl>(store)), lastLoaded_(lastLoaded)
{
}

// Defined here because destroying the owned snapshot needs the complete CConfigControl type.
ConfigUpgrader::~ConfigUpgrader() = default;

void ConfigUpgrader::Upgrade(unsigned long long mask)
{
    UpgradeNewParameters(mask);
    UpgradePrivateParameters();
    Version const version = GetVersion();
    // A line from a newer version still gets its missing parameters and the private reset above,
    // but none of the version conversions.
    if (IsVersionGreaterThanCurrent(version))
        return;
    UpgradeFromSpecificVersions(version);
    UpgradeToSpecificVersions(version);
}

Version ConfigUpgrader::GetVersion() const
{
    char text[CFG_STRING_SLOT_SIZE] = {};
    store_.GetParamValue(CFG_PARAM_VERSION, text, sizeof text);
    // The terminator is forced so that a text filling the whole slot still ends inside the buffer.
    text[sizeof text - 1] = '\0';
    return Version(std::string(text));
}

bool ConfigUpgrader::IsVersionGreaterThanCurrent(const Version& version)
{
    return version > CurrentVersion();
}

void ConfigUpgrader::UpgradeNewParameters(unsigned long long mask)
{
    auto const low = static_cast<std::uint32_t>(mask);
    auto const high = static_cast<std::uint32_t>(mask >> 32);
    // Starting just after the last loaded identifier keeps values that were read from the line
    // untouched; the last identifier is included.
    for (std::uint32_t id = static_cast<std::uint32_t>(lastLoaded_) + 1; id <= CFG_PARAM_LAST; ++id) {
        if (!store_.IsParameterIdentifierValid(Id(id)))
            continue;
        const PARAMDESCRIPTOR& row = CConfigModel::Definitions().Row(Id(id));
        // A row is skipped when it shares no category with the mask in either half; one common bit
        // in one half is enough to go on.
        if ((row.categoryMaskLow & low) == 0 && (row.categoryMaskHigh & high) == 0)
            continue;
        if ((row.categoryMaskHigh & CFG_CATEGORY_HIGH_VOLATILE) != 0)
            continue;
        // The special cases derive a first value from older settings, which a plain reset would
        // lose.
        switch (id) {
        case CFG_PARAM_MONITORING_J3_RECORDER_CHAROUT:
            store_.SetJ3J4();
            break;
        case CFG_PARAM_VIDEO_3D_ENABLED:
            Init3DEnabledParameter();
            break;
        case CFG_PARAM_QS2_GRIDLAYOUT:
            InitMultiviewer2LayoutParameter();
            ResetDB15OutputIfInvalid();
            break;
        case CFG_PARAM_DORAM_MODE:
            InitDoramModeParameter();
            break;
        default:
            store_.ResetParam(Id(id));
            break;
        }
    }
}

void ConfigUpgrader::UpgradePrivateParameters()
{
    // Runs for every version and ignores the category mask; the twelve identifiers are
    // consecutive.
    for (unsigned i = 0; i < 12; ++i)
        store_.ResetParam(Id(DEPRECATED_CFG_PARAM_REC_TYPE_1 + i));
}

void ConfigUpgrader::UpgradeFromSpecificVersions(const Version& version)
{
    if (version.Major() == 12 && version.Minor() == 50)
        store_.ResetParam(CFG_PARAM_BLURRING_ENABLED);
    // Minor numbers 10 and 11 rank above 1, so the 14.1.x thresholds in UpgradeToSpecificVersions
    // do not catch these versions. The three steps behind those thresholds are therefore run here
    // by hand, in the same order.
    if (version.Major() == 14 && (version.Minor() == 11 || version.Minor() == 10)) {
        UpgradeTo_14_01_03();
        UpgradeTo_14_01_04();
        ConvertPrivateSPYVRecValueToNewParameters();
    }
}

void ConfigUpgrader::UpgradeToSpecificVersions(const Version& version)
{
    struct Step
    {
        Version threshold;
        void (ConfigUpgrader::*step)();
    };
    // Thresholds ascend, so a line passes through the steps in version order, starting at the
    // first one above its own version. A 15.1.2 line skips the audio chassis step and runs those
    // for 15.2.6, 15.3.20, 16.2.3 and 20.3.10. New steps belong at their sorted place.
    const Step steps[] = {
        {Version(14, 0, 16), &ConfigUpgrader::UpgradeTo_14_00_16},
        {Version(14, 0, 29), &ConfigUpgrader::UpgradeTo_14_00_29},
        {Version(14, 1, 3), &ConfigUpgrader::UpgradeTo_14_01_03},
        {Version(14, 1, 4), &ConfigUpgrader::UpgradeTo_14_01_04},
        {Version(14, 1, 12), &ConfigUpgrader::UpgradeTo_14_01_12},
        {Version(15, 0, 33), &ConfigUpgrader::UpgradeTo_15_00_33},
        {Version(15, 1, 2), &ConfigUpgrader::UpgradeAudioChassisParameter},
        {Version(15, 2, 6), &ConfigUpgrader::UpgradeUnreservedGBEConnections},
        {Version(15, 3, 20), &ConfigUpgrader::UpgradeTo_15_03_20},
        {Version(16, 2, 3), &ConfigUpgrader::UpgradeTo_16_02_03},
        {Version(20, 3, 10), &ConfigUpgrader::UpgradeTo_20_03_10},
    };
    // A revision of the threshold's own version does not run its step.
    auto const below = [&version](const Version& threshold) {
        Version const stored(version.Major(), version.Minor(), version.Patch());
        return stored < threshold;
    };
    for (const Step& s : steps)
        if (below(s.threshold))
            (this->*s.step)();
}

void ConfigUpgrader::UpgradeTo_14_01_12() { ConvertPrivateSPYVRecValueToNewParameters(); }
void ConfigUpgrader::UpgradeTo_15_00_33() { ResetIrrelevantRecorderStorageAllocationParameters(); }
void ConfigUpgrader::UpgradeTo_15_03_20() { ResetTimeCodeLinesIfInvalid(); }
void ConfigUpgrader::UpgradeTo_16_02_03() { UpgradeTevoType(); }
void ConfigUpgrader::UpgradeTo_20_03_10() { ResetLongGOP_DEPRECATED(); }

void ConfigUpgrader::UpgradeTo_14_00_16()
{
    // Each entry is the first of six consecutive identifiers, covering recorders 7 to 12 as i runs
    // from 0 to 5.
    static constexpr unsigned ResetFirsts[] = {
        CFG_PARAM_TOD_THRESHOLD_REC_7, 8836, 8936, 9036, 9136, 2206, 2306, 2406, 2506, 2606, 2706, 2806, 2906,
        3006, 5026, 6498, 7917, 8017, 8117, 8217, 8317, 18197, CFG_PARAM_SD_AUTOSENSE_ASPECT_RATIO_CONVERSION_7,
    };
    // Each entry is the identifier for recorder 1, and adding 6 + i reaches recorders 7 to 12: 873
    // is copied to 879 through 884.
    static constexpr unsigned CopiedFromRecorder1[] = {873, 73, 7511, 173, 273, 373, 473, 573, 773};
    for (unsigned i = 0; i < 6; ++i) {
        for (unsigned first : ResetFirsts)
            store_.ResetParam(Id(first + i));
        for (unsigned recorder1 : CopiedFromRecorder1)
            store_.SetParamValue(Id(recorder1 + 6 + i), store_.GetIntegerParameterValue(Id(recorder1)));
    }
}

void ConfigUpgrader::UpgradeTo_14_00_29()
{
    unsigned const value = snapshot_->GetIntegerParameterValue(CFG_PARAM_PUSH_RECEIVE_PAGE);
    if (value == 0)
        return;
    unsigned bit = 0;
    // Reduces a bit mask to its lowest set bit: 12 (binary 1100) becomes 4. If none of the bits 0
    // to 9 is set, the search stops at 10 and 1024 is stored. Zero was left alone above.
    while (bit < 10 && (value & (1u << bit)) == 0)
        ++bit;
    store_.SetParamValue(CFG_PARAM_PUSH_RECEIVE_PAGE, 1u << bit);
}

void ConfigUpgrader::UpgradeTo_14_01_03()
{
    auto const resetIfInvalid = [this](CONFIGPARAM id) {
        // Validity is judged on the snapshot, so a change made by an earlier step does not affect
        // the decision.
        if (snapshot_->CheckParamValue(id) != CFG_RC_OK)
            store_.ResetParam(id);
    };
    for (unsigned i = 0; i < 6; ++i)
        resetIfInvalid(Id(CFG_PARAM_SD_VITC_TC_PGM_1 + i));
    for (CONFIGPARAM id : {CFG_PARAM_CALL_CHANNEL, CFG_PARAM_DEFAULT_COPY_MOVE, CFG_PARAM_ADV_AUDIO_EDITING_ENABLE,
                           CFG_PARAM_SWAP_AUDIO_MODE})
        resetIfInvalid(id);
}

void ConfigUpgrader::UpgradeTo_14_01_04()
{
    if (store_.CheckParamValue(CFG_PARAM_TIMELINE_MONO_PER_TRACK) != CFG_RC_OK)
        store_.ResetParam(CFG_PARAM_TIMELINE_MONO_PER_TRACK);
}

// The reverse of GetSPYVRecDefaultValue: one private enumerator is split into the four separate
// parameters. Here the video mode, not the enumerator, tells which resolution family to decode it
// in.
void ConfigUpgrader::ConvertPrivateSPYVRecValueToNewParameters()
{
    bool const sd = snapshot_->GetIntegerParameterValue(CFG_PARAM_VIDEO_MODE) == 0;
    auto const value = static_cast<CFG_VALUE_SPYV_REC>(snapshot_->GetIntegerParameterValue(CFG_PARAM_SPYV_REC_PRIVATE));
    std::uint32_t cameras = 0, speed = 0, parity = 0;
    bool on3G = false;
    if (!Configurations::GetSPYVConfigurations()->PrivateEnumToSPYVConfiguration(sd, value, cameras, speed, parity,
                                                                                on3G))
        cameras = speed = parity = 0, on3G = false;
    store_.SetParamValue(CFG_PARAM_SPYV_REC_CAMERA_COUNT, cameras);
    store_.SetParamValue(CFG_PARAM_SPYV_REC_SPEED, speed);
    store_.SetParamValue(CFG_PARAM_SPYV_REC_PARITY, parity);
    store_.SetParamValue(CFG_PARAM_SPYV_REC_ON_3G_SDI, on3G ? 1u : 0u);
}

void ConfigUpgrader::ResetIrrelevantRecorderStorageAllocationParameters()
{
    unsigned const recorders = store_.GetIntegerParameterValue(CFG_PARAM_NB_RECORDER);
    // Resets the shares of recorders that do not exist: with 4 recorders, entries 5 to 12. With 12
    // or more the loop does nothing.
    for (unsigned n = recorders; n < 12; ++n)
        store_.ResetParam(Id(CFG_PARAM_REC_DISKUSE_1 + n));
}

void ConfigUpgrader::UpgradeAudioChassisParameter()
{
    unsigned const chassis = snapshot_->GetIntegerParameterValue(DEPRECATED_CFG_PARAM_AUDIO_CHASSIS);
    unsigned madi = 0, digital = 0, analog = 0;
    // Translates the old chassis value into three input counts; 10, for instance, gives 1 MADI, 2
    // digital and 1 analog. An unlisted value still writes all three, as 0.
    switch (chassis) {
    case 1: analog = 2; break;
    case 2: digital = 2; break;
    case 3: digital = 1, analog = 2; break;
    case 4: case 5: case 6: case 7: case 8: digital = 2, analog = 2; break;
    case 9: digital = 2; break;
    case 10: case 11: madi = 1, digital = 2, analog = 1; break;
    case 12: madi = 1, analog = 1; break;
    case 13: case 14: madi = 1, digital = 2, analog = 2; break;
    default: break;
    }
    store_.SetParamValue(CFG_PARAM_AUDIO_MADI_INPUT_COUNT, madi);
    store_.SetParamValue(CFG_PARAM_AUDIO_DIGITAL_INPUT_COUNT, digital);
    store_.SetParamValue(CFG_PARAM_AUDIO_ANALOG_INPUT_COUNT, analog);
}

void ConfigUpgrader::UpgradeUnreservedGBEConnections()
{
    store_.ResetParam(CFG_PARAM_NB_CONNECTIONS_UNRESERVED);
}

void ConfigUpgrader::ResetTimeCodeLinesIfInvalid()
{
    auto const resetIfInvalid = [this](CONFIGPARAM id) {
        // Checks the live store, so this sees values that earlier steps have already changed.
        if (store_.CheckParamValue(id) != CFG_RC_OK)
            store_.ResetParam(id);
    };
    for (unsigned i = 0; i < 6; ++i)
        resetIfInvalid(Id(CFG_PARAM_SD_VITC_LINE_PGM_1 + i));
    for (unsigned i = 0; i < 12; ++i)
        resetIfInvalid(Id(CFG_PARAM_VITC_LINE_REC_1 + i));
}

void ConfigUpgrader::UpgradeTevoType()
{
    // Value 1 sets only the visibility, 2 only the server flag, and 3 clears both. Any other value
    // leaves the two parameters as they are.
    switch (snapshot_->GetIntegerParameterValue(CFG_PARAM_NET_MACHINE_TYPE)) {
    case 1:
        store_.SetParamValue(CFG_PARAM_TEVO_SERVER, 0u);
        store_.SetParamValue(CFG_PARAM_TEVO_VISIBILITY, 1u);
        break;
    case 2:
        store_.SetParamValue(CFG_PARAM_TEVO_SERVER, 1u);
        store_.SetParamValue(CFG_PARAM_TEVO_VISIBILITY, 0u);
        break;
    case 3:
        store_.SetParamValue(CFG_PARAM_TEVO_SERVER, 0u);
        store_.SetParamValue(CFG_PARAM_TEVO_VISIBILITY, 0u);
        break;
    default:
        break;
    }
}

void ConfigUpgrader::ResetLongGOP_DEPRECATED()
{
    for (CONFIGPARAM id : {CFG_PARAM_SECOND_CHIP_CODEC_ACTIVE_1, CFG_PARAM_SECOND_CHIP_CODEC_CHOICE_1,
                           CFG_PARAM_SECOND_CHIP_BITRATE_1})
        if (store_.CheckParamValue(id) != CFG_RC_OK)
            store_.ResetParam(id);
}

void ConfigUpgrader::Init3DEnabledParameter()
{
    store_.SetParamValue(CFG_PARAM_VIDEO_3D_ENABLED,
                         snapshot_->IsTrue(DEPRECATED_CFG_PARAM_TWIN_CHANNEL_ENABLED_PRIVATE) ? 1u : 0u);
}

void ConfigUpgrader::InitMultiviewer2LayoutParameter()
{
    // Layout 4 of the first multiviewer carries over as layout 1 of the second; other layouts are
    // not translated.
    if (snapshot_->IsEqual(CFG_PARAM_QS_GRIDLAYOUT, 4))
        store_.SetParamValue(CFG_PARAM_QS2_GRIDLAYOUT, 1u);
    else
        store_.ResetParam(CFG_PARAM_QS2_GRIDLAYOUT);
}

void ConfigUpgrader::ResetDB15OutputIfInvalid()
{
    if (snapshot_->CheckParamValue(CFG_PARAM_QS_DB15OUTPUT) != CFG_RC_OK)
        store_.ResetParam(CFG_PARAM_QS_DB15OUTPUT);
}

void ConfigUpgrader::InitDoramModeParameter()
{
    // When both older flags are set, the setting moves to mode 1 and the internal flag is cleared,
    // so the two are not active together. If either is missing, the internal flag keeps its value
    // and only the mode is reset.
    if (snapshot_->IsTrue(CFG_PARAM_INTERNAL_OFFSIDE_LINE_ENABLED) && snapshot_->IsTrue(DEPRECATED_CFG_PARAM_OFSL_EXTERNAL)) {
        store_.SetParamValue(CFG_PARAM_INTERNAL_OFFSIDE_LINE_ENABLED, 0u);
        store_.SetParamValue(CFG_PARAM_DORAM_MODE, 1u);
    } else {
        store_.ResetParam(CFG_PARAM_DORAM_MODE);
    }
}

} // namespace Qrv::Tavrolix::Configuration
