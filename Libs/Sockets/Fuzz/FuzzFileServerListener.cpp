// The file server's answer to any sequence of the eight commands (and others),
// with a handler that keeps a small file: input is a series of
// [command u8][length u16 little-endian][payload].
#include <QRV/Communication/FileXfer.h>

#include <QRV/Generic/Memory/Frames.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QrvFuzz.h"

using namespace QRV::Communication::FileXfer;

// The input loop lives here; the server and its file are static, so state left by one input, such
// as an open transfer, is still there for the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static because the server keeps the pointer the handler gives at open and serves from it in
    // later commands.
    static std::vector<unsigned char> file(3000, 0x42);
    static FileExchange* server = [] {
        // Port 0 lets the system pick a free port. The last argument, chunk 0, makes the granted
        // chunk the whole 4096-byte buffer.
        auto* x = new FileExchange("tcp://127.0.0.1:0", 4096, 100, 0);
        x->RegisterHandler([](FileInfo& info) -> unsigned {
            switch (info.operation) {
            case OpOpenRead:
            case OpOpenReadContext:
                // File 1 is refused, so the path where a handler fails an open is reached.
                if (info.fileId == 1)
                    return 5;
                info.data = file.data();
                info.fileSize = static_cast<std::uint32_t>(file.size());
                return 0;
            case OpReadRequest:
                // Positions 3, 10, 17 and so on switch to serving in place, from the start of the
                // buffer and without advancing.
                if (info.position % 7 == 3)
                    info.operation = OpReadInPlace;
                // Positions 5, 16, 27 and so on answer status 9, which leaves the read position
                // where it was.
                return info.position % 11 == 5 ? 9 : 0;
            case OpFirstData:
            case OpData:
                if (info.size && info.data) {
                    // Reading the last byte shows at once if the size given goes beyond the
                    // payload.
                    volatile unsigned char sink = info.data[info.size - 1];
                    (void)sink;
                }
                return 0;
            default:
                return info.fileId == 2 ? 1 : 0;
            }
        });
        return x;
    }();
    std::size_t at = 0;
    while (at + 3 <= size) {
        const int command = data[at] % 9;
        const std::size_t length = data[at + 1] | (std::size_t(data[at + 2]) << 8);
        at += 3;
        // The announced length is cut to what remains: 500 announced with 20 left gives 20.
        const std::size_t n = length < size - at ? length : size - at;
        // A copy of exactly n bytes, so that a read past the payload leaves its heap block instead
        // of landing in the next command.
        std::vector<unsigned char> payload(data + at, data + at + n);
        at += n;
        QRV::Generic::Memory::MixedFrame reply(64);
        server->ServerListener(command, payload.empty() ? nullptr : payload.data(), static_cast<unsigned>(n), reply);
        std::vector<std::uint8_t> bytes;
        reply.ToBytes(bytes); // touches every served byte
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Commands, each: the command, a 16-bit little-endian length, the
    // payload (big-endian words).
    const auto command = [](std::vector<std::uint8_t>& run, int id, std::initializer_list<std::uint32_t> words,
                            const std::string& bytes = std::string()) {
        std::vector<std::uint8_t> payload;
        for (std::uint32_t word : words)
            QrvFuzz::PutBe(payload, word, 4);
        QrvFuzz::Put(payload, bytes);
        run.push_back(static_cast<std::uint8_t>(id));
        QrvFuzz::PutLe(run, payload.size(), 2);
        run.insert(run.end(), payload.begin(), payload.end());
    };
    std::vector<std::uint8_t> read;
    command(read, CmdConnect, {0});
    command(read, CmdRequestOpen, {0, 1});
    command(read, CmdRequestRead, {1000});
    // Only 2000 of the 3000 bytes remain after the first read, so this one is served short.
    command(read, CmdRequestRead, {2500});
    command(read, CmdCloseConnection, {0});
    seeds.Add("read", read);
    std::vector<std::uint8_t> write;
    command(write, CmdOpenConnection, {3, 0});
    command(write, CmdReceivedData, {3, 1, 0, 0, 5}, "hello");
    // Chunk 1 starts at position 5, right after the five bytes of "hello"; another value would be
    // out of sequence.
    command(write, CmdReceivedData, {3, 1, 1, 5, 3}, "abc");
    command(write, CmdCloseConnection, {3});
    command(write, CmdOpenConnectionWithContext, {1, 0, 7});
    seeds.Add("write", write);
}
