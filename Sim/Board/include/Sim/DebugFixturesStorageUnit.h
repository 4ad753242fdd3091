#pragma once
// Data id 3 of the simulated microcode on a server with the external storage
// unit: the Kj4 codec board's command counters and SFP counters as 14 32-bit
// words in the board's own (host) byte order. Screen id 3 is the storage
// unit's screen or the internal storage's, both on data id 3: the provider
// answers by the storage model the browser reads (2: the storage unit; any
// other: the internal storage's status block).
#include <Sim/DebugMailbox.h>

#include <array>
#include <cstdint>
#include <functional>

namespace Sim::DebugFixtures {

// The words the storage unit's pages show: 0 commands pending, 1 free
// command slots, 2-7 and 8-13 the two SFP ports (CRC, overflow, generic
// errors, packets, pause frames, link state).
std::array<std::uint32_t, 14> StorageUnitDebugWords();
// The words laid out as the microcode answers them (host order).
std::vector<std::uint8_t> StorageUnitDebugBlock();
// Data id 3 chosen at each request by the storage model `model` gives: the
// words above for the storage unit (2), else `otherwise`.
DebugMailbox::Provider StorageDebugProvider(std::function<int()> model, DebugMailbox::Provider otherwise);
// The model Install's provider of data id 3 reads: the storage board (1)
// until set; the simulated program gives it the hardware description's.
void SetStorageModelSource(std::function<int()> model);
std::function<int()> StorageModelSource();

} // namespace Sim::DebugFixtures
