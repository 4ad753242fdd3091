/*
 * Plays a multiviewer module whose settings are byte records, looked up by the command that reads
 * them and a key. Requests reach Handle through the responder's callback; low command numbers are
 * passed on to an inner MaintenanceBoard, and the others are answered from tables and a switch. A
 * set stores its record under the number of the matching get, and a get falls back on Default
 * while nothing is stored, so both sides must agree on number, key and size. FPGA images arrive in
 * chunks through a small transfer of their own. Request work, setters and getters share m_mutex.
 */
#include <Sim/PeerBoards/MultiviewerBoard.h>

#include <cstring>

namespace Sim::PeerBoards {

namespace {
// Bytes past the end count as zero, so a lone 12 read with width 2 gives 0x1200. Callers check
// sizes where a short request has to be refused.
std::uint32_t BE(const Bytes& b, std::size_t at, unsigned width)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}
// Highest byte first: 9090 with width 2 becomes 23 82.
void PutBE(Bytes& out, std::uint64_t v, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * (width - 1 - i))));
}
// The text has its length in front and no terminator: "eth8/1" becomes 00 00 00 06 and six
// letters.
void PutString(Bytes& out, const std::string& text)
{
    PutBE(out, text.size(), 4);
    out.insert(out.end(), text.begin(), text.end());
}
// Takes the bytes from `from` up to but not including `to`. An end past the data is pulled back,
// and a start past it gives an empty result.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to)
{
    if (from >= b.size())
        return {};
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(std::min(to, b.size())));
}
// Reads a name field of up to 64 bytes, ending early at a zero. This is why the image commands ask
// for 66 bytes: two in front, then the whole field.
std::string Name(const Bytes& payload, std::size_t at)
{
    if (at >= payload.size())
        return {};
    const char* p = reinterpret_cast<const char*>(&payload[at]);
    return std::string(p, strnlen(p, std::min<std::size_t>(64, payload.size() - at)));
}
// A refusal is a single status byte, while Ack is four zeros, which also serve as the header of a
// get's reply.
Bytes Refusal(std::uint8_t status) { return Bytes{status}; }
Bytes Ack() { return Bytes{0, 0, 0, 0}; }

// The get/set pairs that name an index in their first word(s). The set's
// record starts at `setAt` in its payload; the get's reply puts `skip` - 3
// bytes (the request's first words, echoed) before the record.
struct Pair {
    std::uint16_t get, set;
    // keyWords counts 4-byte words; the other three are in bytes.
    unsigned keyWords, setAt, size, skip;
};
// For the first row, a set has 12 + 20 = 32 bytes of payload, and a get's reply has 4 of header,
// 15 - 3 = 12 echoed and 20 of record, 36 in all. A skip of 3 echoes nothing.
constexpr Pair Pairs[] = {
    {0x8010, 0x8011, 2, 12, 20, 15}, // thumbnail: enabled, width, height, x, y
    {0x8017, 0x8018, 1, 4, 16, 7},   // layout: layout, 0, 0, standard
    {0x8019, 0x801A, 1, 4, 64, 7},   // thumbnails' inputs
    {0x801B, 0x801C, 1, 4, 4, 7},    // video peaking
    {0x801D, 0x801E, 1, 4, 4, 3},    // video input link mask
    {0x802B, 0x802C, 1, 4, 16, 7},   // audio input
    {0x802D, 0x802E, 1, 4, 8, 7},    // audio output
    {0x8030, 0x8031, 1, 4, 20, 7},   // border
};
// The commands that carry the direction in their first word.
constexpr std::uint16_t DirCommands[] = {0x8045, 0x8046, 0x8047, 0x804A, 0x804B, 0x804C, 0x804D, 0x8050, 0x8052, 0x8053};
} // namespace

MultiviewerBoard::MultiviewerBoard(int port, const char* address)
    : m_maintenance(std::make_unique<MaintenanceBoard>(0, address))
{
    // Created last because its callback leads into Handle, which uses the maintenance board and
    // the records.
    m_responder = std::make_unique<ScriptedUdpResponder>(
        port, address, [this](const Bytes& request, bool& reply) { return Handle(request, reply); });
}

// The responder goes first, since its callback uses members that are destroyed after this body.
MultiviewerBoard::~MultiviewerBoard() { m_responder.reset(); }

// This step brings its own one-byte reply. Late, CutTo and StrayFirst set `served` instead and
// give no reply of their own.
void MultiviewerBoard::Refuse(std::uint8_t status)
{
    ScriptedUdpResponder::Step s;
    s.reply = Bytes{status};
    m_responder->Push(s);
}
void MultiviewerBoard::Silence()
{
    ScriptedUdpResponder::Step s;
    s.copies = 0;
    m_responder->Push(s);
}
void MultiviewerBoard::Late(std::chrono::milliseconds delay)
{
    ScriptedUdpResponder::Step s;
    s.served = true;
    s.delay = delay;
    m_responder->Push(s);
}
void MultiviewerBoard::CutTo(std::size_t bytes)
{
    ScriptedUdpResponder::Step s;
    s.served = true;
    s.cutTo = bytes;
    m_responder->Push(s);
}
void MultiviewerBoard::EmptyDatagram() { m_responder->Push(ScriptedUdpResponder::Step{}); }
void MultiviewerBoard::StrayFirst()
{
    ScriptedUdpResponder::Step s;
    s.served = true;
    s.strayFirst = true;
    m_responder->Push(s);
}
void MultiviewerBoard::Push(ScriptedUdpResponder::Step step) { m_responder->Push(std::move(step)); }

// Six words make the 24 bytes that Default gives for this command. The locking is left to
// SetRecord.
void MultiviewerBoard::SetSeamlessStatus(const std::array<std::uint32_t, 6>& words)
{
    Bytes record;
    for (auto w : words)
        PutBE(record, w, 4);
    SetRecord(0x8051, std::move(record));
}

// Changes the area, the first 16 bytes of a 36-byte tally record, and keeps the rest. Command
// 0x8033 does the opposite, so the two can come in either order.
void MultiviewerBoard::SetTallyArea(std::uint32_t index, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                    std::uint32_t height)
{
    // Held from the lookup to the store, so a 0x8033 request can't slip in between and have its
    // change overwritten.
    std::lock_guard lock(m_mutex);
    auto it = m_records.find({0x8032, index});
    Bytes record = it == m_records.end() ? Default(0x8032, index) : it->second;
    Bytes area;
    for (auto w : {x, y, width, height})
        PutBE(area, w, 4);
    // Needs a record of at least 16 bytes, which matters if one was put under 0x8032 through
    // SetRecord, as that checks no size.
    std::copy(area.begin(), area.end(), record.begin());
    m_records[{0x8032, index}] = record;
}

void MultiviewerBoard::SetThumbAudioPeaks(const std::array<std::uint32_t, 16>& peaks)
{
    Bytes record;
    for (auto w : peaks)
        PutBE(record, w, 4);
    SetRecord(0x8029, std::move(record));
}

void MultiviewerBoard::SetChannelAudioPeaks(const std::array<std::uint32_t, 16>& peaks)
{
    Bytes record;
    for (auto w : peaks)
        PutBE(record, w, 4);
    SetRecord(0x802F, std::move(record));
}

void MultiviewerBoard::SetAudioPAES(std::uint32_t value)
{
    Bytes record;
    PutBE(record, value, 4);
    SetRecord(0x802A, std::move(record));
}

// `command` is the number of the get, not of the set, and the record is stored as given, whatever
// its size. Where a command is keyed by two words the first is the high half: 1 and 2 make
// 0x100000002.
void MultiviewerBoard::SetRecord(std::uint16_t command, Bytes record, std::uint64_t key)
{
    std::lock_guard lock(m_mutex);
    m_records[{command, key}] = std::move(record);
}

// Gives what a get would report now, without header or echo. The default is returned but not
// stored.
Bytes MultiviewerBoard::Record(std::uint16_t command, std::uint64_t key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_records.find({command, key});
    return it == m_records.end() ? Default(command, key) : it->second;
}

unsigned MultiviewerBoard::Count(std::uint16_t command) const
{
    unsigned n = 0;
    // Requests under two bytes are left out, because BE would fill them up with zeros: a lone 80
    // would count as 0x8000.
    for (const auto& r : Requests())
        if (r.size() >= 2 && BE(r, 0, 2) == command)
            ++n;
    return n;
}

// The preprocessor splits arguments at commas outside parentheses, angle brackets or not. A plain
// comma in std::pair<bool, bool> would make one argument into two.
#define MACRO_COMMA ,
// Returns copies made under the lock, so the results don't change as further requests arrive.
#define GETTER(type, name, expression)                                                                                 \
    type MultiviewerBoard::name() const                                                                                \
    {                                                                                                                  \
        std::lock_guard lock(m_mutex);                                                                                 \
        return expression;                                                                                             \
    }
GETTER(unsigned, FrameBufferClears, m_clears)
GETTER(std::pair<bool MACRO_COMMA bool>, FrameBuffer, m_frameBuffer)
GETTER(std::vector<std::uint32_t>, StoredParts, m_stored)
GETTER(std::vector<std::uint32_t>, RestoredParts, m_restored)
GETTER(int, LoggerLevel, m_loggerLevel)
GETTER(std::string, CurrentRbf, m_currentRbf)
GETTER(std::vector<MultiviewerBoard::RbfChunk>, RbfChunks, m_rbfChunks)
GETTER(std::vector<std::string>, RbfClosings, m_rbfClosings)
#undef GETTER
#undef MACRO_COMMA

Bytes MultiviewerBoard::Rbf(const std::string& name) const
{
    // An unknown name gives empty bytes, and so does an image that was closed without data.
    std::lock_guard lock(m_mutex);
    auto it = m_images.find(name);
    return it == m_images.end() ? Bytes() : it->second;
}

// The module's records before anything was set.
Bytes MultiviewerBoard::Default(std::uint16_t command, std::uint64_t key) const
{
    Bytes r;
    switch (command) {
    case 0x8017: // layout 1 in standard 5
        PutBE(r, 1, 4), PutBE(r, 0, 8), PutBE(r, 5, 4);
        return r;
    case 0x8032: // tally: area, value, Y, U, V, enabled
        return Bytes(36, 0);
    case 0x8034: // peaks in dB: as many words as a reply holds
        // 511 words are 2044 bytes; with the four header bytes the reply is exactly the 2048 at
        // which Get cuts.
        for (std::uint32_t i = 0; i < 511; ++i)
            PutBE(r, i, 4);
        return r;
    case 0x8044: // MAC addresses: hps 0, sfp 0, hps 1, sfp 1
        for (std::uint64_t i = 0; i < 4; ++i)
            PutBE(r, 0x00A0B0C0D000ull + i, 8);
        return r;
    case 0x8045:
        return Bytes(61, 0);
    case 0x8046: // output stream `key`
        PutBE(r, key, 4);
        r.resize(32, 0);
        return r;
    case 0x8047: // input stream `key` on network port 1
        PutBE(r, key, 4), PutBE(r, 1, 4);
        r.resize(40, 0);
        return r;
    case 0x804A:
        return Bytes(36, 0);
    case 0x804B:
        PutBE(r, 1, 4);
        return r;
    case 0x804C: // standard, 16 standards, last
        // 18 words make 72 bytes, the size that a set of 0x804C also stores, once the last
        // standard has been added to its 68.
        for (int i = 0; i < 18; ++i)
            PutBE(r, 5, 4);
        return r;
    case 0x804D:
        return Bytes(36, 0);
    case 0x804E: // both ports up, no data
        // Each port takes 44 bytes: a 1, then zeros. The second 1 therefore has to land at byte
        // 44, which the resize in between sees to.
        PutBE(r, 1, 4), r.resize(44, 0), PutBE(r, 1, 4), r.resize(88, 0);
        return r;
    case 0x804F: // both words with the features present
        PutBE(r, 0x10, 4), PutBE(r, 0x10, 4);
        return r;
    case 0x8050: // Yond
        PutBE(r, 0, 4), PutString(r, "169.254.0.5"), PutBE(r, 9090, 2);
        for (const char* link : {"eth29/1", "eth30/1", "eth8/1", "eth16/1"})
            PutString(r, link);
        PutBE(r, 10, 2), PutBE(r, 20, 2), PutBE(r, 30, 4), PutBE(r, 100, 2), PutBE(r, 200, 2);
        return r;
    case 0x8051:
        return Bytes(24, 0);
    case 0x8052:
        return Bytes{1, 96};
    case 0x8053: // LLDP: 300, 121 and six empty texts per port
        // A port takes 32 bytes: two numbers and six lengths of 0, which is how PutString would
        // write empty texts.
        for (int port = 0; port < 2; ++port) {
            PutBE(r, 300, 4), PutBE(r, 121, 4);
            for (int i = 0; i < 6; ++i)
                PutBE(r, 0, 4);
        }
        return r;
    case 0x8029:
    case 0x802F:
        return Bytes(64, 0);
    case 0x802A:
        return Bytes(4, 0);
    default:
        // The paired commands without a case above start as zeros in the size their set expects.
        // Any other command gets an empty record, so its reply would be header and echo alone.
        for (const auto& p : Pairs)
            if (p.get == command)
                return Bytes(p.size, 0);
        return {};
    }
}

// A get's reply: status and header, the request's first words echoed into
// the skipped part, then the record.
Bytes MultiviewerBoard::Get(std::uint16_t command, std::uint64_t key, const Bytes& payload, unsigned skip)
{
    // With a skip of 7, four payload bytes are echoed behind the header and the record starts at
    // byte 8. Payload bytes that are not there are echoed as zeros, so the record's place doesn't
    // move. The caller holds the lock.
    Bytes out = Ack();
    for (unsigned i = 0; i + 3 < skip; ++i)
        out.push_back(i < payload.size() ? payload[i] : 0);
    auto it = m_records.find({command, key});
    const Bytes record = it == m_records.end() ? Default(command, key) : it->second;
    out.insert(out.end(), record.begin(), record.end());
    if (out.size() > 2048)
        out.resize(2048);
    return out;
}

// Tries the maintenance commands first, then the get/set pairs, the single commands and the ones
// with a direction; a number found in none of them is refused as unknown.
Bytes MultiviewerBoard::Handle(const Bytes& request, bool& reply)
{
    reply = true;
    if (request.size() < 4)
        return Refusal(ErrBadRequest);
    const std::uint16_t command = static_cast<std::uint16_t>(BE(request, 0, 2));
    // 0x0019 is the exception in the low range, as the logger level is kept here. Passing the
    // request on happens before this board's lock is taken; the maintenance board has its own.
    if (command < 0x0100 && command != 0x0019)
        return m_maintenance->Handle(request, reply);
    const Bytes payload(request.begin() + 4, request.end());
    const std::size_t n = payload.size();
    std::lock_guard lock(m_mutex);

    for (const auto& p : Pairs) {
        if (command != p.get && command != p.set)
            continue;
        if (n < 4 * p.keyWords)
            return Refusal(ErrBadRequest);
        const std::uint64_t key = p.keyWords == 2 ? std::uint64_t(BE(payload, 0, 4)) << 32 | BE(payload, 4, 4)
                                                  : BE(payload, 0, 4);
        if (command == p.get)
            return Get(p.get, key, payload, p.skip);
        // A set must match exactly: 0x8018 takes 4 + 16 = 20 bytes.
        if (n != p.setAt + p.size)
            return Refusal(ErrBadRequest);
        // Filed under the get's number, where Get and Record look. For 0x8011 the key takes 8
        // bytes and the record starts at 12, so the word between them is not kept.
        m_records[{p.get, key}] = Slice(payload, p.setAt, n);
        return Ack();
    }

    switch (command) {
    case 0x0019:
        if (n != 4)
            return Refusal(ErrBadRequest);
        m_loggerLevel = static_cast<int>(BE(payload, 0, 4));
        return Ack();
    case 0x8005: // two unused bytes, then the two flags
        if (n != 6)
            return Refusal(ErrBadRequest);
        m_frameBuffer = {BE(payload, 2, 2) != 0, BE(payload, 4, 2) != 0};
        return Ack();
    case 0x800D:
        ++m_clears;
        return Ack();
    // Only the size is checked; nothing is remembered for these two.
    case 0x8012:
    case 0x8014:
        return n == 4 ? Ack() : Refusal(ErrBadRequest);
    case 0x8054:
        return Ack();
    case 0x8020:
    case 0x8021:
        if (n != 4)
            return Refusal(ErrBadRequest);
        (command == 0x8020 ? m_stored : m_restored).push_back(BE(payload, 0, 4));
        return Ack();
    case 0x8029:
    case 0x802A:
    case 0x802F:
        // The payload is two words and a skip of 11 echoes both, so with a 64-byte record the
        // reply is 4 + 8 + 64 = 76 bytes.
        if (n != 8)
            return Refusal(ErrBadRequest);
        return Get(command, 0, payload, 11);
    case 0x8032: { // tally: a set changes all but the area
        if (n < 4)
            return Refusal(ErrBadRequest);
        const std::uint32_t index = BE(payload, 0, 4);
        if (m_records.find({0x8032, index}) == m_records.end())
            m_records[{0x8032, index}] = Default(0x8032, index);
        return Get(0x8032, index, payload, 7);
    }
    case 0x8033: {
        if (n != 24)
            return Refusal(ErrBadRequest);
        const std::uint32_t index = BE(payload, 0, 4);
        auto it = m_records.find({0x8032, index});
        Bytes record = it == m_records.end() ? Default(0x8032, index) : it->second;
        // The 20 bytes behind the index fill bytes 16 to 35, exactly the rest of a 36-byte record
        // after its area.
        std::copy(payload.begin() + 4, payload.end(), record.begin() + 16);
        m_records[{0x8032, index}] = record;
        return Ack();
    }
    case 0x8034:
        return Get(command, 0, payload, 3);
    case 0x8044:
    case 0x8051:
        return Get(command, 0, payload, 7);
    case 0x804E:
    case 0x804F:
        return n == 4 ? Get(command, 0, payload, 7) : Refusal(ErrBadRequest);
    case 0xC001:
        return Rbf(payload);
    default:
        break;
    }

    for (std::uint16_t c : DirCommands) {
        if (command != c)
            continue;
        if (n < 4)
            return Refusal(ErrBadRequest);
        // Direction 0 reads and 1 writes; any other value is acknowledged and changes nothing.
        const std::uint32_t dir = BE(payload, 0, 4);
        // These two commands keep one record per stream. A read names the stream in the second
        // word, a write in the first word of the record itself.
        const bool keyed = command == 0x8046 || command == 0x8047;
        if (dir == 0) {
            if (keyed && n != 8)
                return Refusal(ErrBadRequest);
            return Get(command, keyed ? BE(payload, 4, 4) : 0, payload, 7);
        }
        if (dir != 1)
            return Ack();
        Bytes record = Slice(payload, 4, n);
        if (command == 0x8047) { // the record and a zero word
            if (record.size() != 44)
                return Refusal(ErrBadRequest);
            // Drops the trailing word without looking at it, so the stored record has the 40 bytes
            // a read gives back.
            record.resize(40);
        }
        if (command == 0x804C) { // standard and 16 standards; the module adds the last one
            if (record.size() != 68)
                return Refusal(ErrBadRequest);
            // Has to be read before the new record is stored. A skip of 3 echoes nothing, so bytes
            // 4 to 7 are the standard in force until now. Going from 5 to 7 stores 7 first, the 16
            // given standards, then 5 as the last one.
            const Bytes old = Get(command, 0, Bytes(), 3);
            record.insert(record.end(), old.begin() + 4, old.begin() + 8);
        }
        if (record.empty())
            return Refusal(ErrBadRequest);
        // std::move is just a cast here; the record is emptied by the assignment itself, after the
        // key has been read from it.
        m_records[{command, keyed ? BE(record, 0, 4) : 0}] = std::move(record);
        return Ack();
    }
    return Refusal(ErrUnknownCommand);
}

// FPGA image: 0 current name, 1 status of a name, 2/1 begin, 2/0 chunk, 3 close.
Bytes MultiviewerBoard::Rbf(const Bytes& payload)
{
    // Runs under the lock taken in Handle. One transfer can be open at a time, held in m_rbfName,
    // m_rbfData and m_rbfOpen.
    const std::size_t n = payload.size();
    if (n < 1)
        return Refusal(ErrBadRequest);
    switch (payload[0]) {
    case 0: {
        Bytes out = Ack();
        out.insert(out.end(), m_currentRbf.begin(), m_currentRbf.end());
        out.push_back(0);
        return out;
    }
    case 1: {
        if (n != 66)
            return Refusal(ErrBadRequest);
        const std::string name = Name(payload, 2);
        std::uint8_t status = RbfUnknown;
        // An open transfer is asked about first, so an image that is being sent again reports as
        // receiving even though an older copy is stored.
        if (m_rbfOpen && name == m_rbfName)
            status = RbfReceiving;
        else if (m_images.count(name) || name == m_currentRbf)
            status = RbfStored;
        Bytes out = Ack();
        out.push_back(status);
        return out;
    }
    case 2:
        // A payload of one byte falls to the chunk branch, where the size check refuses it.
        if (n >= 2 && payload[1] == 1) {
            if (n != 66)
                return Refusal(ErrBadRequest);
            m_rbfName = Name(payload, 2);
            // Beginning again drops the data of an unfinished transfer; images already stored stay
            // until a close replaces them.
            m_rbfData.clear();
            m_rbfOpen = true;
            return Ack();
        } else {
            if (n < 8)
                return Refusal(ErrBadRequest);
            // Length in bytes 2 and 3, offset in 4 to 7, data from 8. A chunk of length 0 is
            // accepted and listed.
            const std::uint32_t length = BE(payload, 2, 2), offset = BE(payload, 4, 4);
            if (n != 8 + length)
                return Refusal(ErrBadRequest);
            if (!m_rbfOpen)
                return Refusal(ErrNoTransfer);
            // As with maintenance uploads, a chunk may append or write over earlier data but not
            // leave a hole: after 500 bytes, offset 500 is the highest allowed.
            if (offset > m_rbfData.size())
                return Refusal(ErrGap);
            m_rbfChunks.push_back({offset, length});
            // Grows but does not shrink, so a repeated chunk leaves later data in place.
            if (m_rbfData.size() < offset + length)
                m_rbfData.resize(offset + length);
            std::copy(payload.begin() + 8, payload.end(), m_rbfData.begin() + offset);
            return Ack();
        }
    case 3:
        if (n != 66)
            return Refusal(ErrBadRequest);
        if (!m_rbfOpen)
            return Refusal(ErrNoTransfer);
        m_rbfOpen = false;
        // The image is stored under the name given at the beginning. The name sent with the close
        // is listed separately and becomes the current one, whether or not the two agree.
        m_images[m_rbfName] = m_rbfData;
        m_rbfClosings.push_back(Name(payload, 2));
        m_currentRbf = m_rbfClosings.back();
        return Ack();
    default:
        return Refusal(ErrBadRequest);
    }
}

} // namespace Sim::PeerBoards
