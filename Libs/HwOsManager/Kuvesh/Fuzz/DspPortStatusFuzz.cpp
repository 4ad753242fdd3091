// Arbitrary buffer-status answers of the DSP serial driver, fed into the
// port manager's engine status and the serial ports' engine status: record
// counts and port numbers out of range never reach outside the ten entries.
#include <CeDspUart.h>
#include <IntrSer.h>
#include <Sim/Board.h>
#include <Sim/SerialMachine.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QrvFuzz.h"

namespace {

// The board's device operations, with the buffer-status answers replaced.
class FuzzedOps : public Sim::Board {
public:
    // Borrowed from the fuzzer for one input; null means the board's own answer stands.
    const std::uint8_t* answer = nullptr;
    std::size_t answerSize = 0;
    int Ioctl(int fd, unsigned long request, void* record) override
    {
        // The board answers first, so a request it refuses keeps its error and only successful
        // status answers are replaced.
        const int r = Sim::Board::Ioctl(fd, request, record);
        if (r == 0 && request == IOCTL_DSPUART_GETPORTBUFFERSTATUS && answer != nullptr) {
            const std::size_t room = 6 * sizeof(DSPUART_GETPORTBUFFERSTATUS_IOCTL);
            // Copies at most six records. A shorter input overwrites only the start: 10 bytes of
            // input leave the board's own values from byte 10 on.
            std::memcpy(record, answer, answerSize < room ? answerSize : room);
        }
        return r;
    }
};

// Built once and reused for every input. The board comes first because kernel refers to it and
// both ports are opened through it.
struct World {
    FuzzedOps board;
    Sim::SerialMachine kernel{board};
    cIntrSer dsp{0x92};
    cIntrSer other{0x95};

    World()
    {
        if (!kernel.Ok() || dsp.OpenSerialPort("fuzz", 9600, 0, 1, 0, 0, 3, false) != 0 ||
            other.OpenSerialPort("fuzz", 9600, 0, 0, 0, 0, 3, false) != 0)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    world.board.answer = data;
    world.board.answerSize = size;
    world.board.PushSerial(2, {0x20, 0x01, 0x21});
    SERIALENGINESTATUS status;
    std::memset(&status, 0, sizeof status);
    // The lowest bit of the first byte picks the flag, so 0x03 gives true; the size test keeps an
    // empty input from being read.
    cIntrSer::S_mpCeDspUart_O->GetDspSerialEngineStatus(size > 0 && (data[0] & 1) != 0, &status);
    if (cIntrSer::GetSerialEngineStatus(true, &status) == 0) {
        for (SERIALENGINESTATUSENTRY& entry : status.Entry_X) {
            // An entry may hold no port or one of the two opened here. Any other pointer means
            // that an answer steered the lookup outside the known ports.
            if (entry.pSer_O != nullptr && entry.pSer_O != &world.dsp && entry.pSer_O != &world.other)
                std::abort();
            if (entry.Valid_U8 != 0)
                cIntrSer::ReadAndProcessSerialData(&entry);
        }
    }
    // The input belongs to the fuzzer and is valid only during this call, so the pointer must not
    // stay behind.
    world.board.answer = nullptr;
    // Drains what is left of the pushed bytes so that one input does not affect the next.
    world.board.TakeSerial(2);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Up to six buffer-status records as the driver answers them.
    const auto answer = [](std::uint32_t records, std::uint32_t portBase, std::uint32_t level) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t r = 0; r < 6; ++r) {
            DSPUART_GETPORTBUFFERSTATUS_IOCTL status{};
            status.Port_U32 = portBase + r;
            // May wrap on purpose: a base of 0xFFFFFFFF gives 0xFFFFFFFF, then 0, 1, 2, 3 and 4.
            status.RxFifoLevel_U32 = level + r;
            status.RxFifoSize_U32 = 1024;
            status.TxRingFree_U32 = 512;
            status.TxRingSize_U32 = 1024;
            status.NbRecord_U32 = records;
            status.PortMask_U32 = 0x3F;
            QrvFuzz::PutRecord(bytes, status);
        }
        return bytes;
    };
    seeds.Add("two-ports", answer(2, 0, 3));
    seeds.Add("all-ports", answer(6, 0, 1000));
    // Claims 40 records where six are present, with port numbers 8 to 13.
    seeds.Add("out-of-range", answer(40, 8, 0xFFFFFFFFu));
}
