#pragma once
// The posts given up on the microcode's three command zones, for the whole
// process: a post that got no final status in time may still be taken or
// answered by the microcode, and its late answer would land on whatever was
// posted next. While a zone is marked, nothing is written into it (request,
// command byte or 0x80) until its status is seen final again. Every sender
// of the zones keeps to the marks: the toolbox, the modules' mailbox
// exchange and the disk module's own.
//
// A zone is waited on only after a give-up of this process, not whenever
// its status reads 0x80 or 0xFF: the shared RAM keeps what it held across a
// restart of this program and across a reset of the board's processor (a
// reset clears the marks), and such a status, left by an earlier run or by
// the processor that was reset, may never be answered; waiting on it would
// keep the zone, and the wake-up's first command, closed for good.
#include <atomic>
#include <cstdint>

class CGivenUpPosts {
public:
    static constexpr unsigned Zones = 3;

    // The mark's index of a zone number: 1 and 2, anything else zone 0, as
    // the zones' mailboxes are picked.
    static unsigned Index(std::uint32_t zone) { return zone == 1 || zone == 2 ? zone : 0; }

    // A post on the zone got no final status within its time-out.
    static void Mark(std::uint32_t zone) { s_marks[Index(zone)].store(true, std::memory_order_release); }
    // The zone's status was seen final: no earlier post is left in it.
    static void Clear(std::uint32_t zone) { s_marks[Index(zone)].store(false, std::memory_order_release); }
    static bool Marked(std::uint32_t zone) { return s_marks[Index(zone)].load(std::memory_order_acquire); }
    // The board's processor was reset or lost its power: nothing it had
    // taken is answered any more.
    static void ClearAll();

private:
    static std::atomic<bool> s_marks[Zones];
};
