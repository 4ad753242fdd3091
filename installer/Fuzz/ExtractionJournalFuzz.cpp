// Feeds arbitrary records to the recovery of a killed extraction's journal.
// The journal's header names a folder of this target's own (a few files, a
// folder, two set-aside names), and the input's records follow it: whatever
// they say is done below that folder only, and never outside it. In the
// input, "\x01D" and "\x01I" stand for the device and inode numbers of the
// set-aside file ".kept-1-0", so that a record can name it rightly.
#include "ExtractionJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "QrvFuzz.h"

namespace fs = std::filesystem;

extern "C" const char* __asan_default_options()
{
    // libparted (linked with the installer's library) reads past a string
    // end in its start-up code (strchr).
    return "intercept_strchr=0";
}

namespace {

void Write(const std::string& path, const std::string& text)
{
    QrvFuzz::WriteFile(path, text.data(), text.size());
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Replaced(std::string text, const std::string& token, const std::string& by)
{
    for (size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += by.size())
        text.replace(at, token.size(), by);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qrv::Tavrolix::InstallerLib;
    const std::string scratch = QrvFuzz::Scratch();
    const std::string base = scratch + "/base";
    const std::string journals = scratch + "/journals";
    const std::string outside = scratch + "/outside";
    QrvFuzz::RemoveTree(base);
    QrvFuzz::RemoveTree(journals);
    fs::create_directories(base + "/b");
    fs::create_directories(journals);
    fs::create_directories(outside);
    Write(base + "/a", "A");
    Write(base + "/b/c", "C");
    Write(base + "/.kept-1-0", "KEPT");
    Write(base + "/b/.kept-1-1", "KEPT TOO");
    Write(outside + "/x", "X");
    ::symlink("../outside", (base + "/link").c_str());

    struct stat baseStat {};
    struct stat kept {};
    if (::stat(base.c_str(), &baseStat) != 0 || ::stat((base + "/.kept-1-0").c_str(), &kept) != 0)
        std::abort();
    std::string records(reinterpret_cast<const char*>(data), size);
    records = Replaced(records, "\x01" "D", std::to_string(kept.st_dev));
    records = Replaced(records, "\x01" "I", std::to_string(kept.st_ino));
    const std::string header = std::string("H") + base + '\0' + std::to_string(baseStat.st_dev) + '\0' +
                               std::to_string(baseStat.st_ino) + '\0' + "1" + '\0' + '\n';
    const std::string journal = journals + "/.extraction-1-0.journal";
    Write(journal, header + records);
    ::chmod(journal.c_str(), 0600);

    (void)RecoverKilledExtractions(journals);

    // Nothing outside the folder the journal names was touched.
    if (Read(outside + "/x") != "X" || std::distance(fs::directory_iterator(outside), fs::directory_iterator()) != 1)
        std::abort();
    QrvFuzz::RemoveTree(base);
    QrvFuzz::RemoveTree(journals);
    QrvFuzz::RemoveTree(outside);
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    using namespace std::string_literals;
    seeds.Add("empty", "");
    // A file made where "a" was set aside, then its journal cut short.
    seeds.Add("set-aside", "Aa\0.kept-1-0\0" "0\0\x01" "D\0\x01" "I\0\nNa\0\nWa\0" "1\0" "2\0\nF"s);
    seeds.Add("made-folder", "Fd\0\nNd/e\0\nKb\0" "1\0" "2\0" "755\0" "0\0" "0\0" "0\0" "0\0\n"s);
    seeds.Add("through-a-link", "Nlink/x\0\nAlink/x\0.kept-1-0\0" "0\0\x01" "D\0\x01" "I\0\n"s);
    seeds.Add("done", "Ab/c\0.kept-1-1\0" "0\0" "1\0" "2\0\nD\n"s);
    seeds.Add("damaged", "Z\0\n"s);
}
