// Random command-6 replies (lengths, totals, flags, checksums) through
// GenericFileUpload into a temporary file: nothing is read past the transfer
// area, nothing is written past the toolbox's buffer, and the upload ends
// within the blocks the input scripts.
#include "SimFrontEnd.h"

#include <BrzToolBoxRecords.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "QrvFuzz.h"

namespace {

std::mutex s_lock;
std::vector<std::uint8_t> s_script;
std::size_t s_at = 0;

std::uint8_t Next()
{
    return s_at < s_script.size() ? s_script[s_at++] : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The microcode answers in this thread, as the toolbox polls.
    static Sim::Board& board = MicrocodeSim::SteppedBoard();
    static const bool started = [&] {
        // Each reply takes 14 bytes of the input; once they run out the
        // board flags the last block.
        board.SetCommandHandler(6, [](std::size_t, const std::vector<std::uint8_t>&) {
            std::lock_guard<std::mutex> guard(s_lock);
            Sim::Board::Reply reply;
            reply.data.assign(161, 0);
            const bool exhausted = s_at + 14 > s_script.size();
            reply.status = exhausted ? 0 : static_cast<std::uint8_t>(Next() % 8 == 0 ? 1 : 0);
            for (int i = 0; i < 4; ++i)
                reply.data[8 + i] = Next();  // length at byte 12
            for (int i = 0; i < 4; ++i)
                reply.data[16 + i] = Next(); // checksum at byte 20
            reply.data[156] = exhausted ? 1 : Next() & 1; // last-block flag at 160
            for (int i = 0; i < 4; ++i)
                reply.data[157 + i] = Next(); // total at 161
            return reply;
        });
        return true;
    }();
    (void)started;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_script.assign(data, data + std::min<std::size_t>(size, 14 * 64));
        s_at = 0;
        // The transfer area holds whatever the input says.
        std::uint8_t* window = reinterpret_cast<std::uint8_t*>(board.Comram());
        for (std::size_t i = 0; i < 1536; ++i)
            window[0x64E4 + i] = size != 0 ? data[i % size] : 0;
    }
    const std::string path = MicrocodeSim::Root() + "/upload.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    CBrzToolBox toolbox(SYS_CTL_BOARD_TYPE_0);
    const int result = toolbox.GenericFileUpload(file, 25, "/tmp/fuzz", nullptr);
    std::fclose(file);
    if (result < 0 || result > 10)
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // 14 bytes a reply: status choice, length, checksum, last-block flag,
    // total (little-endian words).
    const auto reply = [](std::vector<std::uint8_t>& bytes, std::uint8_t status, std::uint32_t length,
                          std::uint32_t checksum, bool last, std::uint32_t total) {
        bytes.push_back(status);
        QrvFuzz::PutLe(bytes, length, 4);
        QrvFuzz::PutLe(bytes, checksum, 4);
        bytes.push_back(last ? 1 : 0);
        QrvFuzz::PutLe(bytes, total, 4);
    };
    std::vector<std::uint8_t> upload;
    reply(upload, 1, 1536, 0x12345, false, 3000);
    reply(upload, 1, 1464, 0x1000, true, 3000);
    seeds.Add("two-blocks", upload);
    std::vector<std::uint8_t> odd;
    reply(odd, 8, 0xFFFFFFFFu, 0, false, 10);
    reply(odd, 1, 0, 0, false, 0);
    reply(odd, 3, 2000, 7, true, 1);
    seeds.Add("odd-lengths", odd);
}
