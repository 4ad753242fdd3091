// Board states of the microcode's debug blocks, as the simulated microcode
// answers them: those of a healthy idle server of the simulated
// configuration (a Wz-Zub server with six recorders and six players, its
// clips on the 8,000 GB partition of the storage unit, no transfer under
// way), and the blocks the board itself has figures for.
#include "Sim/DebugMailbox.h"
#include "Sim/DebugBlock.h"
#include "Sim/DebugCodecFixtures.h"
#include "Sim/DebugFixturesMedia.h"
#include "Sim/DebugFixturesTevo.h"
#include "Sim/MicrocodeClips.h"
#include "Sim/SaveFetch.h"
#include "Sim/SharedRam.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace Sim::DebugFixtures {

void PutTask(DebugBlock& b, unsigned slot, const TaskRecord& t)
{
    const std::size_t off = 37 + 93 * slot;
    b.Be32(off, t.index).Be32(off + 4, t.priority).Be32(off + 8, t.klass).Be32(off + 12, t.v1).Be32(off + 16, t.v2);
    b.Text(off + 20, t.name, 16);
    b.Be32(off + 37, static_cast<std::uint32_t>(t.state));
    for (unsigned i = 0; i < 5; ++i)
        b.Be32(off + 41 + 4 * i, t.counters[i]);
    for (unsigned i = 0; i < 4; ++i) {
        b.Be32(off + 61 + 4 * i, t.total[i]);
        b.Be32(off + 77 + 4 * i, t.exec[i]);
    }
}

namespace {
// The SDTI information area of the shared RAM.
constexpr std::size_t SdtiInfosOffset = 0x1290;

// An hour of fields at 50 Hz: the fixtures' board has run that long.
constexpr std::uint32_t HourOfFields = 180'000;
constexpr std::uint32_t LinesPerField50 = 312;

// The storage unit's partition as the file system sees it: 953,714 blocks
// of 8 MB (8,000 GB), shared between the six recorders (17 % each for the
// first four, 16 % for the last two).
constexpr std::uint32_t PartitionBlocks = 953'714;
constexpr std::uint32_t BlockBytes = 8'388'608;
constexpr unsigned Recorders = 6;
std::uint32_t RecorderBlocks(unsigned recorder) { return PartitionBlocks / 100 * (recorder < 4 ? 17 : 16); }
// A block holds 33.554 fields of the recorders' 100 Mb/s intra coding.
constexpr std::uint32_t FieldsPerBlock = 33, FieldsPerBlockThousandths = 554;
std::uint32_t FieldsOf(std::uint32_t blocks)
{
    return static_cast<std::uint32_t>(std::uint64_t{blocks} * (FieldsPerBlock * 1000 + FieldsPerBlockThousandths) /
                                      1000);
}
} // namespace

std::vector<std::uint8_t> OsTasks(bool linux, std::uint8_t synchro)
{
    // An hour up, one processor about 3 % busy.
    DebugBlock b;
    b.Be32(0, linux ? 1 : 0).Be32(4, 0).Be32(8, 1).Be32(12, 3600).U8(16, synchro);
    b.Be32(17, 1).Be32(21, 31);
    if (linux) {
        const auto sleeping = static_cast<std::int32_t>(0xFFFFFF00u | 'S');
        PutTask(b, 0, {0, 120, 0, 1, 0x1, "kworker/0:1", sleeping, {7200, 3, 0, 0, 0}, {61, 3, 9, 8}, {58, 3, 8, 8}});
        PutTask(b, 1, {1, 50, 1, 0, 0x1, "uc_mailbox", sleeping, {3'600'000, 41, 3, 0, 0}, {95, 4, 12, 11},
                       {90, 4, 11, 10}});
    } else {
        PutTask(b, 0, {0, 0, 0, 0, 0, "tIdle", 0, {3'490'000, 3'490'000, 97, 0, 0}, {}, {}});
        PutTask(b, 1, {1, 200, 1, 0, 0, "tMailbox", 2, {108'000, 108'000, 3, 0, 0}, {}, {}});
    }
    b.Be32(37 + 93 * 2, 0xFFFFFFFFu);
    return b.Bytes();
}

std::vector<std::uint8_t> HalInterrupts()
{
    // The field and line interrupts, every one handled: as many software
    // occurrences as hardware ones and no miss. No other interrupt on an
    // idle server.
    DebugBlock b;
    b.Word(0, 0);
    const std::uint32_t lines = HourOfFields * LinesPerField50;
    const std::uint32_t records[8][8] = {
        {2, HourOfFields, 19'990, 20'010, HourOfFields, 0, 3, 12}, {3, lines, 64, 65, lines, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},                        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},                        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},                        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0}};
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned i = 0; i < 8; ++i)
            b.Word(1 + 8 * r + i, records[r][i]);
    return b.Bytes();
}

std::vector<std::uint8_t> SchedulerStatistics()
{
    // No transfer since the statistics were reset: no timing, no bandwidth
    // sample, nothing scheduled or pending, no error.
    DebugBlock b;
    b.Word(0, 1);
    return b.Bytes();
}

std::vector<std::uint8_t> FileSystemGeneral()
{
    // Every handle free: no clip on the partition.
    DebugBlock b;
    const std::uint32_t words[15] = {0,    1,    0x800, PartitionBlocks, 16,   BlockBytes, 1,   4096,
                                     4096, 2048, 2048,  512,             512,  8192,       8192};
    for (unsigned i = 0; i < 15; ++i)
        b.Word(i, words[i]);
    return b.Bytes();
}

std::vector<std::uint8_t> FileSystemBlockStore(std::uint32_t store)
{
    // Stores 0 to 5 are the recorders', all their blocks free; the others
    // hold nothing.
    DebugBlock b;
    b.Word(0, 1).Word(1, store);
    if (store >= Recorders)
        return b.Bytes();
    const std::uint32_t blocks = RecorderBlocks(store), fields = FieldsOf(blocks);
    b.Word(2, store + 1).Word(3, 64).Word(4, 16).Word(5, 1).Word(6, 12);
    b.Word(7, FieldsPerBlock).Word(8, FieldsPerBlockThousandths).Word(9, FieldsPerBlock).Word(10, FieldsPerBlockThousandths);
    b.Word(11, blocks).Word(12, blocks);
    for (unsigned w = 13; w <= 22; ++w)
        b.Word(w, fields);
    b.Word(23, 100);
    for (unsigned w = 24; w <= 27; ++w)
        b.Word(w, fields);
    b.Word(28, 0).Word(29, 0);
    b.Word(30, 1).Word(31, store);
    return b.Bytes();
}

std::vector<std::uint8_t> FileGroups()
{
    // No group and no alias made yet: every handle free.
    DebugBlock b;
    const std::uint32_t counts[8] = {64, 64, 0, 0, 0, 32, 32, 0};
    for (unsigned i = 0; i < 8; ++i)
        b.Word(1 + i, counts[i]);
    b.Word(9, 0).Word(78, 1);
    return b.Bytes();
}

std::vector<std::uint8_t> Files()
{
    // No file in use, no job waiting.
    DebugBlock b;
    b.Word(1, 0);
    for (unsigned r = 0; r < 4; ++r)
        b.Word(2 + 34 * r, r);
    return b.Bytes();
}

std::vector<std::uint8_t> LogChannelTable()
{
    // Every channel to the system log and the server's log at the normal
    // level, none to the serial line; the terminals' timings of an hour.
    DebugBlock b(800);
    for (unsigned c = 0; c < 56; ++c) {
        const std::uint8_t enabled[3] = {1, 0, 1};
        for (unsigned d = 0; d < 3; ++d) {
            b.U8(4 + 12 * c + 2 * d, enabled[d]);
            b.U8(5 + 12 * c + 2 * d, 1);
        }
    }
    const std::uint64_t terminals[4][4] = {{6, 14, 212, 3612}, {0, 0, 0, 0}, {3, 8, 95, 3612}, {2, 5, 40, 3612}};
    for (unsigned t = 0; t < 4; ++t)
        for (unsigned k = 0; k < 4; ++k)
            b.Be64(672 + 32 * t + 8 * k, terminals[t][k]);
    return b.Bytes();
}

// ---------------------------------------------------------------- live

std::vector<std::uint8_t> LiveOsTasks(const LiveTasks& live, std::uint8_t synchro, unsigned chunk)
{
    DebugBlock b;
    b.Be32(0, 0).Be32(4, 0).Be32(8, 3).Be32(12, static_cast<std::uint32_t>(live.uptimeSeconds)).U8(16, synchro);
    const std::uint64_t all = std::max<std::uint64_t>(live.passes, 1);
    const auto busyShare = static_cast<std::uint32_t>(live.busyPasses * 100 / all);
    b.Be32(17, 1).Be32(21, busyShare * 10).Be32(25, 0);
    auto low = [](std::uint64_t value) { return static_cast<std::uint32_t>(value); };
    const std::uint64_t idle = live.passes - std::min(live.passes, live.busyPasses);
    const TaskRecord tasks[] = {
        {0, 0, 0, 0, 0, "tIdle", 0, {low(idle), low(idle), 100 - busyShare, 0, 0}, {}, {}},
        {1, 200, 1, 0, 0, "tMailbox", 2, {low(live.busyPasses), low(live.busyPasses), busyShare, 0, 0}, {}, {}},
        {2, 250, 1, 0, 0, "tField", 2, {low(live.fieldsWorked), low(live.fieldsWorked), 0, 0, 0}, {}, {}},
        {3, 100, 1, 0, 0, "tDataSave", live.saveRequests != live.savesDone ? 0 : 2,
         {live.saveRequests, live.savesDone, 0, live.savesFailed, 0}, {}, {}},
    };
    constexpr unsigned PerChunk = 3;
    const unsigned first = chunk * PerChunk;
    unsigned slot = 0;
    for (unsigned k = first; k < std::size(tasks) && slot < PerChunk; ++k)
        PutTask(b, slot++, tasks[k]);
    if (slot < PerChunk)
        b.Be32(37 + 93 * slot, 0xFFFFFFFFu);
    return b.Bytes();
}

std::vector<std::uint8_t> LiveHalInterrupts(const Board::Activity& a, bool is50Hz)
{
    DebugBlock b;
    b.Word(0, 0);
    auto low = [](std::uint64_t value) { return static_cast<std::uint32_t>(value); };
    // A line lasts 64.1 us at 50 Hz, 63.7 us at 59.94 Hz.
    const std::uint32_t lineMin = is50Hz ? 64 : 63, lineMax = lineMin + 1;
    const std::uint32_t records[8][8] = {
        {2, low(a.fields), a.periodMinUs, a.periodMaxUs, low(a.fieldsWorked), low(a.missedFields), a.latenessMinUs,
         a.latenessMaxUs},
        {3, low(a.lines), lineMin, lineMax, low(a.lines), 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0}};
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned i = 0; i < 8; ++i)
            b.Word(1 + 8 * r + i, records[r][i]);
    return b.Bytes();
}

namespace {
void Copy(const std::vector<std::uint8_t>& bytes, DebugMailbox::Block& block)
{
    block.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
}

// The file system's general block, then its block stores one by one.
DebugMailbox::Provider FileSystem()
{
    auto next = std::make_shared<unsigned>(0);
    return [next](const DebugMailbox::Input&, DebugMailbox::Block& block) {
        const unsigned n = (*next)++ % (1 + Recorders);
        Copy(n == 0 ? FileSystemGeneral() : FileSystemBlockStore(n - 1), block);
        return true;
    };
}
} // namespace

void InstallLive(DebugMailbox& mailbox, Board& board, const SaveFetcher* saves, MicrocodeClips* clips)
{
    // The task list goes in chunks of three under a synchro byte: the next
    // chunk once the PC has taken the last one (it gives its synchro back in
    // byte 4 of the input block).
    struct Turn {
        std::uint8_t synchro = 1;
        unsigned chunk = 0;
    };
    auto turn = std::make_shared<Turn>();
    mailbox.SetProvider(0, [&board, saves, turn](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        if (input[4] == turn->synchro) {
            turn->chunk = (turn->chunk + 1) % 2;
            turn->synchro = static_cast<std::uint8_t>(turn->synchro + 1);
        }
        const Board::Activity a = board.GetActivity();
        LiveTasks live;
        live.uptimeSeconds = a.uptimeMs / 1000;
        live.passes = a.responderPasses;
        live.busyPasses = a.busyPasses;
        live.fieldsWorked = a.fieldsWorked;
        if (saves != nullptr) {
            live.saveRequests = saves->Requests();
            live.savesDone = saves->Completed();
            live.savesFailed = saves->Failed();
        }
        Copy(LiveOsTasks(live, turn->synchro, turn->chunk), block);
        return true;
    });
    mailbox.SetProvider(1, [&board](const DebugMailbox::Input&, DebugMailbox::Block& block) {
        Copy(LiveHalInterrupts(board.GetActivity(), board.LinesPerField() == 312), block);
        return true;
    });
    mailbox.SetProvider(28, UcodeStatistics([&board] { return board.GetActivity().fieldsWorked; }));
    // The SDTI information area that the SDTI page reads beside its block:
    // the link locked on the genlock, in phase, its global reference the
    // field counter, written at every field as the microcode does.
    board.AddFieldHook([fields = std::uint32_t{0}](Board& b) mutable {
        auto* infos = reinterpret_cast<std::uint8_t*>(b.Comram()) + SdtiInfosOffset;
        ++fields;
        SharedRam::CopyIn(infos + 18, &fields, sizeof fields);
        SharedRam::Store(infos + 26, 1);
        SharedRam::Store(infos + 27, 0);
        SharedRam::Store(infos + 28, 1);
    });
    if (clips != nullptr) {
        mailbox.SetProvider(31, [clips](const DebugMailbox::Input&, DebugMailbox::Block& block) {
            Copy(ClipHandlerCounters(clips->GetFigures()), block);
            return true;
        });
    }
}

void Install(DebugMailbox& mailbox)
{
    mailbox.SetProvider(0, DebugMailbox::FixedBlock(OsTasks(false, 1)));
    mailbox.SetProvider(1, DebugMailbox::FixedBlock(HalInterrupts()));
    mailbox.SetProvider(11, DebugMailbox::ChunkedBlob(LogChannelTable()));
    mailbox.SetProvider(13, DebugMailbox::FixedBlock(SchedulerStatistics()));
    mailbox.SetProvider(19, FileSystem());
    mailbox.SetProvider(20, DebugMailbox::FixedBlock(FileGroups()));
    mailbox.SetProvider(21, DebugMailbox::FixedBlock(Files()));
    InstallGigabit(mailbox);
    InstallCodec(mailbox);
    InstallScreens(mailbox);
    InstallMedia(mailbox);
    InstallTevo(mailbox);
}

} // namespace Sim::DebugFixtures
