// The simulated microcode's clip operation area.
#include "Sim/MicrocodeClips.h"

#include <algorithm>
#include <ctime>

namespace Sim {

namespace {

// Serves clip requests over two byte rings in shared RAM, one for requests and one for answers,
// each with a read and a write position. Poll takes the PC's positions and lets Consume cut the
// pending bytes into requests, which Act applies to m_clips and answers with records queued in
// m_answers. The same pass then copies what fits into the return ring and publishes the
// microcode's own positions. Multi-byte fields are big-endian. The helpers that Poll and the
// setters call rely on m_lock being held already.
std::uint16_t Be16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

std::uint32_t Be32(const std::uint8_t* at)
{
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

void PutBe16(std::vector<std::uint8_t>& to, std::size_t at, std::uint16_t v)
{
    to[at] = static_cast<std::uint8_t>(v >> 8);
    to[at + 1] = static_cast<std::uint8_t>(v);
}

void PutBe32(std::vector<std::uint8_t>& to, std::size_t at, std::uint32_t v)
{
    for (unsigned i = 0; i < 4; ++i)
        to[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The size of a request at the start of `bytes` (of `left` bytes); 0 when
// the code is unknown, or more than `left` when it is not all there.
std::size_t RequestSize(const std::uint8_t* bytes, std::size_t left)
{
    switch (bytes[0]) {
    case 1:
        return 18;
    case 4:
        // With the length bytes not there yet, 12 is more than `left`, so the caller waits; a
        // length of 5 makes 17 bytes in all.
        return left >= 12 ? 12u + Be16(bytes + 10) : 12u;
    case 6:
        return left >= 10 ? 10u + Be16(bytes + 8) : 10u;
    case 8:
    case 9:
        return 1;
    case 11:
    case 17:
        return 6;
    case 13:
        return 7;
    case 15:
        return 16;
    case 22:
        return 4;
    default:
        return 0;
    }
}

constexpr std::size_t RequestLimit = 4096;

} // namespace

// The lock is let go before AddPoll: a poll pass takes the engine's poll lock first and m_lock
// second, and holding m_lock here would reverse that order.
MicrocodeClips::MicrocodeClips(Microcode& microcode) : m_microcode(microcode)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        WriteSequenceWords();
        PublishRegisters();
    }
    m_microcode.AddPoll(this, [this] { Poll(); });
}

// Waits for a running pass to finish, so Poll cannot touch members being destroyed. Must not run
// with m_lock held, which that pass may be waiting for.
MicrocodeClips::~MicrocodeClips()
{
    m_microcode.RemovePolls(this);
}

std::vector<MicrocodeClips::Request> MicrocodeClips::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

std::vector<MicrocodeClips::Clip> MicrocodeClips::Clips() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<Clip> clips;
    for (auto& [sequence, clip] : m_clips)
        clips.push_back(clip);
    return clips;
}

// A clip with a known sequence is replaced. The next number moves past the added one: with 3 next,
// adding 9 makes it 10, while 65535 wraps to 0 and leaves it alone.
void MicrocodeClips::AddClip(const Clip& clip)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_clips[clip.sequence] = clip;
    m_nextSequence = std::max<std::uint16_t>(m_nextSequence, static_cast<std::uint16_t>(clip.sequence + 1));
    WriteSequenceWords();
}

void MicrocodeClips::SetMaxSequences(std::uint16_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_maxSequences = count;
    WriteSequenceWords();
}

void MicrocodeClips::SetPercentStep(std::uint8_t step)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_step = step;
}

// Applies to later requests of that code until set to 0. The answers to codes 8, 9 and 11 do not
// use it, so an error set for them changes nothing.
void MicrocodeClips::SetError(std::uint8_t requestCode, std::uint32_t error)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (error == 0)
        m_errors.erase(requestCode);
    else
        m_errors[requestCode] = error;
}

void MicrocodeClips::StopConsuming(bool stopped)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopped = stopped;
}

// Keeps the lock byte at 1, and also makes Poll return before it touches either ring.
void MicrocodeClips::HoldLock(bool held)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lockHeld = held;
    m_microcode.At(At(UcodeRegisters)).store(held ? 1 : 0, std::memory_order_release);
}

// The record goes out as given, behind the answers already queued. It must be shorter than
// RingSize, or it would stay at the head and block those after it.
void MicrocodeClips::InjectResult(const std::vector<std::uint8_t>& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.push_back(record);
}

// Builds an 8-byte header with the code at 0, the word at 2 and the data size at 6, then the data.
// Codes 19 to 21 are counted in notices[0] to notices[2].
void MicrocodeClips::Notify(std::uint8_t code, std::uint16_t word, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> record(8 + data.size(), 0);
    record[0] = code;
    PutBe16(record, 2, word);
    PutBe16(record, 6, static_cast<std::uint16_t>(data.size()));
    std::copy(data.begin(), data.end(), record.begin() + 8);
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.push_back(std::move(record));
    if (code >= 19 && code <= 21)
        ++m_figures.notices[code - 19];
}

unsigned MicrocodeClips::QueuedAnswers() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<unsigned>(m_answers.size());
}

unsigned MicrocodeClips::ConsumedBytes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_consumed;
}

MicrocodeClips::Figures MicrocodeClips::GetFigures() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    Figures f = m_figures;
    f.answersWaiting = !m_answers.empty();
    // Adding RingSize first keeps the difference from going negative when the write position has
    // wrapped: read 3 before the end and write 5 gives 8 bytes used.
    const auto used = [](std::uint16_t write, std::uint16_t read) {
        return static_cast<std::uint16_t>((write + RingSize - read) % RingSize);
    };
    f.requestRead = m_ucRead;
    f.requestWrite = m_pcWrite;
    f.requestFree = static_cast<std::uint16_t>(RingSize - used(m_pcWrite, m_ucRead));
    f.returnRead = m_pcRead;
    f.returnWrite = m_ucWrite;
    f.returnFree = static_cast<std::uint16_t>(RingSize - used(m_ucWrite, m_pcRead));
    return f;
}

void MicrocodeClips::WriteSequenceWords()
{
    const std::uint8_t words[4] = {static_cast<std::uint8_t>(m_maxSequences >> 8),
                                   static_cast<std::uint8_t>(m_maxSequences),
                                   static_cast<std::uint8_t>(m_clips.size() >> 8),
                                   static_cast<std::uint8_t>(m_clips.size())};
    m_microcode.Write(At(0), words, sizeof words);
}

// Byte 0 is the PC's lock, bytes 2 to 3 its read and 4 to 5 its write position. Two readings must
// agree, with the lock at 0 in both, or a half-written pair could pass for a real one; on false
// the caller leaves the rings for a later pass.
bool MicrocodeClips::ReadPcRegisters(std::uint16_t& read, std::uint16_t& write)
{
    std::uint8_t first[6], second[6];
    m_microcode.Read(At(PcRegisters), first, sizeof first);
    m_microcode.Read(At(PcRegisters), second, sizeof second);
    if (first[0] != 0 || second[0] != 0 || !std::equal(first + 2, first + 6, second + 2))
        return false;
    read = static_cast<std::uint16_t>(Be16(second + 2) % RingSize);
    write = static_cast<std::uint16_t>(Be16(second + 4) % RingSize);
    return true;
}

void MicrocodeClips::PublishRegisters()
{
    // The microcode's own pair, under its lock byte. Byte 1 is never written.
    m_microcode.At(At(UcodeRegisters)).store(1, std::memory_order_release);
    const std::uint8_t positions[4] = {static_cast<std::uint8_t>(m_ucRead >> 8), static_cast<std::uint8_t>(m_ucRead),
                                       static_cast<std::uint8_t>(m_ucWrite >> 8),
                                       static_cast<std::uint8_t>(m_ucWrite)};
    m_microcode.Write(At(UcodeRegisters + 2), positions, sizeof positions);
    if (!m_lockHeld)
        m_microcode.At(At(UcodeRegisters)).store(0, std::memory_order_release);
}

void MicrocodeClips::Poll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const std::int64_t now = static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    // Zero marks the first pass, which has no delay to measure. Delays are whole milliseconds, so
    // 1000.9 ms does not count as over one second.
    if (m_lastPollNs != 0) {
        const auto ms = static_cast<std::uint32_t>((now - m_lastPollNs) / 1'000'000);
        m_figures.latestDelayMs = ms;
        m_figures.longestDelayMs = std::max(m_figures.longestDelayMs, ms);
        if (ms > 1000)
            ++m_figures.delaysOverOneSecond;
    }
    m_lastPollNs = now;
    if (m_lockHeld)
        return;
    std::uint16_t pcRead = 0, pcWrite = 0;
    if (!ReadPcRegisters(pcRead, pcWrite))
        return;
    m_pcRead = pcRead;
    m_pcWrite = pcWrite;
    const std::uint16_t readBefore = m_ucRead, writeBefore = m_ucWrite;
    if (!m_stopped)
        Consume(pcWrite);
    // Answers go out in order while they fit: a record is written only when
    // it is shorter than the free bytes, as on the PC's side.
    while (!m_answers.empty()) {
        const std::vector<std::uint8_t>& record = m_answers.front();
        const unsigned used = (m_ucWrite + RingSize - m_pcRead) % RingSize;
        // Equal positions mean an empty ring, so a record may not fill it: with 20 bytes free, a
        // record of 19 goes out and one of 20 waits.
        if (record.size() >= RingSize - used)
            break;
        for (std::size_t i = 0; i < record.size(); ++i)
            m_microcode.At(At(ReturnRing) + (m_ucWrite + i) % RingSize).store(record[i], std::memory_order_relaxed);
        m_ucWrite = static_cast<std::uint16_t>((m_ucWrite + record.size()) % RingSize);
        m_answers.pop_front();
    }
    // Positions are published after the ring bytes, with release ordering, so a PC that acquires
    // the new position also finds the bytes.
    if (m_ucRead != readBefore || m_ucWrite != writeBefore)
        PublishRegisters();
}

void MicrocodeClips::Consume(std::uint16_t pcWrite)
{
    const unsigned pending = (pcWrite + RingSize - m_ucRead) % RingSize;
    if (pending == 0)
        return;
    // Copied to a flat buffer so that a request crossing the ring's end can be framed as one
    // piece.
    std::vector<std::uint8_t> bytes(pending);
    for (unsigned i = 0; i < pending; ++i)
        bytes[i] = m_microcode.At(At(RequestRing) + (m_ucRead + i) % RingSize).load(std::memory_order_relaxed);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t size = RequestSize(bytes.data() + at, bytes.size() - at);
        if (size == 0) {
            ++m_figures.unknown;
            m_figures.lastUnknown = bytes[at];
            at = bytes.size(); // an unknown request: the rest cannot be framed
            break;
        }
        if (size > bytes.size() - at)
            break; // not all there yet
        Act(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + size));
        at += size;
    }
    // An incomplete request is left out of `at`, so it is read again from its first byte on a
    // later pass.
    m_consumed += static_cast<unsigned>(at);
    m_ucRead = static_cast<std::uint16_t>((m_ucRead + at) % RingSize);
}

std::uint32_t MicrocodeClips::ErrorFor(std::uint8_t code) const
{
    auto found = m_errors.find(code);
    return found == m_errors.end() ? 0 : found->second;
}

void MicrocodeClips::Answer(std::vector<std::uint8_t> record)
{
    m_answers.push_back(std::move(record));
}

// A 51-byte header, then the clip's data, whose size stands at 49. A null clip gives the header
// alone with EndOfWalk as its sequence, which ends the walk.
std::vector<std::uint8_t> MicrocodeClips::Element(const Clip* clip) const
{
    const std::size_t n = clip != nullptr ? clip->data.size() : 0;
    std::vector<std::uint8_t> record(51 + n, 0);
    record[0] = 10;
    if (clip != nullptr) {
        PutBe32(record, 1, clip->rangeStart);
        PutBe16(record, 5, clip->sequence);
        PutBe32(record, 7, clip->rangeEnd);
        PutBe32(record, 11, clip->source);
        std::copy(clip->data.begin(), clip->data.end(), record.begin() + 51);
    } else {
        PutBe16(record, 5, EndOfWalk);
    }
    PutBe16(record, 49, static_cast<std::uint16_t>(n));
    return record;
}

// `r` is exactly one request as framed by RequestSize, and the fixed offsets below rely on that
// size. An answer is queued here and sent later in the same poll pass if it fits.
void MicrocodeClips::Act(const std::vector<std::uint8_t>& r)
{
    if (m_requests.size() >= RequestLimit)
        m_requests.erase(m_requests.begin(), m_requests.begin() + RequestLimit / 2);
    m_requests.push_back({r[0], r});
    const std::uint8_t code = r[0];
    std::uint32_t error = ErrorFor(code);
    ++m_figures.requests;
    switch (code) {
    case 1: {
        std::uint16_t sequence = 0;
        if (error == 0) {
            Clip clip;
            clip.sequence = m_nextSequence++;
            clip.source = Be16(&r[7]);
            clip.rangeStart = Be32(&r[9]);
            clip.rangeEnd = Be32(&r[13]);
            sequence = clip.sequence;
            m_clips[sequence] = clip;
            WriteSequenceWords();
        }
        std::vector<std::uint8_t> answer(10, 0);
        answer[0] = 2;
        answer[1] = r[1];
        answer[2] = r[2];
        PutBe16(answer, 3, sequence);
        answer[5] = error == 0 ? 1 : 0;
        PutBe32(answer, 6, error);
        Answer(std::move(answer));
        break;
    }
    case 4:
    case 6: {
        const std::uint16_t sequence = Be16(&r[4]);
        auto clip = m_clips.find(sequence);
        // An error set by SetError wins over the missing clip.
        if (error == 0 && clip == m_clips.end())
            error = UnknownSequence;
        if (error == 0) {
            // Code 4 replaces the clip's data as a whole; code 6 invalidates `clip`, so it must
            // not be used past this point.
            if (code == 4)
                clip->second.data.assign(r.begin() + 12, r.end());
            else
                m_clips.erase(clip);
            WriteSequenceWords();
        }
        std::vector<std::uint8_t> answer(9, 0);
        answer[0] = code == 4 ? 5 : 7;
        PutBe16(answer, 1, sequence);
        answer[3] = r[2];
        answer[4] = r[3];
        PutBe32(answer, 5, error);
        Answer(std::move(answer));
        break;
    }
    case 8:
    case 9: {
        // The walk goes by number, not by a kept iterator, so clips may come and go between steps:
        // with 2, 5 and 9, and 5 removed after it was sent, the next is 9. The value 0x10000 lies
        // past any sequence and marks an ended walk, which keeps answering the end until code 8
        // starts again.
        auto next = code == 8 ? m_clips.begin()
                              : m_walkLast > 0xFFFF ? m_clips.end()
                                                    : m_clips.upper_bound(static_cast<std::uint16_t>(m_walkLast));
        if (next == m_clips.end()) {
            m_walkLast = 0x10000;
            Answer(Element(nullptr));
        } else {
            m_walkLast = next->first;
            Answer(Element(&next->second));
        }
        break;
    }
    case 11: {
        const std::uint16_t sequence = Be16(&r[3]);
        std::vector<std::uint8_t> answer(11, 0);
        answer[0] = 12;
        answer[1] = r[1];
        answer[2] = r[2];
        PutBe16(answer, 3, sequence);
        answer[10] = r[5];
        auto clip = m_clips.find(sequence);
        if (clip != m_clips.end()) {
            Clip& c = clip->second;
            // Each request moves the clip on by the step, capped at 100: from 0, a step of 30
            // gives 30, 60, 90, 100. The sum is an int, so it cannot wrap before the cap.
            c.percent = static_cast<std::uint8_t>(std::min(100, c.percent + m_step));
            PutBe32(answer, 5, c.rangeEnd - c.rangeStart);
            answer[9] = c.percent;
        }
        Answer(std::move(answer));
        // The finished record follows the percent answer that reached 100, and finishedSent keeps
        // later requests from sending it twice.
        if (clip != m_clips.end() && clip->second.percent >= 100 && !clip->second.finishedSent) {
            Clip& c = clip->second;
            c.finishedSent = true;
            std::vector<std::uint8_t> finished(28, 0);
            finished[0] = 3;
            PutBe16(finished, 3, c.sequence);
            PutBe16(finished, 5, c.source);
            PutBe32(finished, 7, c.rangeStart);
            PutBe32(finished, 11, c.rangeEnd);
            finished[19] = 1;
            Answer(std::move(finished));
            ++m_figures.finished;
        }
        break;
    }
    case 13:
    case 15:
    case 17:
    case 22: {
        if (code == 17 && error == 0 && m_clips.count(Be16(&r[3])) == 0)
            error = UnknownSequence;
        std::vector<std::uint8_t> answer(7, 0);
        answer[0] = static_cast<std::uint8_t>(code + 1);
        answer[1] = r[1];
        answer[2] = r[2];
        PutBe32(answer, 3, error);
        Answer(std::move(answer));
        break;
    }
    default:
        break;
    }
    const int k = code == 1 ? 0 : code == 4 ? 1 : code == 6 ? 2 : code == 13 ? 3 : code == 15 ? 4 : code == 17 ? 5 : -1;
    if (k >= 0) {
        ++m_figures.operations[k];
        if (error != 0) {
            ++m_figures.errors[k];
            m_figures.lastErrors[k] = error;
        }
    }
    m_figures.getFirst += code == 8 ? 1 : 0;
    m_figures.getNext += code == 9 ? 1 : 0;
    m_figures.percent += code == 11 ? 1 : 0;
}

} // namespace Sim
