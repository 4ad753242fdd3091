#pragma once
// The bytes of an FPGA image file, one at a time, from the position the file
// had when the feeder was made; every byte taken is reported as progress.
#include <cstdint>
#include <cstdio>

class KJ4CDLFPGADatasFeeder {
public:
    using Progress = void (*)(unsigned int done, unsigned int total);

    // The file stays open and is the caller's.
    KJ4CDLFPGADatasFeeder(FILE* file, Progress progress);
    bool Empty() const;
    // The next byte (0 when none could be read).
    unsigned char Pop();
    std::uint32_t Total() const { return m_total; }

private:
    FILE* m_file;
    Progress m_progress;
    std::uint32_t m_total = 0;
    std::uint32_t m_given = 0;
};
