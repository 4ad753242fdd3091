#pragma once
// The microcode's side of the debug mailbox (1,280 bytes at 0x78F8 of the
// shared RAM): when the PC has re-armed it (answer word -1) and names a data
// id a provider serves, the block is written and the answer word set to the
// id. The eight input-block words that came with each request are recorded
// (the recent ones: a long run keeps no more than the board's other logs).
// Runs from the board's poll hook; tests may call Poll by hand.
#include <Sim/Board.h>
#include <Sim/DebugBlock.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace Sim {

class MicrocodeClips;
class SaveFetcher;

class DebugMailbox {
public:
    static constexpr std::size_t Offset = 0x78F8;
    static constexpr unsigned BlockSize = 1240;
    static constexpr unsigned InputSize = 32;
    static constexpr unsigned ChunkMax = 1235;
    using Block = std::array<std::uint8_t, BlockSize>;
    using Input = std::array<std::uint8_t, InputSize>;
    // Fills the block for a request (its input block as the PC posted it);
    // false: no answer this time.
    using Provider = std::function<bool(const Input& input, Block& block)>;

    // The same block at every request.
    static Provider FixedBlock(std::vector<std::uint8_t> bytes);
    // A record read in chunks: the chunk asked for in bytes 4-8 of the
    // input block, or a "start again" state when nothing is asked.
    static Provider ChunkedBlob(std::vector<std::uint8_t> blob);

    enum class Fault { None, RandomBytes, Late, Silent };

    explicit DebugMailbox(Board& board, bool installHook = true);
    ~DebugMailbox();
    DebugMailbox(const DebugMailbox&) = delete;
    DebugMailbox& operator=(const DebugMailbox&) = delete;

    void SetProvider(std::int32_t dataId, Provider provider);
    // Random bytes in place of the block; an answer only every `polls`
    // passes (late); no answer at all (silent).
    void SetFault(std::int32_t dataId, Fault fault, unsigned polls = 0);
    // One pass; true when it answered.
    bool Poll();

    std::vector<Input> Inputs() const;
    // The big-endian word `word` of an input block.
    static std::uint32_t Word(const Input& input, unsigned word);
    unsigned Answers() const;
    void ClearInputs();

private:
    struct Served {
        Provider provider;
        Fault fault = Fault::None;
        unsigned polls = 0;
        unsigned waited = 0;
    };
    struct Guard {
        std::mutex lock;
        DebugMailbox* self = nullptr;
    };

    Board& m_board;
    std::shared_ptr<Guard> m_guard = std::make_shared<Guard>();
    mutable std::mutex m_lock;
    std::map<std::int32_t, Served> m_served;
    std::vector<Input> m_inputs;
    unsigned m_answers = 0;
    std::mt19937 m_random{1234};
};
static_assert(DebugMailbox::BlockSize == DebugBlock::MailboxSize);

// The blocks the simulated microcode answers for each data id: the board
// states of a healthy idle server of the simulated configuration, and its
// own figures where the board has them.
namespace DebugFixtures {
std::vector<std::uint8_t> OsTasks(bool linux, std::uint8_t synchro);
// A task's record in the OS tasks' block (data id 0), in the list's slot
// `slot`.
struct TaskRecord {
    std::uint32_t index, priority, klass, v1, v2;
    const char* name; // cut to 16 characters
    std::int32_t state;
    std::uint32_t counters[5];
    std::uint32_t total[4]; // maximum, minimum, mean, last
    std::uint32_t exec[4];
};
void PutTask(DebugBlock& block, unsigned slot, const TaskRecord& task);
std::vector<std::uint8_t> HalInterrupts();
std::vector<std::uint8_t> SchedulerStatistics();
std::vector<std::uint8_t> FileSystemGeneral();
std::vector<std::uint8_t> FileSystemBlockStore(std::uint32_t store);
std::vector<std::uint8_t> FileGroups();
std::vector<std::uint8_t> Files();
std::vector<std::uint8_t> LogChannelTable();
// The gigabit board's block of a page (240-253) and sub-page; `alive` moves
// its alive counters.
std::vector<std::uint8_t> GigabitPage(unsigned page, std::uint8_t sub, std::uint32_t alive);
// The gigabit pages' providers (data ids 34-46): each answers the sub-page
// named in word 1 of the input block.
void InstallGigabit(DebugMailbox& mailbox);
// Installs the providers of every data id above on a responder, and those of
// InstallScreens.
void Install(DebugMailbox& mailbox);
// The microcode's figures of itself where the board has them, for a
// simulated run: the OS tasks (data 0: the uptime since the board started,
// the idle and mailbox tasks counting the responder's passes, the field
// task the fields worked, the data save task the board's save requests and
// fetches done), the interrupts (data 1: the field and line counters, the
// measured field period, the genlock's lateness and the fields missed), the
// profilers' hits (data 28: the fields worked), the SDTI area's global
// reference (the field counter, at every field) and, with `clips`, the clip
// handler's counters (data 31: the requests the microcode took from the
// PC's ring, its answers and its rings' indexes). `saves` and `clips` may be
// null (no save counts; a clip handler that has taken nothing).
void InstallLive(DebugMailbox& mailbox, Board& board, const SaveFetcher* saves, MicrocodeClips* clips = nullptr);
// The blocks the live providers answer.
struct LiveTasks {
    std::uint64_t uptimeSeconds = 0;
    std::uint64_t passes = 0, busyPasses = 0;
    std::uint64_t fieldsWorked = 0;
    std::uint32_t saveRequests = 0, savesDone = 0, savesFailed = 0;
};
// Chunk 0 holds tasks 0 to 2, chunk 1 task 3 and the end of the list.
std::vector<std::uint8_t> LiveOsTasks(const LiveTasks& live, std::uint8_t synchro, unsigned chunk);
std::vector<std::uint8_t> LiveHalInterrupts(const Board::Activity& activity, bool is50Hz);
// The writers (15-18), AV buffer (2), audio DSP (7, 27), SDTI (8, 9, 32),
// statistics (28), storage status (3) and gigabit profiling (33).
void InstallScreens(DebugMailbox& mailbox);
// Data 28, the microcode's statistics, its profilers' and VCNT monitors'
// hits those of `fields()` fields: in turns of 28 answers, every profiler
// and monitor record, then one block of each other kind.
DebugMailbox::Provider UcodeStatistics(std::function<std::uint64_t()> fields);
} // namespace DebugFixtures

} // namespace Sim
