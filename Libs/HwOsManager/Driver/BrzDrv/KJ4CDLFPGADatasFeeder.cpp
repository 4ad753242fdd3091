/*
 * Measures once how much of the file is left, then hands it out through Empty and Pop, which both
 * work on the file's own position.
 */
#include "KJ4CDLFPGADatasFeeder.h"

KJ4CDLFPGADatasFeeder::KJ4CDLFPGADatasFeeder(FILE* file, Progress progress) : m_file(file), m_progress(progress)
{
    if (m_file == nullptr)
        return;
    const long start = std::ftell(m_file);
    if (start < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
        return;
    const long end = std::ftell(m_file);
    // Measuring left the position at the end; without this the first Pop would find nothing.
    std::fseek(m_file, start, SEEK_SET);
    m_total = end > start ? static_cast<std::uint32_t>(end - start) : 0;
}

bool KJ4CDLFPGADatasFeeder::Empty() const
{
    if (m_file == nullptr)
        return true;
    const int c = std::fgetc(m_file);
    if (c == EOF)
        return true;
    // Empty only peeks: the byte goes back for the next Pop.
    std::ungetc(c, m_file);
    return false;
}

unsigned char KJ4CDLFPGADatasFeeder::Pop()
{
    const int c = m_file != nullptr ? std::fgetc(m_file) : EOF;
    ++m_given;
    if (m_progress != nullptr)
        m_progress(m_given, m_total);
    return c == EOF ? 0 : static_cast<unsigned char>(c);
}
