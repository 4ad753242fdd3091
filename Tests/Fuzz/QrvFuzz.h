#pragma once
// What every fuzz target shares: its seed inputs, written by the target
// itself (it knows its input's layout and has the product's writers at hand),
// and a folder of its own for inputs that the code under test reads as files.
//
// A target declares its seeds once:
//
//     QRV_FUZZ_SEEDS(seeds)
//     {
//         seeds.Add("empty", "");
//         seeds.Add("whole-record", bytes);
//     }
//
// Run with QRV_FUZZ_WRITE_SEEDS=<folder>, the program writes them there and
// exits instead of fuzzing (tools/fuzz-seeds.sh does that for every target).
// Include this header from the target's own source only: it defines the
// program's LLVMFuzzerInitialize.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace QrvFuzz {

// Collects the seeds of one target into its folder.
class SeedWriter {
public:
    explicit SeedWriter(std::string folder) : m_folder(std::move(folder)) {}

    void Add(const std::string& name, const void* data, std::size_t size)
    {
        if (name.empty() || name.find('/') != std::string::npos)
            Fail("seed name '" + name + "' is no plain file name");
        const std::string path = m_folder + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            Fail("cannot create " + path + ": " + std::strerror(errno));
        const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
        if (std::fclose(file) != 0 || !written)
            Fail("cannot write " + path);
        ++m_count;
    }
    void Add(const std::string& name, std::string_view text) { Add(name, text.data(), text.size()); }
    void Add(const std::string& name, const char* text) { Add(name, std::string_view(text)); }
    void Add(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        Add(name, bytes.data(), bytes.size());
    }
    void Add(const std::string& name, std::initializer_list<std::uint8_t> bytes)
    {
        Add(name, std::vector<std::uint8_t>(bytes));
    }

    // One seed a text, named <prefix>-0, <prefix>-1, ...
    void AddTexts(const std::string& prefix, std::initializer_list<std::string_view> texts)
    {
        unsigned n = 0;
        for (std::string_view text : texts)
            Add(prefix + "-" + std::to_string(n++), text);
    }

    unsigned Count() const { return m_count; }

    [[noreturn]] static void Fail(const std::string& why)
    {
        std::fprintf(stderr, "fuzz seeds: %s\n", why.c_str());
        std::exit(2);
    }

private:
    std::string m_folder;
    unsigned m_count = 0;
};

// Big- and little-endian appends, for seeds that are records.
inline void PutBe(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = bytes; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void Put(std::vector<std::uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}
inline void Put(std::vector<std::uint8_t>& out, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}
template <class Record>
void PutRecord(std::vector<std::uint8_t>& out, const Record& record)
{
    Put(out, &record, sizeof record);
}

// Called by the program's LLVMFuzzerInitialize: writes the seeds and exits
// when asked to, returns otherwise.
inline void WriteSeedsIfAsked(void (*make)(SeedWriter&))
{
    const char* folder = std::getenv("QRV_FUZZ_WRITE_SEEDS");
    if (folder == nullptr || *folder == '\0')
        return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        SeedWriter::Fail(std::string("cannot create ") + folder + ": " + error.message());
    SeedWriter writer(folder);
    make(writer);
    if (writer.Count() == 0)
        SeedWriter::Fail("the target wrote no seed");
    std::exit(0);
}

namespace Detail {
// Plain storage: the clean-up at exit runs after the statics are gone.
inline char scratch[4096];

inline void RemoveScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}
} // namespace Detail

// A folder of this process under the temporary folder ($TMPDIR, else /tmp),
// made on the first call and removed when the program exits. A crash ends
// the program without its exit handlers: ./dev.sh fuzz gives every target a
// temporary folder of its own and empties it after the run.
inline const std::string& Scratch()
{
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        if (base == nullptr || *base == '\0')
            base = "/tmp";
        const int n = std::snprintf(Detail::scratch, sizeof Detail::scratch, "%s/qrv-fuzz-XXXXXX", base);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof Detail::scratch || ::mkdtemp(Detail::scratch) == nullptr)
            SeedWriter::Fail(std::string("cannot make a scratch folder: ") + std::strerror(errno));
        std::atexit(&Detail::RemoveScratch);
        return std::string(Detail::scratch);
    }();
    return folder;
}

// Removes everything below a folder and the folder itself, folders whose
// modes (set by the code under test) keep even their owner out included.
inline void RemoveTree(const std::string& folder)
{
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(folder.c_str(), 0700);
    std::filesystem::remove_all(folder, ignored);
}

// Writes `size` bytes to `path` whole (a scratch file the code under test
// then reads); aborts when it cannot.
inline void WriteFile(const std::string& path, const void* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        std::abort();
}

} // namespace QrvFuzz

#define QRV_FUZZ_SEEDS(writer)                                                                                   \
    static void QrvFuzzMakeSeeds(::QrvFuzz::SeedWriter& writer);                                                 \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                           \
    {                                                                                                            \
        ::QrvFuzz::WriteSeedsIfAsked(&QrvFuzzMakeSeeds);                                                         \
        return 0;                                                                                                \
    }                                                                                                            \
    static void QrvFuzzMakeSeeds(::QrvFuzz::SeedWriter& writer)

namespace QrvFuzz {

// Pseudo-random bytes of a fixed sequence (the same on every run), for
// targets that take their input through FuzzedDataProvider.
inline std::vector<std::uint8_t> PatternBytes(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

} // namespace QrvFuzz
