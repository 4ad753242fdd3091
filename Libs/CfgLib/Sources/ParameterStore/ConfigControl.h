/*
 * Joins stored parameter values to the rules that give them meaning. The inline reads go straight
 * to the inherited Get and differ in how they report a failed read. Writes go through the virtual
 * SetParamValue overloads, which the audio exports use too. The applying and resetting flags
 * decide whether a controller on a live blob accepts writes, so an apply or a reset has to set
 * them around its writes. Init must run before validation, because it creates the two validators
 * that all controllers share. ExportToSim must run before ExportToSom, which reads the matrix the
 * first one stores.
 */
#pragma once
// The parameter controller: the raw store plus what a parameter means. It
// holds the server's hardware description and feature switches, validates,
// converts and writes values with their dependencies and change
// notification, and answers the derived questions of the board runtime and
// the validation rules.
//
// The typed reads and boolean tests are the board runtime's hot path: an
// identifier check, two table reads and one slot read, with no allocation
// and no lock. The controller takes no lock of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "Dependencies/Features.h"
#include "Dependencies/Notifier.h"
#include "Dependencies/ServerHardware.h"
#include "Dependencies/Version.h"
#include "ParameterStore/ConfigModel.h"
#include "ParameterStore/ConfigValues.h"
#include "Validation/Result.h"

namespace Qrv::Tavrolix::Configuration::Validation {
// Forward declarations are enough here because the class holds only static pointers to the
// validators. Code that calls through those pointers must include the full validator headers
// itself.
class ParameterValidator;
class ConfigurationValidator;
} // namespace Qrv::Tavrolix::Configuration::Validation

// The Get used by the inline reads below comes from the CConfigModel base. Static members further
// down belong to the process and not to one controller, so two controllers with different blobs
// still share the computed defaults, the lists and the validators.
class CConfigControl : public CConfigModel
{
public:
    using Features = Qrv::Tavrolix::Configuration::Features;
    using ServerHardware = Qrv::Tavrolix::Hardware::ServerHardware;
    using Result = Qrv::Tavrolix::Configuration::Validation::Result;
    using ParameterIdentifiers = Qrv::Tavrolix::Configuration::ParameterIdentifiers;
    using Version = Qrv::Tavrolix::Configuration::Version;

    // Size of the warnings table at the end of the class, so usable warning indexes run from 0 to
    // 255.
    static constexpr unsigned WarningCount = 256;

    // ---- Construction and access ------------------------------------------

    // A blob of its own, reset to every parameter's default (ResetConfig
    // with every category); default hardware description and features.
    CConfigControl();
    // Both arguments end up in value members and not in references, so the caller may pass
    // temporaries.
    CConfigControl(const ServerHardware& hardware, const Features& features);
    // Works on the given blob (the live shared configuration): no reset, and
    // writes are refused with 12571 outside an apply or a reset.
    CConfigControl(DataPointer&& data, const ServerHardware& hardware, const Features& features);
    // Declaring the copy operations and the destructor keeps the compiler from generating move
    // operations. A std::move on a controller therefore ends up here and copies.
    CConfigControl(const CConfigControl& other);
    // Replaces the state of an existing controller. References handed out earlier by Hardware,
    // GetFeatures and GetNotifier still point at this object's members, so their holders see
    // whatever the assignment puts there.
    CConfigControl& operator=(const CConfigControl& other);
    // The override shows that the base destructor is virtual, so deleting a controller through a
    // CConfigModel pointer runs this destructor as well.
    ~CConfigControl() override;

    // Builds the process-wide validators once, thread-safely (each pointer is
    // set only while still null), then clears the applying and resetting
    // flags and the warning table. Returns 0.
    int Init();

    // Passes Get's return code on unchanged. Use this form when a stored zero must be told apart
    // from a failed read, which GetIntegerParameterValue cannot do.
    CONFIGRETURNCODE GetParamValue(CONFIGPARAM id, unsigned int& value) const { return Get(id, value); }
    // Chosen for a char pointer. A buffer of unsigned char or std::uint8_t converts to void*
    // instead and selects the raw overload below, so the element type of the buffer decides
    // between text and raw reading.
    CONFIGRETURNCODE GetParamValue(CONFIGPARAM id, char* buffer, unsigned int length) const;
    CONFIGRETURNCODE GetParamValue(CONFIGPARAM id, void* buffer, unsigned int length) const;
    // No separate identifier is passed, so the record has to name the parameter on the way in and
    // carries the value on the way out.
    CONFIGRETURNCODE GetParamValue(PARAM_DATA& data) const;
    // A failed read gives 0, whatever Get may have left in the local. Callers get a usable number
    // without a check but cannot see the failure: ExportToSim, for example, treats an unreadable
    // recorder count as no recorders at all.
    unsigned int GetIntegerParameterValue(CONFIGPARAM id) const
    {
        unsigned int value = 0;
        return Get(id, value) == CFG_RC_OK ? value : 0;
    }
    // Returns nothing, so a caller gets no sign of a failed read. Set the four bytes to known
    // values before the call if that matters.
    void GetIPAddressFields(CONFIGPARAM id, unsigned char& a, unsigned char& b, unsigned char& c,
                            unsigned char& d) const;
    // Any nonzero value counts as true, so a stored 2 passes as well as a stored 1. A false result
    // can also mean that the read failed, so it does not prove that zero is stored.
    bool IsTrue(CONFIGPARAM id) const
    {
        unsigned int value = 0;
        return Get(id, value) == CFG_RC_OK && value != 0;
    }
    // A failed read matches nothing, not even an expected value of 0. That differs from comparing
    // GetIntegerParameterValue with 0, which is true for a failed read too.
    bool IsEqual(CONFIGPARAM id, unsigned int expected) const
    {
        unsigned int value = 0;
        return Get(id, value) == CFG_RC_OK && value == expected;
    }
    // Every bit of the mask must be set. With a stored 6, mask 2 gives 6 & 2 = 2 and passes, while
    // mask 3 gives 6 & 3 = 2 and fails. A mask of 0 passes for any readable parameter.
    bool IsMask(CONFIGPARAM id, unsigned int mask) const
    {
        unsigned int value = 0;
        return Get(id, value) == CFG_RC_OK && (value & mask) == mask;
    }
    // One shared bit is enough. A stored 6 with mask 3 gives 2 and passes here, although IsMask
    // refuses the same pair. A mask of 0 always fails.
    bool IsInMask(CONFIGPARAM id, unsigned int mask) const
    {
        unsigned int value = 0;
        return Get(id, value) == CFG_RC_OK && (value & mask) != 0;
    }
    // False for strings, raw values and identifiers without a row.
    bool IsEqualToDefaultValue(CONFIGPARAM id) const;
    // Refers to the member itself and not to a snapshot. The reference is valid as long as the
    // controller lives, and a later change of the member shows through it.
    const ServerHardware& Hardware() const { return hardware; }
    // The same lifetime rule applies as for Hardware. This class declares a setter for the
    // hardware but none for the features.
    const Features& GetFeatures() const { return features; }
    // Not const, so code holding a const controller cannot reach the notifier. The result is typed
    // as the Notifier base, which keeps callers independent of the NotifierImpl member behind it.
    Qrv::Tavrolix::Configuration::Notifier& GetNotifier() { return notifier; }

    // A derived class that overrides one SetParamValue overload hides the others from calls on the
    // derived type, unless it adds a using declaration for them.
    virtual CONFIGRETURNCODE SetParamValue(CONFIGPARAM id, unsigned int value, bool relative);
    virtual CONFIGRETURNCODE SetParamValue(CONFIGPARAM id, unsigned int value);
    // A plain literal 0 as the second argument fits this overload and the integer one equally
    // well, so the call does not compile. Write 0u for a number.
    virtual CONFIGRETURNCODE SetParamValue(CONFIGPARAM id, const char* text);
    // The count is in bytes and not in entries. ExportToSim passes 384 for its 192 two-byte matrix
    // entries, and ExportToSom passes 696 for its 348.
    virtual CONFIGRETURNCODE SetParamValue(CONFIGPARAM id, const void* bytes, unsigned int count);
    // The record is taken by non-const reference, so do not rely on it being unchanged after the
    // call.
    virtual CONFIGRETURNCODE SetParamValue(PARAM_DATA& data);
    void SetHardware(const ServerHardware& hardware);
    void NotifyParameterValueChanged(CONFIGPARAM id);

    // ---- Parameter data and availability ----------------------------------

    virtual CONFIGRETURNCODE GetParamData(PARAM_DATA& data) const;
    bool IsParamAvailable(CONFIGPARAM id) const;
    CONFIGRETURNCODE GetParamValueAvailability(CONFIGPARAM id, unsigned int value) const;
    // The value is both input and output. The method is const, so an adjusted value reaches the
    // caller and not the store.
    CONFIGRETURNCODE GetSecondLeverRangeValueAvailabilityForQuorra(unsigned int& value) const;
    void GetGbePhysicalInterfaceParamData(PARAM_DATA& data) const;
    void GetHorizontalFilterParamData(PARAM_DATA& data, unsigned int scratch) const;
    void GetQuadGridLayoutParamData(PARAMDESCRIPTOR& descriptor) const;
    void GetQuadGridCellParamData(CONFIGPARAM firstCell, PARAMDESCRIPTOR& descriptor) const;
    // This form receives the recorder and player ranges and the external input count from the
    // caller. The shorter overload has no such arguments and must get them from the controller.
    void GetQuadGridCellParamData(CONFIGPARAM firstCell, PARAMDESCRIPTOR& descriptor, unsigned int firstRecorder,
                                  unsigned int recorderCount, unsigned int firstPlayer, unsigned int playerCount,
                                  unsigned int externalInputCount) const;
    bool IsMultiviewerGridCellAvailable(unsigned int cell, CFG_VALUE_QS_GRIDLAYOUT layout) const;
    bool IsMultiviewerParameterAvailable(CONFIGPARAM id) const;
    bool IsPaintTargetOSDMonitoringAvailable() const;
    bool Is3GDualCablingAvailable() const;

    // ---- Value validation and conversion ----------------------------------

    Result ValidateParameterValue(CONFIGPARAM id, unsigned int value) const;
    Result ValidateParameterValue(CONFIGPARAM id, const char* text) const;
    // No byte count is passed, unlike in the raw SetParamValue, so the callee cannot detect a
    // short buffer. Pass a buffer of the parameter's full size.
    Result ValidateParameterValue(CONFIGPARAM id, const void* bytes) const;
    // With no value argument, the value under test can only be the one already stored.
    Result ValidateParameterValue(CONFIGPARAM id) const;
    // Gives a bare code where ValidateParameterValue gives a Result. A Result can also carry the
    // identifiers of the offending parameters, as the audio exports show, so prefer it when the
    // caller has to report which settings clash.
    CONFIGRETURNCODE CheckParamValue(CONFIGPARAM id, unsigned int value) const;
    CONFIGRETURNCODE CheckParamValue(CONFIGPARAM id) const;
    bool IsIntegerValueInBounds(CONFIGPARAM id, unsigned int value) const;
    // Takes the descriptor from the caller, which suits code that already holds one or wants to
    // test against bounds other than the current ones.
    bool IsIntegerValueInBounds(CONFIGPARAM id, unsigned int value, const PARAMDESCRIPTOR& descriptor) const;
    // The value is changed in place, so keep a copy if the original is still needed. The method is
    // not const and cannot be called on a const controller such as the reference passed to
    // CheckWarning.
    CONFIGRETURNCODE ConvertParameterValue(CONFIGPARAM id, unsigned int& value, int step);
    Result ValidateParameterValues() const;
    Result Validate() const;
    // The return code says what is wrong and the reference argument says where, so read the
    // identifier only after a code other than success.
    CONFIGRETURNCODE CheckConfig(CONFIGPARAM& offending) const;
    short CheckWarning(bool reset, short acknowledged, const CConfigControl& reference, bool checkOperators);
    short CheckWarning(bool reset, short acknowledged, const CConfigControl& reference);

    // ---- Dependency adapter and parameter reset ---------------------------

    void ApplyDependencies(CONFIGPARAM id);
    void UpdateDependentParameters(CONFIGPARAM id);
    CONFIGRETURNCODE UpdateDependentParametersSingleValues(CONFIGPARAM id);
    bool IsUserConfigResetRequiredWhenParameterIsChanged(CONFIGPARAM id) const;
    CONFIGRETURNCODE ResetParam(CONFIGPARAM id);
    // Arithmetic on an identifier yields an integer, so ResetParam(id + 1) selects this overload.
    // Cast back to CONFIGPARAM to reach the other one.
    CONFIGRETURNCODE ResetParam(unsigned int id);

    // Configuration upgrades: ConfigUpgrader (ConfigUpgrader.h).

    // ---- Default values ---------------------------------------------------

    void SetDefaultParameterValues();
    void InitKeywordFileList();
    CONFIGRETURNCODE CheckPushTargetValue(CONFIGPARAM id, unsigned int serial) const;
    void GetPushTargetValue(CONFIGPARAM id, unsigned int& value, int step) const;
    bool GetDabrimInfo(unsigned int serial, DABRIM_DESCR& description) const;
    // Looks up the position for a serial, the reverse of the next method. The bool is the only
    // sign of failure, so test it before using the position.
    bool GetDabrimPos(unsigned int serial, unsigned int& position) const;
    // The order of the arguments stays serial, then position, although here the serial is the
    // output and the position the input.
    bool GetDabrimSerialByPos(unsigned int& serial, unsigned int position) const;
    void GetDefaulDabrimValue(CONFIGPARAM id, unsigned int& value, int step) const;
    void GetGpiCtrlValue(CONFIGPARAM device, unsigned int& deviceValue, unsigned int& port, int step) const;
    CONFIGRETURNCODE GetDefaultValueForEditRecCtl(CONFIGPARAM editRecorder, CONFIGPARAM controller,
                                                  CONFIGPARAM secondaryController, unsigned int& value) const;
    bool IsControllerMatchingRs422Resource(CFG_VALUE_CTRL controller, CFG_VALUE_RES_422 resource) const;
    unsigned int GetParameterIndex(CONFIGPARAM first, CONFIGPARAM id) const;
    bool IsControllerPortAvailable(CONFIGPARAM port, CONFIGPARAM a, CONFIGPARAM b) const;
    unsigned int GetFirstPortForController(CFG_VALUE_CTRL controller) const;
    unsigned int GetDefaultControllerPortValue(CONFIGPARAM port, CONFIGPARAM a, CONFIGPARAM b) const;
    unsigned int GetDefaultOutputControllerPortValue(CONFIGPARAM port) const;
    unsigned int GetDefaultInputControllerPortValue(CONFIGPARAM port) const;
    unsigned int GetControllerPortDefaultValue(CONFIGPARAM controller) const;
    void ResetGbePhysicalInterfaceParameterIfInvalid();

    // ---- Loading, saving and applying configurations ----------------------

    CONFIGRETURNCODE Load(const char* path, LoadFilter filter);
    // The mask has 64 bits, so build high bits from a 64-bit constant, as in 1ULL << 40. Shifting
    // a plain int that far is undefined. The same holds for SetConfig and ResetConfig.
    CONFIGRETURNCODE Load(const char* path, unsigned long long mask);
    CONFIGRETURNCODE LoadWorkflowConfiguration(const char* path, unsigned long long mask);
    CONFIGRETURNCODE LoadAllParameters(const char* path);
    CONFIGRETURNCODE Save(const char* path, bool overwrite);
    void SetVersionParameter();
    // The candidate is not const, so an apply may adjust it. Do not reuse it afterwards as if it
    // still held the values that were passed in. The restriction is a pointer and so can be left
    // out with null.
    Result SetConfig(CConfigControl& candidate, unsigned long long mask, SECURITY_LEVEL level, bool force,
                     const ParameterIdentifiers* restriction);
    Result SetSimSom(CConfigControl& candidate);
    // The default constructor resets through this method. A virtual call made during construction
    // stays in this class, so an override in a derived class does not take part in that first
    // reset.
    virtual CONFIGRETURNCODE ResetConfig(unsigned long long mask, bool resetOnRequest);
    Result CheckGbeIPAddressesAreNotSwitched(const CConfigControl* candidate) const;

    // ---- User configuration reset -----------------------------------------

    void ResetUserConfiguration(CConfigControl& candidate);
    void UpdateEditRecRS422Ports();
    void IncrementIpIOValue();

    // ---- Audio input and output matrices ----------------------------------

    Result ExportToSim();
    // Reads the stored CFG_PARAM_SIM for the monitoring outputs and the recorder copies. Run
    // ExportToSim first after a change of recorder tracks, or those outputs follow the previous
    // input matrix.
    Result ExportToSom();

    // ---- Codec, bit-rate and monitoring-format settings -------------------

    unsigned int GetBoundedVideoBitRate(unsigned int requested, unsigned int codecChoice) const;
    void SetVideoBitRate(unsigned int requested);
    void SetCodec(unsigned int codecChoice, unsigned int videoMode, bool firstChipActive);
    void RefreshCodec(bool firstChipActive);
    void GetJ4ValidValues(bool& value0, bool& value1, bool& value2) const;
    unsigned int GetJ4HighestValidValue() const;
    // Takes value1 before value0, whereas GetJ4ValidValues starts with value0. All of these are
    // bool references, so swapped arguments compile without a warning.
    void GetJ3PlayerCharOUTValidValues(bool& value1, bool& value0) const;
    void GetJ3RecorderCharOUTValidValues(bool& value1, bool& value0) const;
    unsigned int GetJ3PlayerFormatValidValue() const;
    unsigned int GetJ3RecorderFormatValidValue() const;
    void SetJ3J4();

    // ---- Gigabit prioritization -------------------------------------------

    bool ComputeGigabitPrioritizationParameters(bool checkOnly);

    // ---- Mode, board and feature queries ----------------------------------

    bool IsCurrentModeSd() const;
    bool IsCurrentModeHd() const;
    bool IsHdMode720P() const;
    bool IsHdMode1080() const;
    bool IsHdMode1080I() const;
    bool IsHdMode1080P() const;
    bool IsUHdTv4K() const;
    bool IsShv8K() const;
    bool IsUHdTv4KOn4Stream() const;
    bool IsUHdTv4K2SI() const;
    bool IsSHV8KOn4Stream() const;
    bool Is3GDualMode3G() const;
    // Judges the value passed in instead of the stored one, so a setting can be tested before it
    // is written. Is3GDualModeDual has the same pair of forms.
    bool Is3GDualMode3G(unsigned int value) const;
    bool Is3GDualMode3GLevelA() const;
    bool Is3GDualMode3GLevelB() const;
    bool Is3GDualModeDual() const;
    bool Is3GDualModeDual(unsigned int value) const;
    bool IsCodecCfgDualFile() const;
    unsigned int GetCodecType() const;
    bool IsGv3() const;
    bool IsGv4() const;
    unsigned int GetPhysicalCodecCount() const;
    bool IsBrzx() const;
    bool IsKj3() const;
    bool IsKj3p() const;
    bool IsKj4() const;
    bool IsNf3() const;
    bool IsHardwareXDCamCapable() const;
    bool IsHardwareDualPowerCapable() const;
    bool HasXIPInterface() const;
    bool Has12GSDIInterface() const;
    bool IsWZ4KOrOlder() const;
    bool UseCustomGLKSyncDetector() const;
    bool IsGbeBoardDetected() const;
    bool IsKj3GbeDetected() const;
    bool IsLankorDetected() const;
    bool IsZgnDetected() const;
    bool IsZgnCapabilitySupported(unsigned int bit) const;
    bool IsZgn1GbeCapable() const;
    bool IsZgn10GbeCapable() const;
    unsigned int GetBitmapCodec() const;
    bool IsPlayoutLongGop() const;
    bool IsLongGopOnly() const;
    bool IsLowResAvailable() const;
    bool IsLongOpAvailable() const;
    bool IsIntraOnly() const;
    // Static, so the answer depends on the choice passed in and not on the configuration of some
    // controller.
    static bool IsAnHDCodec(CFG_VALUE_VIDEO_CODEC_CHOICE choice);
    bool Is10BitEncoding(unsigned int channel) const;
    bool IsGV41080pAndBitrateAbove250Mbps() const;
    bool UsingVideoPlayerResolutionAvailable() const;
    bool IsUpscalingPlayerUHD4KOn1080PConfig() const;
    unsigned int GetMultiviewer() const;
    bool HasMultiviewerHardware() const;
    bool IsVP4Multiviewer() const;
    bool IsMultiviewerVp4Mode() const;
    bool IsMultiviewerIsoFunctionalVp4Mode() const;
    unsigned int GetMultiviewerCount() const;
    unsigned int GetMultiviewerExternalInputCount() const;
    bool MultiviewerSDRConversionAvailable() const;
    bool IsModePyv() const;
    bool IsBaseConfigTrundel() const;
    // Shares its name with the member query above. This form takes the value from the caller and
    // needs no controller.
    static bool IsBaseConfigTrundel(unsigned int value);
    static bool IsAutomakeClipsAvailable(CFG_VALUE_BASE_CONFIG value);
    bool IsBitrateConfigurationExtended() const;
    bool AreNewCodecsAvailable() const;
    bool HasLiveToTape() const;
    bool IsInternalOffsideLineEnabled() const;
    bool IsDoramLiveModeEnabled() const;
    bool IsDoramZoomModeEnabled() const;
    bool IsDoramProtocolModeEnabled() const;
    bool IsAnDoramModeEnabled() const;
    bool HasTevoVisibility() const;
    bool IsEligibleServer() const;
    bool IsEligibleServerAtStartUp() const;
    bool HasCustomOffset() const;
    int GetCurrentOffsetToSecond() const;
    // The audio exports cap this count at 32 tracks, and at 16 when CFG_PARAM_NB_AUDIO_XFER_CODA
    // is 96, so a higher count routes no additional tracks there.
    unsigned int GetNbAudioMono() const;
    unsigned int GetNbXferPerChannel() const;
    AudioInputsConfiguration GetAudioInputsConfiguration() const;
    static unsigned int GetSameJ3FormatValueAsJ4(CFG_VALUE_MONITORING_J4 value);
    bool GetDolbyRecStatus(unsigned int& pairs, unsigned int& converters) const;
    void GetDolbyPlayStatus(unsigned int* bits, unsigned int size) const;
    unsigned int GetHorizontalFilter() const;
    static unsigned int BitrateToBytes(unsigned int megabits, int rate5994);
    void FeedProxyStreamingData(Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels& recorders,
                                Qrv::Tavrolix::Data::Servers::ProxyStreamingInfoChannels& players) const;

    // ---- Remote controller and operator queries ---------------------------

    unsigned int GetRemoteCount(unsigned int& first) const;
    unsigned int GetRemoteCount() const;
    unsigned int GetRemoteCountInPorts() const;
    unsigned int GetPortOfRemote(unsigned int remote) const;
    unsigned int GetActiveRemoteCountBoundedByPlayerCount() const;
    unsigned int GetHxqRemoteCount() const;
    bool IsArkuvaneOnly() const;
    static unsigned int ConvertResToCtrl(unsigned int resource);
    bool IsControllerDefinedOnRs422Port(CFG_VALUE_CTRL controller, unsigned int port) const;
    bool IsControllerDefinedOnAnyRs422Port(CFG_VALUE_CTRL controller) const;
    // The four tables have the same type. The compiler checks the 13 columns of a row, but neither
    // the number of rows nor the order in which the tables are passed, so callers must get both
    // right.
    void GetControllerPortAssociations(unsigned int players, unsigned int recorders,
                                       unsigned char (*playerMain)[13], unsigned char (*recorderMain)[13],
                                       unsigned char (*playerSecondary)[13], unsigned char (*recorderSecondary)[13],
                                       unsigned int remotePort, unsigned int& type11Players,
                                       unsigned int& controlledPlayers, unsigned int& controlledRecorders) const;
    bool IsPYVZUBCtrlEnabled() const;
    bool IsWXNZUBCtrlEnabled() const;
    bool IsDualPyvEnabled() const;
    bool IsMainDualOpRemote(short remote) const;
    bool IsActiveDualOpRemote(short remote) const;
    bool IsStandbyDualOpRemote(short remote) const;
    unsigned int GetOperatorConfigType(short remote) const;
    unsigned int GetDualOpRecorderCount(short remote) const;
    unsigned int GetDualOpFirstShortcut(short remote) const;
    unsigned int GetTimelineFirstUser() const;
    bool IsTimelineAvailable() const;
    void GetTimelineMonoPerTrackMetadata(unsigned int monoCount, unsigned int& minimum, unsigned int& maximum,
                                         unsigned int& defaultValue) const;
    unsigned int GetPostrollDuration(short user) const;
    static unsigned int GetRecorderNumberFromQuadChannel(unsigned int value);
    static bool IsRecorderGridValue(unsigned int value);
    static bool IsRecorderGpiInValue(unsigned int value);
    static unsigned int GetRecorderNumberFromGpiControlValue(unsigned int value);

    // ---- Super-slow-motion recording configurations -----------------------

    // The private super-slow-motion enumerator that the split parameters
    // describe (standard-definition table in SD, else high-definition); 0
    // when they describe none. The default of CFG_PARAM_SPYV_REC_PRIVATE.
    unsigned int GetSPYVRecDefaultValue() const;

    // ---- Super-slow-motion and codec configuration queries ----------------

    bool IsSPYV_2X_NotOn3G() const;
    bool IsSPYV_4X_NotOn3G() const;
    bool IsSPYV_6X_NotOn3G() const;
    bool IsSPYV_8X_NotOn3G() const;
    bool IsSPYV_10X_NotOn3G() const;
    bool IsSPYV_16X_NotOn3G() const;
    bool IsSPYV_2X_On3G() const;
    bool IsSPYV_4X_On3G() const;
    bool IsSPYV_6X_On3G() const;
    bool IsSPYV_8X_On3G() const;
    bool IsSPYV_16X_On3G() const;
    bool IsSPYV_UltraMotion() const;
    bool IsSPYV_On3G() const;
    bool IsSecondarySPYV_On3G() const;
    static bool IsSPYV_SD(unsigned int value);
    // Not static, unlike IsSPYV_SD, so the answer for a value may depend on the current
    // configuration and needs a controller.
    bool IsSPYV_HD(unsigned int value) const;
    bool IsSPYVDisabled() const;
    bool IsSPYVRecorder(unsigned int recorder) const;
    bool IsPrimarySPYVRecorder(unsigned int recorder) const;
    bool IsSecondarySPYVRecorder(unsigned int recorder) const;
    unsigned int GetRecType(unsigned int recorder) const;
    unsigned int GetRecType(unsigned int value, unsigned int recorder) const;
    unsigned int ConvertSpeedToInteger(unsigned int parameter) const;
    unsigned int GetRecorderCount() const;
    bool IsTwinChannelEnabled() const;
    bool IsCodecCfgDualChannel(bool* is1080p) const;
    unsigned int GetRecInfos(unsigned int recorderCount, unsigned int& spyvCount, unsigned int* streams,
                             unsigned int& extraCables, bool& isHd, unsigned char& factor3G) const;
    // Five arrays of the same type arrive without lengths. The caller must size each one for all
    // the channels it describes and keep their order, because the compiler can check neither.
    void GetNbVideoStreamInUse(unsigned int* recorderStreams, unsigned int* spyv3GStreams,
                               unsigned int* playerStreams, unsigned int* recorderLoad,
                               unsigned int* playerLoad) const;
    bool GetCodecCfgDualRecOrPlay(unsigned int channel, bool* dualRecorders, bool* dualSpyv3G, bool* dualPlayers,
                                  unsigned int* firstRecorderCodec, unsigned int* firstSpyv3GCodec,
                                  unsigned int* lastPlayerCodec) const;
    unsigned int GetCodecChnlForRecorder(unsigned int recorder, unsigned int* bitmaps, bool* dualRecorders,
                                         bool* dualSpyv3G, bool* dualPlayers, unsigned char* factor) const;
    int GetCodecChnlForPlayerModuleOut(unsigned int output, unsigned int* bitmap, bool* quad) const;
    bool IsCodecCfgDualRecStd(unsigned int channel) const;
    bool IsCodecCfgDualRecSPyvOn3G(unsigned int channel) const;
    bool IsCodecCfgDualRec(unsigned int channel) const;
    bool IsCodecCfgDualPlay(unsigned int channel) const;
    unsigned int GetExtraCableCount(unsigned int recorderCount) const;
    // Declared without const, as callers know it; changes nothing.
    bool RecRequiresMonitoringOnThirdChannel(unsigned int recorder, unsigned int& module);
    bool IsAllGv4ModuleChannelsActiveForSPYVRecorders(unsigned int module, unsigned int threshold) const;
    // Module 7 is the multiviewer.
    bool IsModules12_5G(short module) const;

    // ---- Embedded audio indexes, codec modes and mixes --------------------

    unsigned int GetIdxFirstEmbInputForRecorder(unsigned int recorder) const;
    // The recorder index starts at 0: ExportToSom passes k - 1 for recorder k. It skips a recorder
    // whose result lies at or beyond the end of the embedded outputs.
    unsigned int GetIdxFirstEmbOutputForRecorder(unsigned int recorder) const;
    // The result can be 0xFFFFFFFF when there is no index. ExportToSom tests for it before adding
    // an offset, since the sum would wrap round to a small, plausible output number.
    unsigned int GetIdxFirstEmbOutputForPlayer(unsigned int player) const;
    unsigned int GetAudioMonoCount(ESSENCEID essence) const;
    // Besides the returned mode, five results come back through the references, so a caller has to
    // supply variables for all of them.
    int GetCodecMode(unsigned int module, AV_CODEC_MODES_MIX_MODULE_ALLOWED& allowed, unsigned int& factor,
                     bool& pingPong, bool& dualFlag, bool& uhdFlag) const;
    bool IsPlayerCodecModePingPong() const;
    bool CheckMixAllowedByPlayerCodecMode(bool& withinModule, bool& acrossModules) const;
    bool CheckPlayersCodecSharing(unsigned char playerA, unsigned char playerB, unsigned char kind) const;
    bool CheckMixAllowedForPlayer(unsigned char player, AV_PLAY_MIX_IMPACTS_ON_PLAYOUT& impact) const;
    unsigned int GetNumberOfActivePlayerChannelsForGv4Module(unsigned int module) const;

    // ---- Channels configuration and codec layout ---------------------------

    // The snapshot of the channel layout (ParameterStore/ChannelsConfiguration.h).
    Qrv::Tavrolix::Channels::ChannelsConfiguration CreateChannelsConfiguration() const;

    // ---- Recorder storage distribution and block sizes --------------------

    unsigned int ComputeTrainBlockSize(ESSENCEID essence, unsigned int trainKind, bool& ok) const;

    // ---- Recorder codec channel search ------------------------------------

    // Runs the walk on a fresh snapshot; the changes the walk makes to its
    // record reach `params`.
    bool SearchCodecCnlBmpForRec(unsigned int recorder, SEARCH_CODEC_CHNL_PARAMS& params,
                                 const unsigned int* streamCounts, unsigned int* bitmaps,
                                 unsigned char* factorOut) const;
    // One overload for each direction, so a field added to the search record has to be copied in
    // both, or its value is lost on the way in or on the way back.
    static void ConvertSearchCodecChnlParams(const SEARCH_CODEC_CHNL_PARAMS& from,
                                             Qrv::Tavrolix::Channels::SearchCodecChnlParams& to);
    static void ConvertSearchCodecChnlParams(const Qrv::Tavrolix::Channels::SearchCodecChnlParams& from,
                                             SEARCH_CODEC_CHNL_PARAMS& to);

    // ---- Computed defaults and lists of the server --------------------------

    // Defaults computed once for the chassis (all 0 until
    // SetDefaultParameterValues): base configuration, a value kept for the
    // control application, the codec choice in SD and in the other modes,
    // and the resources of the first three RS-422 ports.
    static std::uint32_t mpDefaultParamValues_U32[7];
    // Together with the name size this makes 200 × 128 = 25,600 bytes of static storage.
    static constexpr unsigned KeywordFileSlots = 200;
    static constexpr unsigned KeywordNameSize = 128;
    // While mNbKeywordFile_U32 is still 0xFFFFFFFF it is no usable loop bound, because only slots
    // 0 to 199 exist. The list is shared by all controllers and the class takes no lock, so
    // callers must keep filling and reading apart.
    static char mpKeywordFileList_c[KeywordFileSlots][KeywordNameSize];
    // 0xFFFFFFFF until the keyword list is first built.
    static std::uint32_t mNbKeywordFile_U32;
    // Directory of the keyword files, under the file root.
    static constexpr const char* KeywordDirectory = "/mnt/APPS/data/kwd";
    // Push targets and file servers, filled by the control application.
    static constexpr unsigned PushListSize = 512;
    static constexpr unsigned DabrimListSize = 30;
    // No count is declared beside this table, unlike for the one below, so bound a scan by
    // PushListSize.
    static PUSH_TARGET_DESCR mpPushList_X[PushListSize];
    // Rule out the unset count of 0xFFFFFFFF, or stop at 30 entries, before looping here.
    // Otherwise the loop runs past the table.
    static DABRIM_DESCR mpDabrimList_X[DabrimListSize];
    // 0xFFFFFFFF until set.
    static std::uint32_t mNbDabrim_U32;

    // The gigabit connection status of the process, written and read through
    // CConfig::SetGbeConnectionStatus and GetGbeConnectionStatus; 0 at start.
    static std::uint32_t mGbeConnectionStatus_U32;

    // ---- Process-wide validators ------------------------------------------

    // Created by the first Init of the process and never released. Tests may
    // install their own before the first Init.
    static Qrv::Tavrolix::Configuration::Validation::ParameterValidator* parameterValidator;
    // Both validators are tested for null separately, so a test that installs only one still gets
    // the other from Init.
    static Qrv::Tavrolix::Configuration::Validation::ConfigurationValidator* configurationValidator;

protected:
    // Embedded audio source selectors: groups of 16 per channel, of which
    // the first GetNbAudioMono() (at most 16) exist.
    unsigned EmbeddedSource(unsigned requested, unsigned candidate, int step, unsigned channels) const;

    // Members are initialised in the order declared here, so features comes before hardware
    // although the constructors take them the other way round. An initialiser of features must not
    // read hardware.
    Features features;
    ServerHardware hardware;
    // Opens a live blob for writing during an apply. A path that left it set would keep the live
    // configuration writable afterwards.
    bool applying;
    // Does for a reset what applying does for an apply. The two are separate, so ending one does
    // not close the other.
    bool resetting;
    // One byte for each warning number, cleared by Init.
    std::uint8_t warnings[WarningCount];
    // A value member, so each controller has a notifier of its own.
    Qrv::Tavrolix::Configuration::NotifierImpl notifier;
};
