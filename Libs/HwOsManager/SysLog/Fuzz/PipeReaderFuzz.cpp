// Random pipe bytes and positions through CPipeReader: whatever the board
// writes, the reader stays inside the pipe and its cache, and every message
// it yields is a proper C string of at most 199 characters.
#include "PipeReader.h"

#include <Sim/Board.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
