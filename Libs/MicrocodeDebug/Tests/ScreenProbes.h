#pragma once
// Debug blocks with a value of its own in nearly every field, for the
// screens' tests: a value at the wrong offset, in the wrong width or byte
// order shows on the screen as another one. States and codes are chosen to
// reach the screens' rarer texts (error states, entries to skip, numbers
// without a name). A simulated microcode never answers these: its board
// states are those of a healthy idle server (Sim/Board/DebugFixtures*).
#include <cstdint>
#include <vector>

namespace ScreenProbes {

// Data id 0, the microcode's OS tasks (own OS or Linux) under a synchro byte.
std::vector<std::uint8_t> OsTasks(bool linux, std::uint8_t synchro);
// Data id 1, interrupts; a record of number 24 (to be ignored) among them.
std::vector<std::uint8_t> HalInterrupts();
// Data id 13, the data transfer scheduler's statistics.
std::vector<std::uint8_t> SchedulerStatistics();
// Data id 19, the file system: general, then block store `store`.
std::vector<std::uint8_t> FileSystemGeneral();
std::vector<std::uint8_t> FileSystemBlockStore(std::uint32_t store);
// Data ids 20 and 21, file groups and files.
std::vector<std::uint8_t> FileGroups();
std::vector<std::uint8_t> Files();
// Data id 11, the log channels' table (800 bytes, read in chunks).
std::vector<std::uint8_t> LogChannelTable();
// Data id 3 on a server with the storage unit: the Kj4 board's command and
// SFP counters, 14 words in host order (errors counted on SFP 0).
std::vector<std::uint8_t> StorageUnitDebugBlock();

// Player layouts of page 2: A XDCAM with a channel, B XDCAM without, C Intra.
enum class PlayerLayout { A, B, C };
// Data id 25, the player's block for `page` (0-10).
std::vector<std::uint8_t> PlayerPage(unsigned page, PlayerLayout layout = PlayerLayout::C);
// Data id 26, the recorder's block for `page` (0-7).
std::vector<std::uint8_t> RecorderPage(unsigned page);
// Data id 14, the reader's block of `kind` (0-5).
std::vector<std::uint8_t> ReaderBlock(unsigned kind);
// Data id 30, the current priority engine's whole structure (8,390 bytes),
// and the older engine's block for `page` (0-2).
std::vector<std::uint8_t> PriorityStructure();
std::vector<std::uint8_t> OlderPriorityPage(unsigned page);
// Data ids 22-24: reader interface (kind 0 general, 1 profiling), samples
// cache (0, 1), preload engine.
std::vector<std::uint8_t> ReaderInterfaceBlock(unsigned kind);
std::vector<std::uint8_t> SamplesCacheBlock(unsigned kind);
std::vector<std::uint8_t> PreloadEngineBlock();

// Data id 4, video codec module: the answer of a sub-page (0 to 15).
std::vector<std::uint8_t> CodecModulePage(std::uint32_t subPage, std::uint32_t module);
// Data id 5, video codec channel: five pages of an area from `firstPage`
// (page p holds the bytes p, p + 1, ...).
std::vector<std::uint8_t> CodecChannelPages(std::uint32_t channel, std::uint32_t area, std::uint32_t firstPage,
                                            bool cacheValid);
// Data id 6, audio codec: the characteristics (kind 0) of the board.
std::vector<std::uint8_t> AudioCodecCharacteristics();
// Data id 12, cache: the sub-page 0-3, 32 or 33.
std::vector<std::uint8_t> CacheSubPage(std::uint32_t subPage);
// Data id 29: a 2,272-byte channel table, and one chunk of it.
std::vector<std::uint8_t> ChannelTable();
std::vector<std::uint8_t> ChannelTableChunk(const std::vector<std::uint8_t>& table, std::uint32_t offset,
                                            std::uint32_t length, bool busy = false);
// Data id 31: the clip handler's counters.
std::vector<std::uint8_t> ClipHandlerCounters(bool valid);

// Data ids 34-46: the gigabit board's block of a page (240-253) and
// sub-page, its alive counters at `alive`; and the first 1,208 bytes of its
// shared RAM area (status bytes, alive counters, debug words, a crash
// report, the host-to-board mailbox).
std::vector<std::uint8_t> GigabitPage(unsigned page, std::uint8_t sub, std::uint32_t alive);
std::vector<std::uint8_t> GigabitArea(std::uint32_t alive);

} // namespace ScreenProbes
