#pragma once
// Board states of the microcode's player, recorder, reader, priority and
// audio-video core debug blocks of a healthy idle server, as the simulated
// microcode answers them.
#include <Sim/DebugMailbox.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Sim::DebugFixtures {

// The player's block for `page` (0-10).
std::vector<std::uint8_t> PlayerPage(unsigned page);
// The recorder's block for `page` (0-7).
std::vector<std::uint8_t> RecorderPage(unsigned page);
// The reader's block of `kind` (0-5).
std::vector<std::uint8_t> ReaderBlock(unsigned kind);
// The priority engine's whole structure (8,390 bytes).
std::vector<std::uint8_t> PriorityStructure();
// Reader interface (kind 0 general, 1 profiling), samples cache (0, 1),
// preload engine.
std::vector<std::uint8_t> ReaderInterfaceBlock(unsigned kind);
std::vector<std::uint8_t> SamplesCacheBlock(unsigned kind);
std::vector<std::uint8_t> PreloadEngineBlock();

// The pages of a player or recorder, as the microcode steps through them:
// the forwarded PgDn (276) goes to the next page, PgUp (274) to the
// previous one; or, `cycling`, the next block at every answer (the kinds of
// the reader and the engines). Every command word received is recorded.
class PagedProvider {
public:
    explicit PagedProvider(std::vector<std::vector<std::uint8_t>> pages, bool cycling = false)
        : m_pages(std::move(pages)), m_cycling(cycling) {}
    bool Serve(const DebugMailbox::Input& input, DebugMailbox::Block& block);
    unsigned Page() const;
    std::vector<std::uint32_t> Words() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::vector<std::uint8_t>> m_pages;
    bool m_cycling;
    unsigned m_page = 0;
    bool m_served = false;
    std::vector<std::uint32_t> m_words;
};

// A provider over a shared PagedProvider (tests keep the pointer).
DebugMailbox::Provider Serve(std::shared_ptr<PagedProvider> provider);

// Installs the providers of data ids 14, 22-26 and 30 on a responder.
void InstallMedia(DebugMailbox& mailbox);

} // namespace Sim::DebugFixtures
