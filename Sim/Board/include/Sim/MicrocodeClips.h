#pragma once
// The simulated microcode's side of the clip operation area (window offset
// 0x33E4): it consumes the PC's requests from the request ring and writes
// results and notifications into the return ring, each side publishing its
// indexes in its own lock-protected register pair (the microcode's at +10,
// written under its lock byte; the PC's at +4, read as two equal snapshots
// with the lock clear). Every value the area carries big-endian is
// big-endian here; tickets come back as they were posted.
//
// Requests and answers: make (1) answers 2 and creates a clip with the next
// sequence number; update (4) answers 5; delete (6) answers 7; get database
// first and next (8, 9) answer one database element (10) each, from the
// clips in sequence order, and after the last clip an element of sequence
// 0xFFFF with no data marks the end of the walk; percent query (11) answers
// 12 and raises the clip's progress by a step per query, sending the
// finished notification (3) once when it reaches 100; recycle (13), record
// pool flush (15), check sequence (17) and change task priority (22) answer
// 14, 16, 18 and 23. An update, delete or check of a sequence it does not
// hold fails with UnknownSequence. The sequence words at +0 and +2 hold the
// maximum and the current number of clips.
#include "Sim/Microcode.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace Sim {

class MicrocodeClips {
public:
    static constexpr std::size_t AreaOffset = 0x33E4;
    static constexpr unsigned RingSize = 1144;
    static constexpr unsigned PcRegisters = 4;
    static constexpr unsigned UcodeRegisters = 10;
    static constexpr unsigned ReturnRing = 16;
    static constexpr unsigned RequestRing = 1160;
    static constexpr std::uint32_t UnknownSequence = 0x0000E101;
    static constexpr std::uint16_t EndOfWalk = 0xFFFF;

    struct Clip {
        std::uint16_t sequence = 0;
        std::uint16_t source = 0;
        std::uint32_t rangeStart = 0;
        std::uint32_t rangeEnd = 0;
        std::uint8_t percent = 0;
        bool finishedSent = false;
        std::vector<std::uint8_t> data;
    };
    // One request as it was consumed, its bytes as posted.
    struct Request {
        std::uint8_t code;
        std::vector<std::uint8_t> bytes;
    };

    explicit MicrocodeClips(Microcode& microcode);
    ~MicrocodeClips();
    MicrocodeClips(const MicrocodeClips&) = delete;
    MicrocodeClips& operator=(const MicrocodeClips&) = delete;

    std::vector<Request> Requests() const;
    std::vector<Clip> Clips() const;
    void AddClip(const Clip& clip);
    void SetMaxSequences(std::uint16_t count);
    void SetPercentStep(std::uint8_t step);
    // Scripts: the error code answered for one request code (0 for none);
    // stop taking requests (the ring fills); hold the register lock byte
    // (the PC's register reads time out); a raw record written into the
    // return ring as it is (an unknown code, one longer than its bytes).
    void SetError(std::uint8_t requestCode, std::uint32_t error);
    void StopConsuming(bool stopped);
    void HoldLock(bool held);
    void InjectResult(const std::vector<std::uint8_t>& record);
    // A make, update or delete notification (19, 20, 21).
    void Notify(std::uint8_t code, std::uint16_t word, const std::vector<std::uint8_t>& data);
    // Answers written and not yet read by the PC, and those still queued.
    unsigned QueuedAnswers() const;
    unsigned ConsumedBytes() const;

    // The clip handler's own counters, since it started: what it took from
    // the PC's request ring and how it answered, its notifications and its
    // rings as it sees them (the request ring: its read index and the PC's
    // last write index; the return ring: the PC's last read index and its
    // write index).
    struct Figures {
        std::uint32_t requests = 0; // every request taken
        std::uint32_t getFirst = 0, getNext = 0;
        // Make, update, delete, recycle, record pool flush, check sequence.
        std::uint32_t operations[6] = {};
        std::uint32_t errors[6] = {};
        std::uint32_t lastErrors[6] = {};
        std::uint32_t percent = 0;   // percent queries
        std::uint32_t finished = 0;  // finished notifications
        std::uint32_t notices[3] = {}; // its own make, update and delete notifications
        std::uint32_t unknown = 0;   // requests of an unknown code (the rest of the ring dropped)
        std::uint8_t lastUnknown = 0;
        // Between two of its passes, in milliseconds.
        std::uint32_t latestDelayMs = 0, longestDelayMs = 0, delaysOverOneSecond = 0;
        bool answersWaiting = false; // answers that have not found room in the return ring yet
        std::uint16_t requestFree = RingSize, requestRead = 0, requestWrite = 0;
        std::uint16_t returnFree = RingSize, returnRead = 0, returnWrite = 0;
    };
    Figures GetFigures() const;

private:
    void Poll();
    bool ReadPcRegisters(std::uint16_t& read, std::uint16_t& write);
    void PublishRegisters();
    void Consume(std::uint16_t pcWrite);
    void Act(const std::vector<std::uint8_t>& r);
    void Answer(std::vector<std::uint8_t> record);
    std::vector<std::uint8_t> Element(const Clip* clip) const;
    std::uint32_t ErrorFor(std::uint8_t code) const;
    void WriteSequenceWords();
    std::size_t At(unsigned areaOffset) const { return AreaOffset + areaOffset; }

    Microcode& m_microcode;
    mutable std::mutex m_lock;
    std::map<std::uint16_t, Clip> m_clips;
    std::uint16_t m_nextSequence = 1;
    std::uint16_t m_maxSequences = 1000;
    std::uint8_t m_step = 25;
    std::map<std::uint8_t, std::uint32_t> m_errors;
    bool m_stopped = false;
    bool m_lockHeld = false;
    std::uint16_t m_ucRead = 0;  // in the request ring
    std::uint16_t m_ucWrite = 0; // in the return ring
    std::uint16_t m_pcRead = 0;  // last seen
    std::deque<std::vector<std::uint8_t>> m_answers;
    std::vector<Request> m_requests;
    std::uint32_t m_walkLast = 0x10000; // the last sequence a walk reported; past 0xFFFF: none
    unsigned m_consumed = 0;
    std::uint16_t m_pcWrite = 0; // last seen
    Figures m_figures;
    std::int64_t m_lastPollNs = 0;
};

} // namespace Sim
