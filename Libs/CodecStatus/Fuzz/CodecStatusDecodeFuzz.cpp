// The codec status decoding under libFuzzer, on the simulated board (its
// microcode answered in this thread).
#include "CodecStatusDecodeFuzz.h"
#include "SimFrontEnd.h"

#include "QrvFuzz.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Commands are answered in this thread as they are posted.
    static Sim::Board& board = MicrocodeSim::SteppedBoard();
    static Sim::MicrocodeToolbox* sim = new Sim::MicrocodeToolbox(board);
    static auto* ip = new QRV::WZ::Hardware::GV4IPStreaming::Monitoring::StatusCache;
    static auto* sdi = new QRV::WZ::Hardware::VCodec::Monitoring::StatusCache;
    CodecStatusFuzz::DecodeAndMerge(*sim, *ip, *sdi, data, size);
    return 0;
}

namespace {

// A record of the microcode with patterned values, as the microcode writes it.
template <class Record>
std::vector<std::uint8_t> Answer(std::uint8_t module, std::uint8_t status, unsigned pattern)
{
    Record record{};
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<unsigned char>((i * pattern) >> 2);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(MMapSerializer::ToByte(record, 0, nullptr, 0)));
    MMapSerializer::ToByte(record, 0, image.data(), static_cast<unsigned>(image.size()));
    image.insert(image.begin(), {module, status});
    return image;
}

} // namespace

QRV_FUZZ_SEEDS(seeds)
{
    // Module, status byte, then the answer as each status command's record.
    seeds.Add("interfaces", Answer<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_STATUS>(1, 0, 3));
    seeds.Add("dhcp", Answer<UCODE_API_VCODEC_READ_GV4_IP_INTERFACES_DHCP_STATUS>(2, 1, 5));
    seeds.Add("video-inputs", Answer<UCODE_API_VCODEC_READ_GV4_VIDEO_IP_INPUTS_STATUS>(3, 0, 7));
    seeds.Add("audio-inputs", Answer<UCODE_API_VCODEC_READ_GV4_AUDIO_IP_INPUTS_STATUS>(4, 2, 11));
    seeds.Add("metadata-inputs", Answer<UCODE_API_VCODEC_READ_GV4_METADATAS_IP_INPUTS_STATUS>(5, 0, 13));
    seeds.Add("ptp", Answer<UCODE_API_VCODEC_READ_GV4_PTP_STATUS>(6, 0, 17));
    seeds.Add("sdi-inputs", Answer<UCODE_API_VCODEC_READ_SDI_INPUTS_STATUS>(7, 0x41, 19));
}
