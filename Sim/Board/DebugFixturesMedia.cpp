// The microcode's player, recorder, reader, priority and audio-video core
// debug blocks, as the simulated microcode of a healthy idle server answers
// them.
#include "Sim/DebugFixturesMedia.h"

#include <algorithm>

namespace Sim::DebugFixtures {
namespace {
// Big-endian puts that never leave the block.
struct Bytes {
    explicit Bytes(std::size_t size = DebugMailbox::BlockSize) : b(size, 0) {}
    Bytes& U8(std::size_t at, std::uint8_t v)
    {
        if (at < b.size())
            b[at] = v;
        return *this;
    }
    Bytes& U16(std::size_t at, std::uint16_t v) { return U8(at, std::uint8_t(v >> 8)).U8(at + 1, std::uint8_t(v)); }
    Bytes& U32(std::size_t at, std::uint32_t v) { return U16(at, std::uint16_t(v >> 16)).U16(at + 2, std::uint16_t(v)); }
    Bytes& U64(std::size_t at, std::uint64_t v) { return U32(at, std::uint32_t(v >> 32)).U32(at + 4, std::uint32_t(v)); }
    Bytes& Word(unsigned i, std::uint32_t v) { return U32(4u * i, v); }
    std::vector<std::uint8_t> b;
};

Bytes Head(unsigned page, std::uint8_t logical)
{
    Bytes b;
    b.U32(0, 1).U8(4, static_cast<std::uint8_t>(page)).U8(5, logical).U8(6, 1);
    return b;
}

// Probes never hit since the start: ids in order, no time measured.
void Profiles(Bytes& b, unsigned first, unsigned count, std::uint32_t unmeasuredMinimum)
{
    for (unsigned r = 0; r < count; ++r)
        b.U32(first + 28 * r, r).U32(first + 28 * r + 8, unmeasuredMinimum);
}
} // namespace

std::vector<std::uint8_t> PlayerPage(unsigned page)
{
    // Player 1 of six, Intra, idle: not running, nothing loaded (state
    // Off), at rest at field 0, no stream, nothing measured.
    Bytes b = Head(page, 1);
    b.U8(8, 0).U8(9, 0).U16(10, 0).U8(12, 0).U32(13, 0);
    switch (page) {
    case 0:
        b.U8(143, 0x03).U8(144, 1).U32(58, 1);
        b.U16(182, 1); // speed 0/1
        break;
    case 1:
        b.U16(175, 1).U16(179, 1).U16(183, 1); // speeds 0/1
        b.U32(193, 1).U32(205, 1).U32(230, 1).U32(242, 1); // positions x.0/1
        break;
    case 2:
        // One physical video channel, the player's (6 after the
        // recorders'), with its timecodes at rest and no effect.
        b.U8(143, 1).U8(145, 6).U32(58, 1);
        b.U8(643, 0).U8(644, 1).U16(645, 0);
        break;
    case 3:
        // Eight monos in two groups, none grabbed, not muted.
        b.U8(400, 2).U8(401, 0).U8(399, 0);
        for (unsigned slot = 0; slot < 8; ++slot)
            b.U8(402 + slot, 255);
        b.U32(58, 1);
        break;
    case 4: b.U32(30, 0); break; // no command since the start
    case 5: b.U8(26, 255); break; // no streaming
    case 6: Profiles(b, 30, 10, 0xFFFFFFFFu); break;
    case 7: Profiles(b, 30, 20, 0xFFFFFFFFu); break;
    case 9: Profiles(b, 30, 15, 0xFFFFFFFFu); break;
    case 10: b.U32(26, 0); break; // no stream
    default: break;
    }
    return b.b;
}

std::vector<std::uint8_t> RecorderPage(unsigned page)
{
    // Recorder 1 of six, idle and stopped without error: Pyv standard
    // recording of the high-resolution and low-resolution fluxes, nothing
    // written, no streaming, nothing measured.
    Bytes b = Head(page, 1);
    switch (page) {
    case 0:
        b.U8(41, 1).U8(17, 0x05).U8(19, 0x80).U8(20, 3).U8(21, 3).U8(22, 255).U8(23, 255).U8(24, 0);
        b.U8(13, 0).U8(14, 0).U8(8, 0).U8(34, 1).U8(65, 2).U32(79, 4);
        b.U16(45, 11); // the configured horizontal filter
        break;
    case 1:
        // The high-resolution writer of one video channel (0) and its four
        // audio channels (0 to 3); no file open.
        b.U8(18, 1).U8(47, 1).U8(48, 0).U8(117, 8).U64(109, 0xFF);
        b.U8(58, 4);
        for (unsigned k = 0; k < 4; ++k)
            b.U8(59 + k, static_cast<std::uint8_t>(k));
        break;
    case 4: b.U8(13, 255); break; // no streaming
    case 5: Profiles(b, 17, 10, 0); break;
    case 6: Profiles(b, 17, 19, 0xFFFFFFFFu); break;
    case 7: b.U32(13, 0); break; // no stream
    default: break;             // pages 2 and 3: no low-resolution file, no edit task
    }
    return b.b;
}

std::vector<std::uint8_t> ReaderBlock(unsigned kind)
{
    // No reader open: no variables, an empty window, no profiler hit.
    Bytes b;
    b.Word(0, 0).Word(1, kind);
    if (kind == 4)
        b.Word(8, 0).Word(9, 14);
    else if (kind == 1 || kind == 3 || kind == 5)
        for (unsigned e = 0; e < 5; ++e)
            b.Word(2 + 7 * e, 2); // no profiler of that kind
    return b.b;
}

std::vector<std::uint8_t> PriorityStructure()
{
    // The priority engine of an idle server: the storage's bandwidth sensed
    // (auto-sense on), the SDTI link's nominal, no reader or writer, nothing
    // pending or counted.
    Bytes b(8390);
    b.U32(0, 400).U32(4, 125).U32(8, 400).U32(12, 125).U32(16, 420).U32(20, 0).U32(24, 0).U32(28, 0);
    b.U8(32, 1).U8(33, 0);
    b.U32(42, 100).U32(46, 50).U32(50, 2);
    return b.b;
}

std::vector<std::uint8_t> ReaderInterfaceBlock(unsigned kind)
{
    // No reader interface in use: no channel active, no miss, no hit.
    Bytes b;
    b.Word(0, kind);
    if (kind == 0)
        b.Word(3, 1);
    return b.b;
}

std::vector<std::uint8_t> SamplesCacheBlock(unsigned kind)
{
    // Empty: room for 512 items and samples, none locked; no hit.
    Bytes b;
    b.Word(0, kind);
    if (kind == 0)
        b.Word(1, 0).Word(2, 0).Word(3, 512).Word(4, 0).Word(5, 0);
    return b.b;
}

std::vector<std::uint8_t> PreloadEngineBlock()
{
    // Both queues empty, every resource free.
    Bytes b;
    b.Word(0, 0).Word(8, 8).Word(9, 8).Word(10, 16).Word(11, 4);
    return b.b;
}

// ------------------------------------------------------------ providers

bool PagedProvider::Serve(const DebugMailbox::Input& input, DebugMailbox::Block& block)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const std::uint32_t word = DebugMailbox::Word(input, 0);
    if (word != 0)
        m_words.push_back(word);
    if (m_pages.empty())
        return false;
    // The microcode's own rule here: PgDn and PgUp step through the pages.
    if (m_cycling) {
        if (m_served)
            m_page = (m_page + 1) % m_pages.size();
        m_served = true;
    } else if (word == 276)
        m_page = (m_page + 1) % m_pages.size();
    else if (word == 274)
        m_page = (m_page + static_cast<unsigned>(m_pages.size()) - 1) % m_pages.size();
    block.fill(0);
    const auto& page = m_pages[m_page];
    std::copy_n(page.begin(), std::min(page.size(), block.size()), block.begin());
    return true;
}

unsigned PagedProvider::Page() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_page;
}

std::vector<std::uint32_t> PagedProvider::Words() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_words;
}

DebugMailbox::Provider Serve(std::shared_ptr<PagedProvider> provider)
{
    return [provider](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        return provider->Serve(input, block);
    };
}

namespace {
DebugMailbox::Provider Paged(std::vector<std::vector<std::uint8_t>> pages, bool cycling = false)
{
    return Serve(std::make_shared<PagedProvider>(std::move(pages), cycling));
}
} // namespace

void InstallMedia(DebugMailbox& mailbox)
{
    std::vector<std::vector<std::uint8_t>> player, recorder, reader;
    for (unsigned page : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u, 10u})
        player.push_back(PlayerPage(page));
    for (unsigned page = 0; page <= 7; ++page)
        recorder.push_back(RecorderPage(page));
    for (unsigned kind = 0; kind <= 5; ++kind)
        reader.push_back(ReaderBlock(kind));
    mailbox.SetProvider(14, Paged(std::move(reader), true));
    mailbox.SetProvider(22, Paged({ReaderInterfaceBlock(0), ReaderInterfaceBlock(1)}, true));
    mailbox.SetProvider(23, Paged({SamplesCacheBlock(0), SamplesCacheBlock(1)}, true));
    mailbox.SetProvider(24, DebugMailbox::FixedBlock(PreloadEngineBlock()));
    mailbox.SetProvider(25, Paged(std::move(player)));
    mailbox.SetProvider(26, Paged(std::move(recorder)));
    mailbox.SetProvider(30, DebugMailbox::ChunkedBlob(PriorityStructure()));
}

} // namespace Sim::DebugFixtures
