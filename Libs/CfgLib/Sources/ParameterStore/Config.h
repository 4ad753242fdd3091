#pragma once
// The server configuration object: one configuration line as the rest of the
// server uses it, a parameter controller with the operations that concern the
// server as a whole. The board runtime reads the configuration in force
// through GL_pConfig_O, which the control application creates and installs;
// it is null until then, and readers test it before every read.
//
// The operations are spread over one source file per concern: Config.cpp
// (construction, save with checks, line and path, copies, chassis and
// network type, gigabit status), ConfigControllers.cpp (who controls which
// channel, remotes and serial ports), ConfigCodecChannels.cpp (what a codec
// channel carries, embedded audio groups and transfer slots of a module),
// ConfigVideoFormats.cpp (picture sizes, filters, codec choices, effects),
// ConfigAudio.cpp (default audio routing, input and output kinds),
// ConfigVarId.cpp (variable-id import), ConfigDiskBandwidth.cpp (disk and
// RAID bandwidth).
//
// User slots are passed as 0 to 7, players and recorders as 0-based
// indexes; bit k of a user's masks stands for player, recorder or port k.
// Indexes beyond the server's 8 users, 6 players, 12 recorders and 6 RS-422
// ports, which a damaged configuration can hold, are answered as absent.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ParameterStore/ConfigControl.h"

// Chassis type as CFG_PARAM_CHASSIS_TYPE holds it, and the case type of the
// operator screens; both are plain numbers here.
enum CFG_VALUE_CHASSIS_TYPE : std::uint32_t;
enum WZ_CASE_TYPE : std::uint32_t;
// The target of a bitmap push or copy (1 selects the richer codecs).
enum CFG_VALUE_TARGET_CODEC : std::uint32_t;

// One row of the disk bandwidth table.
struct sDiskBwInfo
{
    std::string model;
    std::int32_t sizeKey = 0;
    std::int32_t secondKey = 0;
    std::int32_t thirdKey = 0;
    float bandwidth = 0.0f;
};

// The rows of the disk bandwidth table (comma-separated text, a header line
// first), in file order. A line of fewer than four fields, or whose keys or
// bandwidth are not numbers of their type, is skipped. A missing file gives
// no row.
std::vector<sDiskBwInfo> GetDiskBwInfoFromFile(const std::string& path);

// Names the parameters of a recorder's audio track (recorder 0 to 11; the
// track is not checked); CFG_PARAM_NONE for another recorder.
class CfgAudioHelper
{
public:
    static CONFIGPARAM GetParamInputMonoType(unsigned int recorder, unsigned int track);
    static CONFIGPARAM GetParamInputMonoValue(unsigned int recorder, unsigned int track);
    static CONFIGPARAM GetParamInputGainValue(unsigned int recorder, unsigned int track);
};

class CConfig : public CConfigControl
{
public:
    // A blob of its own, every parameter at its default.
    CConfig();
    CConfig(const ServerHardware& hardware, const Features& features);
    // Works on the given blob and keeps its values (the live shared
    // configuration).
    CConfig(DataPointer&& data, const ServerHardware& hardware, const Features& features);
    // A private copy (own blob), with the source's switches, hardware,
    // flags, warning table and notifier.
    CConfig(const CConfig& other) = default;
    ~CConfig() override;

    // Copies the values into this configuration's own blob (a configuration
    // over the shared blob writes them into shared memory), with the feature
    // switches and the hardware description. The applying and resetting
    // flags, the warning table and the observers stay this object's own.
    // Nothing is validated or notified.
    CConfig& operator=(const CConfig& other);
    // Exact copies: the target's model is assigned, so it gets a private copy
    // of the blob and stops working on any external one. Beware: an exact
    // copy into the live shared configuration detaches it from shared
    // memory; its later writes no longer reach the other processes.
    void ExactCopyTo(CConfig& target) const;
    void ExactCopyFrom(const CConfig& source);
    // Single-parameter copies through the validating setters.
    CONFIGRETURNCODE CopyNumericValueFrom(const CConfig& source, CONFIGPARAM id);
    void CopyRawValueFrom(const CConfig& source, CONFIGPARAM id);
    // Copies every detected-hardware and network-status parameter (bit 31 of
    // the row's high category word); string rows are skipped.
    void CopyHardwareFrom(const CConfig& source);

    // Unless skipChecks: the whole-configuration check and both audio matrix
    // exports must pass first (their code is returned and nothing is
    // written). Then the line file is written.
    CONFIGRETURNCODE Save(const char* path, bool overwrite, bool skipChecks);
    using CConfigControl::Save;

    bool IsBaseConfigQuorra() const;
    bool IsBaseConfigQuorra(unsigned int baseConfig) const;

    // The 0-based configuration line (CFG_PARAM_QRV_LINE).
    unsigned int GetLine() const;
    // The installed path of the line's file, "/mnt/APPS/data/setup/cfgNNNNN.lin"
    // with the line + 1, cut to `size` bytes with its terminator. Returns
    // `buffer`.
    char* GetPath(char* buffer, unsigned int size) const;

    static WZ_CASE_TYPE ChassisToCaseType(CFG_VALUE_CHASSIS_TYPE chassis);
    static CFG_VALUE_CHASSIS_TYPE CaseTypeToChassis(WZ_CASE_TYPE caseType);

    // Network type codes 0, 19, 20 and 21 read from CFG_PARAM_NET_TYPE; only
    // 0, 19 and 20 can be set.
    unsigned int GetNetworkType() const;
    CONFIGRETURNCODE SetNetworkType(unsigned int code);
    unsigned int GetMaxNetworkClips() const;

    // One status word for the whole process.
    void SetGbeConnectionStatus(unsigned int status);
    unsigned int GetGbeConnectionStatus() const;
    bool SetGigabitBandwithParameters();

    // ---- Controllers, remotes and serial ports ----------------------------

    // Hands channel `channel` (a player, or past the played players a
    // recorder) from one of the two users that play it to the other: 0 when
    // handed over, 1 when not.
    int SwitchCtrl(unsigned char channel);
    bool IsUserCtrlOnRes(unsigned char user, unsigned char player, unsigned int flags) const;
    bool IsCtrlOnRes(unsigned char player, unsigned int flags) const;
    bool IsCtrlOnRemote(unsigned char player) const;
    bool IsCtrlOnPlayer(unsigned char player) const;
    bool IsPlayerOnRemote(unsigned char player) const;
    // The outputs name the last user that matched; 255 for none.
    bool IsSecondaryCtrlOnPGM(unsigned char player, unsigned char& primaryUser, unsigned char& secondaryUser) const;
    bool IsSecondaryCtrlOnPGM(unsigned char player) const;
    bool IsSecondaryCtrlOnREC(unsigned char recorder, unsigned char& primaryUser, unsigned char& secondaryUser) const;
    // `players` is a mask of players.
    bool IsSecondaryCtrlOnAny(unsigned char players) const;
    // The user's main port bit 0 to 7 (6 and 7 are the RS-232 ports); -1.
    int GetMainComForUser(unsigned char user) const;
    // The user's first RS-422 port and its resource; (255, 0) when none.
    std::pair<std::uint8_t, std::uint32_t> GetMainPortAndController(unsigned char user) const;
    int GetUserComForRes(unsigned char user, unsigned int resource) const;
    unsigned char GetRemoteCountWrtRS422PortsAndPlayers() const;
    unsigned char GetRemoteCountInResourceUserMask() const;
    unsigned int GetRemoteCountWrtRS422PortsPlayersAndArkuvaneController() const;
    unsigned int GetMaxActivableRemoteCount() const;
    unsigned int GetRs422PortCount() const { return Rs422PortCount; }
    // First player of a user: a player bit (1 << k) or index k; -1 for a user
    // above 7, -2 when no player qualifies.
    int GetUserFirstCtrl(unsigned int user) const;
    int GetUserFirstPlay(unsigned int user) const;
    int GetUserFirstCtrlPlay(unsigned int user) const;
    int GetUserNumFirstCtrl(unsigned int user) const;
    int GetUserNumFirstPlay(unsigned int user) const;
    int GetUserNumFirstCtlPlay(unsigned int user) const;
    int GetUserFromDsp(unsigned char port) const;
    unsigned short GetUserCtrl(unsigned int user) const;
    unsigned char GetNbPlayAvailableForRemote() const;
    bool CheckSplitAllowedForSuccessivePlayer(unsigned char player) const;
    bool CheckTakeAllowedForPlayers(unsigned char from, unsigned char to) const;

    // ---- Codec channel mapping and embedded audio groups -------------------

    // What codec channel `channel` carries: kind 0 nothing, 1 recorder, 2
    // player, with the recorder's or player's index and the recorder's
    // stream; the picture quarter and the match flag when asked. 0, or -1
    // (kind, index or stream missing), -2 (neither codec module type), -3
    // (beyond the modules' channels).
    int GetRecPlayInfosForCodecChnl(unsigned int channel, unsigned char* kind, unsigned char* index,
                                    unsigned char* stream, unsigned char* quadrant, bool* flag) const;
    // The walk that hands the codec channels to the recorders' streams:
    // true with the recorder and stream when it reaches `channel`. May change
    // `params` (the caller's own record).
    bool SearchRecInfosForCodecChnl(unsigned int channel, SEARCH_CODEC_CHNL_PARAMS& params,
                                    const unsigned int* streams, unsigned char* recorder, unsigned char* stream,
                                    bool* flag) const;
    unsigned int GetChannelToSetOnJ3(unsigned int module) const;
    unsigned int Get4KTLQuadrantChnlIdOfPlayer(unsigned int player) const;
    unsigned int Get4KTLQuadrantChnlIdOfRecorder(unsigned int recorder) const;
    // `input` and `output` point at 4 group masks each.
    bool GetEmbeddedGroupToActivateForCodecModuleIn(unsigned int module, unsigned int* input,
                                                    unsigned int* output) const;
    bool GetEmbeddedGroupToActivateForCodecModuleOut(unsigned int module, unsigned int& first,
                                                     unsigned int& second) const;
    // The module's transfer slots (n of them, written to `slots` when
    // given); -1 when the module has none.
    int GetXferForModuleIn(unsigned int module, unsigned char* slots) const;
    int GetXferForModuleOut(unsigned int module, unsigned char* slots) const;
    unsigned int GetNbPhasesOfRecorder(unsigned int recorder) const;

    // ---- Video formats, codec choices and effects --------------------------

    // Channels are 0 to 7; a channel beyond them has codec type 0 and
    // takes no setting (12546).
    bool IsCurrentModeProgressive() const;
    bool IsVideoCodecHdIFrame(unsigned int channel) const;
    bool IsVideoCodecHdIField720P(unsigned int channel) const;
    bool IsVideoCodecSdIFrame(unsigned int channel) const;
    bool IsVideoCodecIFrame(unsigned int channel) const;
    bool IsVideoCodecSdDvcPro50(unsigned int channel) const;
    bool IsVideoCodecDvcProHDFrame(unsigned int channel) const;
    bool IsSpecificTimingRequestedForVideoCodecHdIFrame() const;
    bool IsSpecificTimingRequestedForVideoCodecHdIField720P() const;
    bool IsSpecificTimingRequestedForVideoCodecSdDvcPro50() const;
    CONFIGRETURNCODE SetHorizontalFilter(unsigned int width, unsigned int channel);
    unsigned int GetRecordedVideoLines(unsigned int channel) const;
    CONFIGRETURNCODE SetRecordedVideoLines(unsigned int lines, unsigned int channel);
    // Picture 0 main, 1 HD, 2 third chip; any other gives 0.
    unsigned int GetHorizontalFrameSize(unsigned char picture) const;
    unsigned int GetVerticalFrameSize(unsigned int channel, unsigned char picture) const;
    int GetDiffusionCodec(CONFIGPARAM& id, unsigned int& value) const;
    unsigned int GetDiffusionCodecIndex() const;
    unsigned int GetDiffusionCodecBitmap() const;
    // The row of a codec value in the multi-codec tables; 15179 for none.
    CONFIGRETURNCODE ExtractIndexFromMultiCodecTable(unsigned int codec, unsigned int& row) const;
    CONFIGRETURNCODE GetPushBitmapCodec(unsigned char& codec, unsigned int from, unsigned int to,
                                        CFG_VALUE_TARGET_CODEC target, bool forced) const;
    CONFIGRETURNCODE GetCopyBitmapCodec(unsigned char& codec, unsigned int from, unsigned int to,
                                        CFG_VALUE_TARGET_CODEC target, bool forced) const;
    unsigned int GetRequiredClearVideoType(unsigned int codec) const;
    bool IsClearVideoTrainRequired(unsigned int codec) const;
    bool IsFXAvailable(unsigned int effect) const;
    // Replaces every user's effect that is not available; 0.
    int CheckSpecialFX();

    // ---- Audio defaults and routing ----------------------------------------

    // Channels run from the first given to the smaller of first + count and
    // the recorder (at most 12) or player (at most 6) count; tracks from
    // `firstTrack` to the smaller of firstTrack + trackCount and the tracks
    // per channel. Refused writes are passed over.
    void ResetAudioInputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                   unsigned int trackCount, unsigned int perRecorder);
    void ResetAudioEmbeddedOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                            unsigned int trackCount, unsigned int perPlayer);
    void ResetAudioDigitalOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                           unsigned int trackCount, unsigned int total, unsigned int perPlayer);
    void ResetAudioAnalogOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                          unsigned int trackCount, unsigned int total, unsigned int perPlayer);
    void ResetAudioMadiOutputsToDefault(unsigned int first, unsigned int count, unsigned int firstTrack,
                                        unsigned int trackCount, unsigned int total);
    void ResetAudioOutputMonitoring();
    void ResetAudioToDefault();
    // Mode '1' (as recorder 0), 'A', 'D', 'E', 'M' (that input kind), 'N'
    // (none) or 'Y' (the alternate types).
    void SetAudioInputs(unsigned int first, unsigned int count, char mode);
    // Family 'E', 'D', 'A' or 'M'; action 'N' (none), 'Y' (Dolby swapped) or
    // any other (assigned).
    void SetAudioOutputs(unsigned int first, unsigned int count, char family, char action);
    void GetNbMaxAudioPerChannel(unsigned int tracks, unsigned int digitalInputs, unsigned int* embedded,
                                 unsigned int* digital, unsigned int* analog) const;
    // Marks the AES output pairs that carry Dolby audio; destinations beyond
    // the 16 AES outputs are not assigned.
    void GetDigitalDolbyPlay(unsigned char* pairs, unsigned int size) const;

    static const std::uint8_t S_mpLutAesToSim_U8[16];
    static const std::uint8_t S_mpLutAesFromSim_U8[16];
    static const std::uint8_t S_mpLutAes4U_U8[16];

    // ---- Variable-id import ------------------------------------------------

    // Reads "/mnt/APPS/data/user/varid.ini" (under the file root) and writes
    // the identifier length, uniqueness and format and the eight users'
    // network lists; a missing file gives their defaults. A line longer than
    // 299 characters is ignored whole, a list stops at 29 entries, and a
    // line's trailing carriage return is removed first. Returns 0.
    int ImportVarId();
    static constexpr const char* VarIdFile = "/mnt/APPS/data/user/varid.ini";

    // ---- Disk and RAID bandwidth -------------------------------------------

    // The lowest bandwidth of the table's rows that fit the disks present
    // (first fitting row per model), or 450 when none fits.
    std::int32_t ComputeRaidBandwidth(const std::string& path, std::uint32_t secondKey, std::uint32_t thirdKey,
                                      std::uint32_t size, const std::vector<std::string>& models) const;
    static constexpr std::int32_t DefaultRaidBandwidth = 450;

    static constexpr unsigned UserCount = 8;
    static constexpr unsigned PlayerSlots = 6;
    static constexpr unsigned RecorderSlots = 12;
    static constexpr unsigned Rs422PortCount = 6;

private:
    // Which players of a user qualify for the first-player questions.
    enum class PlayerKind { Control, Play, ControlPlay };
    int FirstPlayerOfUser(unsigned int user, PlayerKind kind) const;
    bool PlayerQualifies(unsigned int user, unsigned int player, PlayerKind kind) const;
    bool IsSecondaryCtrlOn(CONFIGPARAM controller, CONFIGPARAM secondaryController, CONFIGPARAM port,
                           CONFIGPARAM secondaryPort, CONFIGPARAM playedFirst, unsigned int channel,
                           unsigned char& primaryUser, unsigned char& secondaryUser) const;
    unsigned int RemotePortCount() const;
    // The player resolution when it applies, else 1.
    unsigned int PlayerResolution() const;
    unsigned int CodecTypeOf(unsigned int channel) const;
    void ResetAudioOutputsWithLimit(unsigned int family, unsigned int first, unsigned int count,
                                    unsigned int firstTrack, unsigned int trackCount, unsigned int total,
                                    unsigned int perPlayer);
    void SetTrack(CONFIGPARAM type, CONFIGPARAM value, CONFIGPARAM gain, unsigned int typeValue,
                  unsigned int number);
    void ClearTrack(CONFIGPARAM type, CONFIGPARAM gain);
    CONFIGRETURNCODE GetBitmapCodecOf(const std::uint8_t (&table)[6][6], unsigned char& codec, unsigned int from,
                                      unsigned int to, CFG_VALUE_TARGET_CODEC target, bool forced) const;
};

// The configuration in force (null until the application installs one). No
// operation of the configuration library writes it.
extern CConfig* GL_pConfig_O;
