// The real-time thread's per-field microcode work, each beside a baseline in
// the same run: the DSP effect flush with all 48 records dirty beside a
// 1,152-byte memcpy, the audio output module sending the output routing (its
// largest request) beside a 712-byte memcpy, and the gigabit channel's field
// count and completion check. Also the SDTI block transfer through the
// simulated microcode (byte-wise copies), as throughput.
#include "../Fuzz/SimFrontEnd.h"

#include <BrzAudio.h>
#include <BrzDsp.h>
#include <BrzGbe.h>
#include <BrzSdti.h>
#include <Sim/Microcode.h>
#include <Sim/MicrocodeSdti.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Both SDTI benchmarks share this one simulated microcode and peer. They are function statics,
// built at the first call, the microcode first because the peer attaches to it.
std::shared_ptr<Sim::SdtiPeer> SdtiMicrocode()
{
    static Sim::Microcode microcode(MicrocodeSim::Board());
    static auto peer = Sim::SdtiPeer::Attach(microcode);
    return peer;
}

std::uint8_t* Window()
{
    return reinterpret_cast<std::uint8_t*>(MicrocodeSim::Board().Comram());
}

void BM_DspFlushAllDirty(benchmark::State& state)
{
    MicrocodeSim::Board().Stop();
    cBrzDsp dsp0(0);
    std::uint16_t slide = 0;
    for (auto _ : state) {
        // Gives the records a new value on each pass; memset keeps only the low byte, so pass 257
        // writes 1 again, as pass 1 did.
        ++slide;
        for (unsigned k = 0; k < cBrzDsp::Units; ++k) {
            std::memset(cBrzDsp::S_mpDspEffectBuffer_X + cBrzDsp::RecordSize * k, static_cast<int>(slide), 8);
            // Marked again on each pass, so that every timed flush has all units to send.
            cBrzDsp::S_mpDspModified_U8[k] = 0x1F;
        }
        cBrzDsp::S_FlushComRam(MicrocodeSim::Board().Comram());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DspFlushAllDirty);

void BM_Memcpy1152(benchmark::State& state)
{
    std::vector<std::uint8_t> from(1152, 1);
    for (auto _ : state) {
        // Changes the source on each pass, and ClobberMemory below keeps the compiler from
        // dropping the copy as unread.
        ++from[0];
        std::memcpy(Window() + cBrzDsp::EffectsOffset, from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy1152);

void BM_AudioOutputRouting(benchmark::State& state)
{
    MicrocodeSim::Board().Stop(); // the test plays the microcode: free, and it takes at once
    std::uint8_t* block = Window() + CBrzAudioControl::BlockOffset;
    block[0] = 64;
    block[3] = 0;
    cBrzOut out;
    std::vector<std::uint8_t> routing(696, 3);
    CBrzAudioControl::DefAllSom(routing.data(), 696);
    for (auto _ : state) {
        // Requests the routing again on each pass; the 696-byte table itself is loaded once,
        // before the loop.
        CBrzAudioControl::SetSom();
        out.ItSendMdlCmd();
        // Plays the microcode taking the request, so the next pass starts with a free mailbox.
        block[1] = 0;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AudioOutputRouting);

void BM_Memcpy712(benchmark::State& state)
{
    std::vector<std::uint8_t> from(712, 1);
    for (auto _ : state) {
        ++from[0];
        // Starts 4 bytes into the block, past the bytes the routing benchmark sets by hand. The
        // 712 bytes are the 696 of the table and 16 more.
        std::memcpy(Window() + CBrzAudioControl::BlockOffset + 4, from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy712);

void BM_GbeFieldStep(benchmark::State& state)
{
    MicrocodeSim::Board().Stop(); // the command stays running
    CBrzGbe gbe;
    gbe.GbeSetCommandStatus(0, 0);
    // Sent once, outside the loop: the passes time the steps for a command that is still running,
    // not the sending.
    gbe.GbeSendCommand(0xFFFFFFFFu, 1, 0, nullptr, 0, nullptr);
    for (auto _ : state) {
        gbe.ProcessRTSendCmd();
        gbe.GbeCheckCommandStatus();
    }
    // With the board stopped nothing completes the command, so its status is put back by hand.
    gbe.GbeSetCommandStatus(0, 0);
}
BENCHMARK(BM_GbeFieldStep);

void BM_SdtiOutgoing(benchmark::State& state)
{
    Sim::Board& board = MicrocodeSim::Board();
    auto peer = SdtiMicrocode();
    board.SetResponderSpinning(true);
    board.Start();
    cBrzSdti sdti;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        // Read before the peer is armed, so that this pass's block cannot be counted too early and
        // waited for in vain.
        const auto before = peer->ReceivedCount();
        peer->Arm();
        while (sdti.WrRqDtSt() != 2) {
        }
        sdti.WrRqDt(data.data(), static_cast<unsigned>(data.size()));
        // A pass ends only when both sides are done: the peer has counted the block and the
        // module's transfer state is 1. A status of 16 seen meanwhile is answered with an empty
        // write.
        while (peer->ReceivedCount() == before || sdti.GetOutgoingTransferState() != 1)
            if (sdti.WrRqDtSt() == 16)
                sdti.WrRqDt(nullptr, 0);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    board.SetResponderSpinning(false);
}
// The transfer is shared with the board's threads, so the rate is taken over wall time and not
// over this thread's CPU time. One pass moves 65,536 bytes.
BENCHMARK(BM_SdtiOutgoing)->Arg(64 * 1024)->UseRealTime();

void BM_SdtiIncoming(benchmark::State& state)
{
    Sim::Board& board = MicrocodeSim::Board();
    auto peer = SdtiMicrocode();
    board.SetResponderSpinning(true);
    board.Start();
    cBrzSdti sdti;
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> data(size, 0xA5), into(size);
    for (auto _ : state) {
        // Taken before the block is queued, so that its completion shows as a change of the count.
        const unsigned done = peer->IncomingDone();
        peer->QueueIncoming(data);
        sdti.RstRdRqDt();
        bool given = false;
        while (peer->IncomingDone() == done || sdti.GetIncomingBlockState() != 1)
            if (sdti.RdRqDtSt() == 4 && !given) {
                // Status 4 may be seen on several polls; the flag makes sure the buffer is handed
                // over once per block.
                sdti.RdRqDt(into.data(), static_cast<unsigned>(size));
                given = true;
            }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    board.SetResponderSpinning(false);
}
BENCHMARK(BM_SdtiIncoming)->Arg(64 * 1024)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
