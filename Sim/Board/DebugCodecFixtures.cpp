// Debug blocks of the codec and cache screens, as the simulated microcode
// of a healthy idle server answers them.
#include "Sim/DebugCodecFixtures.h"
#include "Sim/DebugBlock.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace Sim::DebugFixtures {
namespace {

// The server's eight video codec modules: 12G-SDI modules of the older
// module type (0), modules 0 to 2 recording (the six recorders, two
// channels each) and 3 to 5 playing, 6 and 7 spare.
constexpr unsigned Modules = 8, ChannelsPerModule = 4;

std::vector<std::uint8_t> Slice(std::uint32_t kind, unsigned first, unsigned size, unsigned recordWords,
                                const std::vector<std::array<std::uint32_t, 7>>& table)
{
    DebugBlock b;
    b.Word(0, kind);
    for (unsigned i = 0; i < 32; ++i) {
        const unsigned index = (first + i) % size;
        const unsigned o = 4 + 4 * recordWords * i;
        b.Be32(o, index);
        for (unsigned w = 1; w < recordWords; ++w)
            b.Be32(o + 4 * w, table[index][w - 1]);
    }
    return b.Bytes();
}
} // namespace

std::vector<std::uint8_t> CodecModulePage(std::uint32_t subPage, std::uint32_t module)
{
    DebugBlock b;
    b.Word(0, subPage).Word(1, module).Word(2, 1);
    switch (subPage) {
    case 0:
        // The monitoring bytes of four channels: no repeat, no error.
        b.Be32(12, 0x0008).Be32(16, 4).Be32(20, 4);
        break;
    case 1:
        // No repeat, no time-out, the encoders idle.
        b.Be32(12, Modules).Be32(16, ChannelsPerModule);
        break;
    case 2:
        b.Be32(8, 1).Be32(12, 0).Text(16, "CODV").Text(21, "V4.2").U8(26, 0x02).U8(27, 0x01);
        b.U8(28, 0x31).Text(29, "GME").Be16(32, 0x0003);
        b.Be32(42, 0x0A).Be32(46, 0x03).Be32(50, 0x24).Be32(54, 0x03).Be32(58, 0x12).Be32(62, 0x02);
        // Output, audio mode; no XDCAM, no low-resolution control, no
        // extension, no special feature.
        b.Be32(66, 0x01).Be32(70, 0x01);
        // 1080i at 50 Hz, the module recording or playing.
        b.Be32(90, 0x05).Be32(94, 0x01).Be32(98, module < 3 ? 0 : 1);
        // The low-resolution encoder: 270 lines, 1.5 Mb/s, 128 kb/s, four
        // stereo pairs.
        b.Be32(106, 2).Be32(110, 1500).Be32(118, 1).Be32(130, 4);
        break;
    case 3:
        b.Be32(8, 1).Be32(12, 0x400).Be32(272, 256);
        break;
    case 4:
        // History off: nothing recorded.
        b.Be32(12, 0);
        break;
    case 5: b.Be32(12, 0).Be32(16, 16); break;
    default:
        // The IP streaming, PTP and monitoring pages: an SDI module has no
        // IP interface, stream or PTP engine.
        break;
    }
    return b.Bytes();
}

std::vector<std::uint8_t> CodecChannelPages(std::uint32_t channel, std::uint32_t area, std::uint32_t firstPage,
                                            bool cacheValid)
{
    // The cached pages of an idle channel hold zeros; no filter.
    DebugBlock b;
    b.Be32(0, channel).Be32(4, cacheValid ? 1 : 0).Be32(8, 0).Be32(28, area);
    for (unsigned p = 0; p < 5; ++p) {
        const unsigned page = (firstPage + p) % 64;
        b.Be32(32 + 36 * p, page * 32);
    }
    return b.Bytes();
}

std::vector<std::uint8_t> AudioCodecCharacteristics()
{
    // The audio board of the server: 16 embedded, 8 analog, 8 digital and 4
    // MADI inputs and outputs around 8 internal buffers.
    DebugBlock b;
    b.Word(0, 0);
    const std::uint32_t words[21] = {0x41, 0x43, 0x02, 0x07, 0x03, 0x01, 0x00, 0x00, 0x00, 2, 3,
                                     1,    16,   8,    8,    4,    8,    16,   8,    8,    4};
    for (unsigned w = 0; w < 21; ++w)
        b.Word(1 + w, words[w]);
    return b.Bytes();
}

std::vector<std::uint8_t> CacheSubPage(std::uint32_t subPage)
{
    // The AV cache of 3 GB at the start of the buffer memory, in 384 macro
    // blocks of 8 MB, every one free; no load under way.
    constexpr std::uint32_t MacroBlocks = 384, MacroBlockBytes = 8u << 20;
    DebugBlock b;
    b.Word(0, subPage);
    switch (subPage) {
    case 0:
        b.Be64(4, 0).Be32(12, MacroBlockBytes).Be32(16, 4).Be32(20, MacroBlocks).Be32(24, MacroBlocks);
        b.Be32(28, MacroBlocks);
        for (unsigned i = 0; i < MacroBlocks; ++i)
            b.U8(64 + i, 1);
        break;
    case 1:
        for (unsigned r = 0; r < 16; ++r)
            b.Be32(4 + 26 * r, r);
        break;
    case 32:
        b.Be64(4, 0).Be32(12, MacroBlocks).Be32(16, MacroBlocks).Be32(20, 0xFFFFFFFFu).Be32(24, MacroBlockBytes);
        break;
    default:
        // No block loaded, no remote block, no statistics yet.
        break;
    }
    return b.Bytes();
}

std::vector<std::uint8_t> ChannelTable()
{
    // Recorder r records on video channel r and the physical audio channels
    // 4r to 4r + 3; player p plays on video channel 6 + p and the physical
    // channels 24 + 4p to 27 + 4p, each on its first set.
    std::vector<std::uint8_t> t(2272, 0);
    for (unsigned r = 0; r < 6; ++r) {
        t[2 * r] = 1;
        t[2 * r + 1] = static_cast<std::uint8_t>(r);
        t[2 * (6 + r)] = 2;
        t[2 * (6 + r) + 1] = static_cast<std::uint8_t>(r);
    }
    for (unsigned p = 0; p < 48; ++p) {
        std::uint8_t* c = &t[64 + 6 * p];
        c[0] = p < 24 ? 1 : 2;
        c[1] = 0;
        c[2] = static_cast<std::uint8_t>(p % 24 / 4);
        c[3] = 255;
        c[4] = static_cast<std::uint8_t>(p % 4);
        c[5] = 255;
    }
    for (unsigned r = 0; r < 12; ++r) {
        std::uint8_t* rec = &t[352 + 24 * r];
        std::fill(rec, rec + 24, 255);
        if (r < 6) {
            rec[0] = static_cast<std::uint8_t>(r);
            for (unsigned k = 0; k < 4; ++k)
                rec[16 + k] = static_cast<std::uint8_t>(4 * r + k);
        }
    }
    for (unsigned p = 0; p < 24; ++p) {
        std::uint8_t* player = &t[640 + 68 * p];
        std::fill(player, player + 36, 255);
        if (p < 6) {
            player[0] = static_cast<std::uint8_t>(6 + p);
            for (unsigned k = 0; k < 4; ++k)
                player[4 + k] = static_cast<std::uint8_t>(24 + 4 * p + k);
        }
    }
    return t;
}

std::vector<std::uint8_t> ChannelTableChunk(const std::vector<std::uint8_t>& table, std::uint32_t offset,
                                            std::uint32_t length, bool busy)
{
    DebugBlock b;
    b.U8(0, busy ? 1 : 0).Be32(1, offset).Be32(261, length);
    for (std::uint32_t i = 0; i < length && i < 256 && offset + i < table.size(); ++i)
        b.U8(5 + i, table[offset + i]);
    return b.Bytes();
}

std::vector<std::uint8_t> ClipHandlerCounters(const MicrocodeClips::Figures& f, bool valid)
{
    DebugBlock b;
    b.U8(0, valid ? 1 : 0).U8(1, 0).U8(2, f.answersWaiting ? 1 : 0).U8(3, 0);
    b.Be32(4, f.requests).Be32(8, f.getFirst).Be32(12, f.getNext);
    for (unsigned i = 0; i < 6; ++i)
        b.Be32(16 + 4 * i, f.operations[i]).Be32(40 + 4 * i, f.errors[i]).Be32(64 + 4 * i, f.lastErrors[i]);
    b.Be32(88, f.percent).Be32(96, f.finished);
    b.Be32(108, f.notices[0]).Be32(112, f.notices[1]).Be32(116, f.notices[2]);
    // No gigabit board in the simulation: never refused by it.
    b.Be32(136, f.latestDelayMs).Be32(140, f.longestDelayMs).Be32(144, f.delaysOverOneSecond);
    b.Be32(148, f.unknown).U8(152, f.lastUnknown).Be32(162, 64);
    b.Be16(166, f.returnFree).Be16(168, f.returnRead).Be16(170, f.returnWrite);
    b.Be16(172, f.requestFree).Be16(174, f.requestRead).Be16(176, f.requestWrite);
    return b.Bytes();
}


// ---------------------------------------------------------------- providers

struct CodecBoard::State {
    mutable std::mutex lock;
    std::uint32_t module = 0;
    std::uint32_t channel = 0;
    // The first of the five pages shown, per area: 0, 5, ... 60.
    std::uint32_t firstPage[3] = {};
    bool cacheValid = true;
    unsigned kind = 0;
    unsigned slice[9] = {};
    std::vector<std::array<std::uint32_t, 7>> inputGains = std::vector<std::array<std::uint32_t, 7>>(344);
    std::vector<std::array<std::uint32_t, 7>> inputMatrix = std::vector<std::array<std::uint32_t, 7>>(192);
    std::vector<std::array<std::uint32_t, 7>> buffers = std::vector<std::array<std::uint32_t, 7>>(192);
    std::vector<std::array<std::uint32_t, 7>> outputMatrix = std::vector<std::array<std::uint32_t, 7>>(348);
    std::vector<std::array<std::uint32_t, 7>> outputGains = std::vector<std::array<std::uint32_t, 7>>(348);
    std::vector<std::array<std::uint32_t, 7>> meters = std::vector<std::array<std::uint32_t, 7>>(552);
    std::uint32_t windowAddress = 0;
    std::array<std::uint8_t, 0x1000> dpram{};
    std::vector<std::uint8_t> table = ChannelTable();
    std::uint32_t chunkOffset = 0;
    bool clipValid = true;

    State()
    {
        // Unity gains; each input routed to the switcher entry of its own
        // number and each output taken from the entry of its own number
        // (999: none); the buffers inactive; no signal level; the
        // dual-port RAM cleared.
        constexpr unsigned Inputs = 16 + 8 + 8 + 4, Outputs = 16 + 8 + 8 + 4;
        for (unsigned i = 0; i < inputGains.size(); ++i)
            inputGains[i][0] = 128;
        for (unsigned i = 0; i < inputMatrix.size(); ++i)
            inputMatrix[i] = {i < Inputs ? i : 999u, 0};
        for (unsigned i = 0; i < outputMatrix.size(); ++i)
            outputMatrix[i] = {i < Outputs ? i : 999u, 0};
        for (unsigned i = 0; i < outputGains.size(); ++i)
            outputGains[i][0] = 128;
    }
};

CodecBoard::CodecBoard() : m_state(std::make_shared<State>()) {}

void CodecBoard::Install(DebugMailbox& mailbox)
{
    std::shared_ptr<State> s = m_state;
    mailbox.SetProvider(4, [s](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        std::lock_guard<std::mutex> guard(s->lock);
        const std::uint32_t command = DebugMailbox::Word(input, 0);
        if (command == 1)
            s->module = (s->module + 1) % 8;
        else if (command == 2)
            s->module = (s->module + 7) % 8;
        const std::uint32_t subPage = DebugMailbox::Word(input, 1);
        const auto bytes = CodecModulePage(subPage <= 15 ? subPage : 0, s->module);
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return true;
    });
    mailbox.SetProvider(5, [s](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        std::lock_guard<std::mutex> guard(s->lock);
        const std::uint32_t command = DebugMailbox::Word(input, 0);
        if (command == 1)
            s->channel = (s->channel + 1) % 32;
        else if (command == 2)
            s->channel = (s->channel + 31) % 32;
        // The same five pages of the area the screen shows at every answer;
        // P (command 3) turns to the next five, p (4) to the previous five.
        const std::uint32_t area = DebugMailbox::Word(input, 1) % 3;
        std::uint32_t& first = s->firstPage[area];
        if (command == 3)
            first = first + 5 < 64 ? first + 5 : 0;
        else if (command == 4)
            first = first >= 5 ? first - 5 : 60;
        const auto bytes = CodecChannelPages(s->channel, area, first, s->cacheValid);
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return true;
    });
    mailbox.SetProvider(6, [s](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        std::lock_guard<std::mutex> guard(s->lock);
        const std::uint32_t command = DebugMailbox::Word(input, 0);
        const std::uint32_t a = DebugMailbox::Word(input, 1), v = DebugMailbox::Word(input, 2);
        switch (command) {
        case 1: s->windowAddress = (s->windowAddress + 256) % s->dpram.size(); break;
        case 2: s->windowAddress = (s->windowAddress + s->dpram.size() - 256) % s->dpram.size(); break;
        case 3: if (a < s->outputGains.size() && v < 256) s->outputGains[a][0] = v; break;
        case 4: if (a < s->outputMatrix.size()) s->outputMatrix[a][0] = v; break;
        case 5: if (a < s->inputGains.size() && v < 256) s->inputGains[a][0] = v; break;
        case 6: if (a < s->inputMatrix.size()) s->inputMatrix[a][0] = v; break;
        case 7: if (a < 256) s->dpram[s->windowAddress + a] = static_cast<std::uint8_t>(v); break;
        default: break;
        }
        std::vector<std::uint8_t> bytes;
        const unsigned kind = s->kind;
        s->kind = (s->kind + 1) % 9;
        unsigned& first = s->slice[kind];
        switch (kind) {
        case 0: bytes = AudioCodecCharacteristics(); break;
        case 1: bytes = Slice(1, first, 344, 2, s->inputGains); first = (first + 32) % 344; break;
        case 2: bytes = Slice(2, first, 192, 3, s->inputMatrix); first = (first + 32) % 192; break;
        case 3: bytes = Slice(3, first, 192, 7, s->buffers); first = (first + 32) % 192; break;
        case 4: bytes = Slice(4, first, 348, 3, s->outputMatrix); first = (first + 32) % 348; break;
        case 5: bytes = Slice(5, first, 348, 2, s->outputGains); first = (first + 32) % 348; break;
        case 6: bytes = Slice(6, first, 552, 2, s->meters); first = (first + 32) % 552; break;
        case 7: {
            DebugBlock b;
            b.Word(0, 7).Be32(4, s->windowAddress).Be32(264, 256);
            for (unsigned i = 0; i < 256; ++i)
                b.U8(8 + i, s->dpram[s->windowAddress + i]);
            bytes = b.Bytes();
            break;
        }
        default: {
            DebugBlock b;
            b.Word(0, 8);
            for (unsigned r = 0; r < 2; ++r) {
                const unsigned chip = (first + r) % 8, o = 4 + 56 * r;
                // Locked on a valid 48 kHz PCM signal, no error.
                const std::uint32_t words[14] = {chip, 0xA5, 2, 0, 0, 0x04, 0, 48000, 1, 1, 0, 1, 1, 1};
                for (unsigned w = 0; w < 14; ++w)
                    b.Be32(o + 4 * w, words[w]);
            }
            first = (first + 2) % 8;
            bytes = b.Bytes();
            break;
        }
        }
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return true;
    });
    mailbox.SetProvider(12, [](const DebugMailbox::Input& input, DebugMailbox::Block& block) {
        const std::uint32_t subPage = DebugMailbox::Word(input, 0);
        const bool known = subPage <= 3 || subPage == 32 || subPage == 33;
        const auto bytes = CacheSubPage(known ? subPage : 0);
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return true;
    });
    mailbox.SetProvider(29, [s](const DebugMailbox::Input&, DebugMailbox::Block& block) {
        std::lock_guard<std::mutex> guard(s->lock);
        const std::uint32_t offset = s->chunkOffset;
        const std::uint32_t length = std::min<std::uint32_t>(256, static_cast<std::uint32_t>(s->table.size()) - offset);
        const auto bytes = ChannelTableChunk(s->table, offset, length);
        s->chunkOffset = offset + length >= s->table.size() ? 0 : offset + length;
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return true;
    });
    mailbox.SetProvider(31, [s](const DebugMailbox::Input&, DebugMailbox::Block& block) {
        std::lock_guard<std::mutex> guard(s->lock);
        const auto bytes = ClipHandlerCounters(MicrocodeClips::Figures{}, s->clipValid);
        std::copy(bytes.begin(), bytes.end(), block.begin());
        return true;
    });
}

void CodecBoard::SetChannelCacheValid(bool valid)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->cacheValid = valid;
}
void CodecBoard::SetClipHandlerValid(bool valid)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->clipValid = valid;
}
std::uint32_t CodecBoard::Module() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->module;
}
std::uint32_t CodecBoard::Channel() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->channel;
}
std::uint32_t CodecBoard::InputGain(unsigned i) const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return i < m_state->inputGains.size() ? m_state->inputGains[i][0] : 0;
}
std::uint32_t CodecBoard::OutputGain(unsigned i) const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return i < m_state->outputGains.size() ? m_state->outputGains[i][0] : 0;
}
std::uint32_t CodecBoard::InputMatrix(unsigned i) const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return i < m_state->inputMatrix.size() ? m_state->inputMatrix[i][0] : 0;
}
std::uint32_t CodecBoard::OutputMatrix(unsigned i) const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return i < m_state->outputMatrix.size() ? m_state->outputMatrix[i][0] : 0;
}
std::uint8_t CodecBoard::WindowByte(unsigned offset) const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return offset < 256 ? m_state->dpram[m_state->windowAddress + offset] : 0;
}

void InstallCodec(DebugMailbox& mailbox) { CodecBoard().Install(mailbox); }

} // namespace Sim::DebugFixtures
