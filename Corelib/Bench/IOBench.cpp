// File stream transfers and line reading beside the plain system calls.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "Core/System/IO/FileStream.hpp"
#include "Core/System/IO/TextReader.hpp"

namespace {

// Times moving 64 MiB in 64 KiB blocks through the library's file stream and through plain system
// calls, then reading text lines through StreamReader and through getline. The read cases prepare
// their input with MakeFile or MakeLines before the timed loop, and each pass opens the file
// afresh, so opening is part of the figure. Files carry the process id in their names, which keeps
// simultaneous runs apart. Within one run the read cases reuse the same name, so each removes its
// file before the next one creates it.
constexpr int kBlock = 64 * 1024;
constexpr int kBlocks = 1024; // 64 MiB
constexpr int kLines = 100000;

std::string TempPath(char const* name)
{
    char const* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, so "bench.read" in process 42 becomes
    // /tmp/bench.read.42.
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/" + name + "." + std::to_string(getpid());
}

void FileStreamWrite(benchmark::State& state)
{
    std::string path = TempPath("bench.fs.write");
    std::vector<unsigned char> block(kBlock, 0x5A);
    for (auto _ : state) {
        Jvx::System::IO::FileStream fs(Jvx::System::String(path), Jvx::System::IO::FileMode::Create,
                                       Jvx::System::IO::FileAccess::Write);
        for (int i = 0; i < kBlocks; ++i) {
            fs.Write(block.data(), kBlock, 0, kBlock);
        }
        // Closing inside the pass counts whatever work the stream does at that point.
        fs.Close();
    }
    // One pass moves 65536 * 1024 = 67108864 bytes; the cast keeps the product in 64 bits, as 32
    // passes would already exceed an int.
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(kBlock) * kBlocks);
    std::remove(path.c_str());
}
BENCHMARK(FileStreamWrite)->Unit(benchmark::kMillisecond);

void PlainWrite(benchmark::State& state)
{
    std::string path = TempPath("bench.plain.write");
    std::vector<unsigned char> block(kBlock, 0x5A);
    for (auto _ : state) {
        // O_TRUNC empties the file left by the previous pass, so each pass grows it again from
        // zero instead of overwriting existing blocks.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int i = 0; i < kBlocks; ++i) {
            benchmark::DoNotOptimize(write(fd, block.data(), kBlock));
        }
        // close does not force the data to the device, so the figure mainly shows the hand-over to
        // the kernel.
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(kBlock) * kBlocks);
    std::remove(path.c_str());
}
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond);

// Runs before the timed loop of both block readers; the caller has to remove the returned path.
std::string MakeFile()
{
    std::string path = TempPath("bench.read");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<unsigned char> block(kBlock, 0xA5);
    for (int i = 0; i < kBlocks; ++i) {
        if (write(fd, block.data(), kBlock) != kBlock) {
            break;
        }
    }
    close(fd);
    return path;
}

void FileStreamRead(benchmark::State& state)
{
    std::string path = MakeFile();
    std::vector<unsigned char> block(kBlock);
    for (auto _ : state) {
        Jvx::System::IO::FileStream fs(Jvx::System::String(path), Jvx::System::IO::FileMode::Open,
                                       Jvx::System::IO::FileAccess::Read);
        // The body is empty because only the transfer matters. If each read fills the block, 1024
        // calls bring data and one more finds the end.
        while (fs.Read(block.data(), kBlock, 0, kBlock) > 0) {
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(kBlock) * kBlocks);
    std::remove(path.c_str());
}
BENCHMARK(FileStreamRead)->Unit(benchmark::kMillisecond);

void PlainRead(benchmark::State& state)
{
    std::string path = MakeFile();
    std::vector<unsigned char> block(kBlock);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        // read gives 0 at the end of the file and -1 on an error, and both end the loop.
        while (read(fd, block.data(), kBlock) > 0) {
        }
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(kBlock) * kBlocks);
    std::remove(path.c_str());
}
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

// The line number runs from 0 to 99999, so line lengths differ by up to four characters. The
// caller removes the file.
std::string MakeLines()
{
    std::string path = TempPath("bench.lines");
    std::FILE* f = std::fopen(path.c_str(), "w");
    for (int i = 0; i < kLines; ++i) {
        std::fprintf(f, "line %d of the benchmark text file\n", i);
    }
    std::fclose(f);
    return path;
}

void StreamReaderReadLine(benchmark::State& state)
{
    std::string path = MakeLines();
    for (auto _ : state) {
        // The braces matter: with parentheses this would declare a function named reader that
        // takes a String parameter called path.
        Jvx::System::IO::StreamReader reader{Jvx::System::String(path)};
        int n = 0;
        while (!reader.EndOfStream()) {
            benchmark::DoNotOptimize(reader.ReadLine());
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    std::remove(path.c_str());
}
BENCHMARK(StreamReaderReadLine)->Unit(benchmark::kMillisecond);

void GetLine(benchmark::State& state)
{
    std::string path = MakeLines();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "r");
        // A null pointer with size 0 lets getline allocate the buffer, which it then reuses and
        // enlarges for later lines; one free per pass is therefore enough.
        char* line = nullptr;
        std::size_t size = 0;
        int n = 0;
        // The returned length includes the newline, so even an empty line would give 1; the end of
        // the file gives -1.
        while (getline(&line, &size, f) > 0) {
            ++n;
        }
        std::free(line);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    std::remove(path.c_str());
}
BENCHMARK(GetLine)->Unit(benchmark::kMillisecond);

} // namespace
