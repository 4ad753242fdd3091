#pragma once
// Client of the multiviewer module's UDP command service: one command
// datagram at a time, one reply datagram back, its status byte checked.
// Failures throw: std::system_error when no reply comes (errno of the
// receive), std::runtime_error for a refusal ("Cmd NACK, Status n"), a reply
// without status byte or one too short for its fields, std::invalid_argument
// for a bad argument (nothing is sent then).
#include <Vp4z/Types.h>

#include <ZuqUtils/CmdSender.h>
#include <ZuqUtils/Serializer.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Vp4z {

class Vp4zCmd {
public:
    // Command identifiers of the module.
    enum Command : std::uint16_t {
        CmdStart = 0x000F,
        CmdSetLoggerLevel = 0x0019,
        CmdEnableFrameBuffer = 0x8005,
        CmdClearFrameBuffer = 0x800D,
        CmdGetThumbnail = 0x8010,
        CmdSetThumbnail = 0x8011,
        CmdResetFilters = 0x8012,
        CmdRefreshBackground = 0x8014,
        CmdGetLayout = 0x8017,
        CmdSetLayout = 0x8018,
        CmdGetThumbnailsInput = 0x8019,
        CmdSetThumbnailsInput = 0x801A,
        CmdGetVideoPeaking = 0x801B,
        CmdSetVideoPeaking = 0x801C,
        CmdGetVideoInputLinkMask = 0x801D,
        CmdSetVideoInputLinkMask = 0x801E,
        CmdStoreConfig = 0x8020,
        CmdRestoreConfig = 0x8021,
        CmdGetThumbAudioPeaks = 0x8029,
        CmdGetAudioPAES = 0x802A,
        CmdGetAudioIn = 0x802B,
        CmdSetAudioIn = 0x802C,
        CmdGetAudioOut = 0x802D,
        CmdSetAudioOut = 0x802E,
        CmdGetChannelAudioPeaks = 0x802F,
        CmdGetBorder = 0x8030,
        CmdSetBorder = 0x8031,
        CmdGetTally = 0x8032,
        CmdSetTally = 0x8033,
        CmdGetPeaksDB = 0x8034,
        CmdMacAddrs = 0x8044,
        CmdIpParams = 0x8045,
        CmdIpOutStream = 0x8046,
        CmdIpInStream = 0x8047,
        CmdColorConversion = 0x804A,
        CmdSfpSpeed = 0x804B,
        CmdInputStd = 0x804C,
        CmdIpRxReset = 0x804D,
        CmdIpStatus = 0x804E,
        CmdFpgaConfigWords = 0x804F,
        CmdYondConfig = 0x8050,
        CmdSeamlessStatus = 0x8051,
        CmdIpOptions = 0x8052,
        CmdLLDPConfig = 0x8053,
        CmdRefreshAllYondRoutes = 0x8054,
        CmdRbf = 0xC001,
    };
    enum Direction : unsigned { Get = 0, Set = 1 };

    static constexpr unsigned NameField = 64;
    static constexpr unsigned RbfChunk = 1400;
    static constexpr unsigned PeaksDBWords = 512;
    // Words of the peaks table that one reply can carry after its header.
    static constexpr unsigned PeaksDBWordsInReply = (ZuqUtils::CmdBuffers::FrameSize - 4) / 4;

    // timeoutMs 0 waits for a reply without limit. Throws when the socket
    // cannot be made or the address is not a dotted IPv4 address.
    Vp4zCmd(unsigned int timeoutMs, const char* address, unsigned short port);
    ~Vp4zCmd();
    Vp4zCmd(const Vp4zCmd&) = delete;
    Vp4zCmd& operator=(const Vp4zCmd&) = delete;

    void Send(unsigned int command);
    void Send(unsigned int command, unsigned int value);

    void ClearFrameBuffer();
    void RefreshAllYondRoutes();
    void ResetFilters(unsigned index);
    void RefreshBackground(unsigned index);
    void StoreConfig();
    void RestoreConfig();
    void EnableFrameBuffer(bool a, bool b);
    void ThumnailConfig(unsigned dir, unsigned index, unsigned thumb, CThumbnail& thumbnail);
    void LayoutConfig(unsigned dir, unsigned index, LayoutId_t& layout, unsigned& standard);
    void ThumbnailsInput(unsigned dir, unsigned index, unsigned inputs[16]);
    void VideoPeaking(unsigned dir, unsigned index, unsigned& value);
    void VideoInputLinkMask(unsigned dir, unsigned index, unsigned& mask);
    void GetThumbAudioPeaks(unsigned a, unsigned b, unsigned peaks[16]);
    void GetAudioPAES(unsigned a, unsigned b, unsigned& value);
    void AudioInConfig(unsigned dir, unsigned index, CAudioIn& audio);
    void AudioOutConfig(unsigned dir, unsigned index, CAudioOut& audio);
    void GetChannelAudioPeaks(unsigned a, bool b, unsigned peaks[16]);
    void Border(unsigned dir, unsigned index, CBorder& border);
    void Tally(unsigned dir, unsigned index, CTally& tally);
    // Fills the words one reply carries (PeaksDBWordsInReply); the rest of
    // the caller's table is set to 0.
    void GetPeaksDB(unsigned peaks[PeaksDBWords]);
    void Start();
    void SetLoggerLevel(int level);
    void GetCurrentRbf(std::string& name);
    void GetRbfStatus(unsigned char& status, const std::string& name);
    // Sends an FPGA image: begin, chunks of 1,400 bytes by offset, close.
    void SendRbf(const std::string& path);
    void MacAddrs(CMacAddrs& macs);
    void IpParams(unsigned dir, CIpV4Config& config);
    void IpOutStream(unsigned dir, CIpOutStreamParams& params);
    void IpInStream(unsigned dir, CIpInStreamParams& params);
    void ColorConversionMode(unsigned dir, ColorConversion& conversion);
    void SfpSpeed(unsigned dir, SdioSpeed_t& speed);
    void InputStd(unsigned dir, unsigned& standard, unsigned standards[16], unsigned& last);
    void IpRxReset(unsigned dir, CIpInResetTiming& timing);
    void IpStatus(unsigned dir, CIpStatus& status);
    void FpgaConfigWords(CFpgaConfigWords& words);
    void YondConfig(unsigned dir, CYondConfig& config);
    void SeamlessStatus(CSeamlessStatus& status);
    void IpOptions(unsigned dir, CIpOptions& options);
    void LLDPConfig(unsigned dir, CLLDPConfig& config);

private:
    // Starts a request: the payload cursor back at its start.
    ZuqUtils::CSerializer& Request();
    // Sends the request written so far and checks the reply; the reply
    // cursor then stands after the status byte and `skip` further bytes.
    ZuqUtils::CSerializer& Exchange(std::uint16_t command, unsigned skip = 0);
    void PushName(const std::string& name);
    static void CheckDirection(unsigned dir);
    // Get-or-set of the commands that carry the direction in the payload.
    template <typename T> void Record(std::uint16_t command, unsigned dir, T& record);

    std::unique_ptr<ZuqUtils::CmdBuffers> m_buffers;
    std::unique_ptr<ZuqUtils::CmdSender> m_sender;
    std::unique_ptr<ZuqUtils::CSerializer> m_request;
    std::unique_ptr<ZuqUtils::CSerializer> m_reply;
};

} // namespace Vp4z
