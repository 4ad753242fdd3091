#pragma once
// Random bytes as the microcode's answer in the codec zone: every status
// reader decodes them and the caches merge what they read; the answer's
// status byte and the module asked for come from the input too. Shared by
// the fuzz target and the tests' seeded run.
#include <GV4IPStreamingStatusCache.h>
#include <HwOsBase/ComRam.h>
#include <MMapSerializer.h>
#include <Sim/MicrocodeToolbox.h>
#include <UcodeApiCodecRecords.h>
#include <VCodecStatusCache.h>
#include <VcodecsManagement.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace CodecStatusFuzz {

namespace Ip = QRV::WZ::Hardware::GV4IPStreaming::Monitoring;
namespace Sdi = QRV::WZ::Hardware::VCodec::Monitoring;

// A record of the microcode filled from the bytes, as the toolbox unpacks it.
template <class Record>
Record FromBytes(const std::uint8_t* data, std::size_t size)
{
    Record record{};
    MMapSerializer::FromByte(record, 0, data, static_cast<unsigned>(size));
    return record;
}

inline void Touch(const Ip::StatusCache& ip, const Sdi::StatusCache& sdi, unsigned module)
{
    std::uint64_t sink = 0;
    for (unsigned p = 0; p < 3; ++p) {
        sink += ip.SFPInterfaceCRCErrors(module, p) + ip.SFPInterfaceMacAddress(module, p);
        sink += ip.SFPInterfaceMacAddressFormatted(module, p).size();
    }
    for (unsigned r = 0; r < 17; ++r) {
        sink += CVcodecsManagement::IPReceiverAudioInternalStateToString(
                    static_cast<unsigned char>(ip.AudioReceiverStatus(module, r)))
                    .size();
        sink += ip.MetadatasReceiverInputStreamsValidMask(module, r, r % 3);
        sink += static_cast<std::uint32_t>(ip.VideoReceiverInputStreamsDeltaUs(module, r));
    }
    sink += CVcodecsManagement::PTPEngineStateToString(ip.PTPStatus(module)).size();
    sink += sdi.SDIInputCRCErrors(module, module % 5);
    volatile std::uint64_t kept = sink;
    (void)kept;
}


inline void DecodeAndMerge(Sim::MicrocodeToolbox& sim, Ip::StatusCache& ip, Sdi::StatusCache& sdi,
                           const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const std::uint8_t module = data[0];
    // A status that says the command is still in work (pending, busy) would
    // only make every read wait out its time-out: those answer as a failure.
    const std::uint8_t status = data[1] < 0x40                                      ? 0
                                : data[1] == COMRAM_STATUS_PENDING || data[1] == COMRAM_STATUS_BUSY ? 0x40
                                                                                      : data[1];
    const std::vector<std::uint8_t> answer(data + 2, data + size);
    const std::uint8_t* bytes = data + 2;
    const std::size_t length = size - 2;
    // Straight through the decoders.
    Ip::IPInterfacesStatus interfaces =
        Ip::IPInterfacesStatusCacheReader::Decode(FromBytes<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS>(bytes, length));
    interfaces.Merge(Ip::IPInterfacesStatusCacheReader::Decode(
        FromBytes<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS>(bytes, length)));
    (void)interfaces.getMacAddressFormatted(module % 3);
    (void)Ip::IPInterfacesDHCPStatusCacheReader::Decode(
        FromBytes<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS>(bytes, length));
    (void)Ip::VideoIPInputsStatusCacheReader::Decode(
        FromBytes<UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS>(bytes, length));
    (void)Ip::AudioIPInputsStatusCacheReader::Decode(
        FromBytes<UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS>(bytes, length));
    (void)Ip::MetadatasIPInputsStatusCacheReader::Decode(
        FromBytes<UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS>(bytes, length));
    (void)Ip::PTPStatusCacheReader::Decode(FromBytes<UCODE_API_VCODEC_READ_GV4_PTP_STATUS>(bytes, length));
    (void)Sdi::SDIInputsStatusCacheReader::Decode(FromBytes<UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS>(bytes, length));

    // Through the toolbox, the codec zone and the caches.
    for (std::uint8_t command = 216; command <= 222; ++command) {
        sim.SetStatusImage(command, answer);
        sim.SetCodecStatus(command, status);
    }
    ip.ReadSFPInterfaceInfos(module);
    ip.ReadSFPInterfaceDHCPInfos(module);
    ip.ReadVideoReceiverInfos(module);
    ip.ReadAudioReceiverInfos(module);
    ip.ReadMetadatasReceiverInfos(module);
    ip.ReadPTPInfos(module);
    sdi.ReadInfos(module);
    if (data[1] & 1)
        ip.SFPInterfaceResetAllCounters();
    Touch(ip, sdi, module);
    Touch(ip, sdi, module % 8);
}

} // namespace CodecStatusFuzz
