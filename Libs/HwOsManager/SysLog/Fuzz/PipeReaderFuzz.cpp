// Random pipe bytes and positions through CPipeReader: whatever the board
// writes, the reader stays inside the pipe and its cache, and every message
// it yields is a proper C string of at most 199 characters.
#include "PipeReader.h"

#include <Sim/Board.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Sim::Board board;
    CPipeReader reader;
    reader.Configure(board.Proxy());
    std::size_t at = 0;
    auto byte = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    auto word = [&]() -> std::uint32_t {
        return static_cast<std::uint32_t>(byte()) << 24 | static_cast<std::uint32_t>(byte()) << 16 |
               static_cast<std::uint32_t>(byte()) << 8 | byte();
    };
    board.SetPositions(word() % 2100u, word() % 2100u);
    board.SetPipeActive(true);
    while (at < size) {
        const std::uint8_t op = byte();
        if (op < 16) {
            board.SetWritePosition(op < 4 ? word() : word() % SYSLOG_PIPE_SIZE);
        } else if (op < 32) {
            board.SetPipeActive(op & 1);
        } else if (op < 160) {
            const std::size_t length = (op - 32u) * 2u;
            const std::size_t take = length < size - at ? length : size - at;
            board.WriteRaw(data + at, take);
            at += take;
        } else {
            CSysLogMessage message;
            reader.ReadMessage(&message);
            if (message.mTextLength_U8 > 199 || std::strlen(message.GetText()) != message.mTextLength_U8) {
                std::abort();
            }
            if (reader.CacheSize() > CPipeReader::CacheCapacity || reader.GiveLoad() > 100) {
                std::abort();
            }
            // Once it has read with a valid write position, its own
            // position is back inside the pipe.
            if (!reader.WritePositionInvalid() && board.WritePosition() < SYSLOG_PIPE_SIZE &&
                board.Comram()->SysLog.channel.pipeActive != 0 && board.ReadPosition() >= SYSLOG_PIPE_SIZE) {
                std::abort();
            }
        }
    }
    board.SetPositions(0, 0);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Read and write positions, then operations: 16 to 31 set the pipe
    // active or not, 32 to 159 write (op - 32) x 2 bytes, 160 and above read
    // a message. Messages: big-endian size, channel, level, time, id, text.
    const auto packet = [](std::vector<std::uint8_t>& ops, std::uint32_t channel, const std::string& text) {
        std::vector<std::uint8_t> bytes;
        QrvFuzz::PutBe(bytes, SYSLOG_PACKET_HEAD_SIZE + text.size(), 4);
        QrvFuzz::PutBe(bytes, channel, 4);
        QrvFuzz::PutBe(bytes, 2, 4);
        QrvFuzz::PutBe(bytes, 123456, 4);
        QrvFuzz::PutBe(bytes, 7, 4);
        QrvFuzz::Put(bytes, text);
        if (bytes.size() % 2 != 0)
            bytes.push_back(0);
        ops.push_back(static_cast<std::uint8_t>(32 + bytes.size() / 2));
        ops.insert(ops.end(), bytes.begin(), bytes.end());
    };
    std::vector<std::uint8_t> messages(8, 0);
    messages.push_back(17);
    packet(messages, 12, "disk 2 ready");
    messages.push_back(200);
    packet(messages, 40, std::string(190, 'w'));
    packet(messages, 3, "x");
    messages.insert(messages.end(), {200, 201, 202});
    seeds.Add("messages", messages);
    std::vector<std::uint8_t> wrap{0, 0, 0x07, 0xD0, 0, 0, 0x07, 0xD0, 17};
    packet(wrap, 1, "across the end of the pipe");
    wrap.insert(wrap.end(), {0, 0, 0, 0, 0x30, 200, 3, 0xFF, 0xFF, 0xFF, 0xFF, 200, 16, 200});
    seeds.Add("wrap-and-bad-positions", wrap);
}
