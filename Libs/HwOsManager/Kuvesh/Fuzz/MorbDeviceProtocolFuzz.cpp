// Arbitrary panel byte streams, cut at arbitrary points across calls: the
// state and the answers equal those of one call with the whole stream, no
// write leaves the state or the answer buffer (6 bytes per input byte).
#include "MorbDeviceProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QrvFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // Byte 0: the field count the caller's state starts with (above 64 on
    // purpose); byte 1: the seed of the cuts; the rest: the stream.
    const std::uint32_t fields = data[0];
    std::uint32_t seed = data[1] | 1u;
    const std::uint8_t* stream = data + 2;
    const std::size_t length = size - 2;
    if (length == 0)
        return 0;

    auto whole = std::make_unique<_MORB_REMOTE_PROTOCOL_STATE>();
    auto cut = std::make_unique<_MORB_REMOTE_PROTOCOL_STATE>();
    std::memset(whole.get(), 0, sizeof *whole);
    whole->NbField_U32 = fields;
    whole->AnswerAPending_U32 = 1;
    whole->AnswerBPending_U32 = 1;
    whole->AnswerAtPending_U32 = 1;
    std::memcpy(cut.get(), whole.get(), sizeof *whole);

    MorbDeviceProtocol one(nullptr);
    std::vector<std::uint8_t> answer(length * MORB_PANEL_ANSWER_PER_BYTE);
    std::int32_t changed = 0;
    std::uint32_t answerLength = 0;
    one.DecodeDeviceProtocol(static_cast<unsigned>(length), stream, whole.get(), &changed, &answerLength,
                             answer.data());
    if (answerLength > answer.size())
        std::abort();
    const std::vector<std::uint8_t> wholeAnswer(answer.begin(), answer.begin() + answerLength);

    MorbDeviceProtocol pieces(nullptr);
    std::vector<std::uint8_t> cutAnswer;
    for (std::size_t at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % 9, length - at);
        std::vector<std::uint8_t> out(n * MORB_PANEL_ANSWER_PER_BYTE);
        std::uint32_t outLength = 0;
        pieces.DecodeDeviceProtocol(static_cast<unsigned>(n), stream + at, cut.get(), &changed, &outLength,
                                    out.data());
        if (outLength > out.size())
            std::abort();
        cutAnswer.insert(cutAnswer.end(), out.begin(), out.begin() + outLength);
        at += n;
    }
    if (std::memcmp(whole.get(), cut.get(), sizeof *whole) != 0 || cutAnswer != wholeAnswer)
        std::abort();
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Field count, cut seed, then every command byte followed by a few
    // value bytes (each command takes its own frame length from them).
    std::vector<std::uint8_t> every{3, 17};
    for (unsigned command = 0; command < MorbDeviceProtocol::NbFrameLength; ++command) {
        every.push_back(static_cast<std::uint8_t>(command));
        for (unsigned i = 0; i < 6; ++i)
            every.push_back(static_cast<std::uint8_t>(command + i * 9));
    }
    seeds.Add("every-command", every);
    std::vector<std::uint8_t> text{70, 5};
    for (unsigned i = 0; i < 400; ++i)
        text.push_back(static_cast<std::uint8_t>(i % 5 == 0 ? 'A' + i % 26 : i % 80));
    seeds.Add("long-stream", text);
}
