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
#include <vector>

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
    Sim::Board& board = MicrocodeSim::OpenedBoard();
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
        board.Start();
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
