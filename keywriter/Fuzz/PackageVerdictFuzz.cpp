// Holds the package check against the extractions of both tools. The input
// is taken as the tar inside a whole gzip member (a Linux package whose gzip
// layer is sound, so that only the tar can be at fault) and as a zip (a DOS
// package, a system archive). The target fails when they disagree on it:
// - a package the check finds damaged is refused by every extraction, in
//   the check's words, and no extraction leaves a file or folder behind;
// - an extraction of a package the check finds whole fails, if at all, for
//   a reason of its own (a write), never for damage, and leaves nothing;
// - the microcode the key writer unpacks is the microcode the check counts.
#include "ArchiveSupport.h"
#include "InstallerLib/InstallPackage.h"
#include "PackageContents.h"
#include "TarGzExtractor.h"
#include "ZipExtractor.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "QrvFuzz.h"

namespace fs = std::filesystem;
using Qrv::Tavrolix::InstallerLib::InstallPackage;
using Qrv::Tavrolix::InstallerLib::MicrocodePrefix;
using Qrv::Tavrolix::InstallerLib::PackageContents;
using Qrv::Tavrolix::InstallerLib::ReadPackageContents;

extern "C" const char* __asan_default_options()
{
    // libparted's start-up code reads past a string end (strchr).
    return "intercept_strchr=0";
}

namespace {

[[noreturn]] void Disagree(const std::string& what, const std::string& detail)
{
    std::fprintf(stderr, "the check and an extraction disagree: %s\n  %s\n", what.c_str(), detail.c_str());
    std::abort();
}

std::string Gzip(const uint8_t* data, size_t size)
{
    z_stream z {};
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    std::string out(deflateBound(&z, static_cast<uLong>(size)), '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Everything below a folder (modes the package gave may keep even its
// owner out), and the folder itself.
void RemoveTree(const std::string& folder)
{
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(folder.c_str(), 0700);
    fs::remove_all(folder, ignored);
}

bool Empty(const std::string& folder)
{
    std::error_code ignored;
    return !fs::exists(fs::symlink_status(folder, ignored)) || fs::is_empty(folder, ignored);
}

// One extraction's outcome: whether it succeeded and its words when not.
struct Outcome {
    bool done = false;
    std::string words;
};

// Holds one extraction's outcome against the check's verdict.
void Judge(const char* what, const PackageContents& check, const std::string& path, const Outcome& outcome,
           const std::string& folder, bool sentence)
{
    if (!check.readable) {
        // "The package <path> <damage>.", as the key writer says it: "<path> <damage>".
        const std::string named = "The package ";
        const std::string damaged = check.problem.size() > named.size() + 1
            ? check.problem.substr(named.size(), check.problem.size() - named.size() - 1)
            : check.problem;
        if (outcome.done)
            Disagree(what, "the check refused the package and the extraction took it: " + check.problem);
        // A key writer extraction that cannot open the file fails without words.
        const bool unopened = !sentence && outcome.words.empty() &&
                              Qrv::Tavrolix::InstallerLib::EndsWith(check.problem, "cannot be opened: it is damaged or not a package.");
        if (outcome.words != (sentence ? check.problem : damaged) && !unopened)
            Disagree(what, "the check said \"" + check.problem + "\", the extraction \"" + outcome.words + "\"");
    } else if (!outcome.done) {
        const bool damage = sentence ? outcome.words.rfind("The package " + path + " could not be extracted: ", 0) != 0
                                     : outcome.words.rfind(path + " ", 0) == 0;
        if (damage)
            Disagree(what, "the check took the package and the extraction found it damaged: " + outcome.words);
    }
    if (!outcome.done && !Empty(folder))
        Disagree(what, "a failed extraction left " + fs::directory_iterator(folder)->path().string());
}

// The key writer's reports: the last one without a percentage.
struct Reports {
    std::string last;
    ProgressCallback callback = [this](const std::string& message, int progress) {
        if (progress < 0)
            last = message;
    };
};

void Linux(const std::string& base, const std::string& package)
{
    const PackageContents check = ReadPackageContents(package);
    const std::string cwd = base + "/cwd";
    fs::create_directories(cwd);
    InstallPackage installer(package.c_str());
    {
        const fs::path before = fs::current_path();
        fs::current_path(cwd);
        const bool done = installer.ExtractFileFomTar("Install.sh");
        fs::current_path(before);
        Judge("the installer's script", check, package, {done, installer.ExtractionProblem()}, cwd, true);
    }
    const std::string folder = base + "/folder";
    Judge("the installer's folder", check, package,
          {installer.ExtractDirectoryFomTar(MicrocodePrefix, folder.c_str()), installer.ExtractionProblem()}, folder, true);

    const std::string zolt = base + "/zolt";
    fs::create_directories(zolt);
    Reports reports;
    TarGzExtractor microcode(package.c_str());
    microcode.progressCallback = &reports.callback;
    const bool unpacked = microcode.extractEntries(MicrocodePrefix, (zolt + "/").c_str(), "m");
    Judge("the key writer's microcode", check, package, {unpacked, reports.last}, zolt, false);
    if (unpacked && check.readable && microcode.extractedFiles != check.microcodeFiles)
        Disagree("the key writer's microcode", "the check counted " + std::to_string(check.microcodeFiles) +
                                                   " files, the extraction wrote " +
                                                   std::to_string(microcode.extractedFiles));

    const std::string all = base + "/all";
    fs::create_directories(all);
    Reports wholeReports;
    TarGzExtractor whole(package.c_str());
    whole.progressCallback = &wholeReports.callback;
    Judge("the key writer's whole package", check, package, {whole.extractAll(all.c_str(), "m"), wholeReports.last},
          all, false);
}

void Dos(const std::string& base, const std::string& package)
{
    const PackageContents check = ReadPackageContents(package);
    const std::string all = base + "/zip";
    fs::create_directories(all);
    Reports reports;
    ZipExtractor system(package.c_str());
    system.progressCallback = &reports.callback;
    Judge("the key writer's system archive", check, package, {system.extractAll(all.c_str(), "m"), reports.last}, all,
          false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string base = QrvFuzz::Scratch() + "/run";
    RemoveTree(base);
    fs::create_directories(base);
    const std::string tar = base + "/Tavrolix_15.02.01.1.tar.gz";
    const std::string gzip = Gzip(data, size);
    QrvFuzz::WriteFile(tar, gzip.data(), gzip.size());
    Linux(base, tar);
    const std::string zip = base + "/150201.zip";
    QrvFuzz::WriteFile(zip, data, size);
    Dos(base, zip);
    RemoveTree(base);
    return 0;
}

namespace {

struct Member {
    std::string path;
    std::string content;
    mode_t type = AE_IFREG;
    std::string link; // a symbolic link's target, or a hard link's
    bool hard = false;
};

la_ssize_t Append(archive*, void* data, const void* bytes, size_t size)
{
    static_cast<std::vector<std::uint8_t>*>(data)->insert(static_cast<std::vector<std::uint8_t>*>(data)->end(),
                                                          static_cast<const std::uint8_t*>(bytes),
                                                          static_cast<const std::uint8_t*>(bytes) + size);
    return static_cast<la_ssize_t>(size);
}

// A plain tar, or a zip, of the members.
std::vector<std::uint8_t> Archive(bool zip, const std::vector<Member>& members, bool endBlocks = true)
{
    std::vector<std::uint8_t> bytes;
    archive* a = archive_write_new();
    if (zip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    archive_write_set_bytes_per_block(a, 0);
    if (archive_write_open(a, &bytes, nullptr, Append, nullptr) != ARCHIVE_OK)
        QrvFuzz::SeedWriter::Fail("cannot make an archive");
    for (const Member& m : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, m.path.c_str());
        archive_entry_set_filetype(entry, m.type);
        archive_entry_set_perm(entry, m.type == AE_IFDIR ? 0755 : 0644);
        archive_entry_set_mtime(entry, 1700000000, 0);
        if (m.hard)
            archive_entry_set_hardlink(entry, m.link.c_str());
        else if (m.type == AE_IFLNK)
            archive_entry_set_symlink(entry, m.link.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(m.content.size()));
        archive_write_header(a, entry);
        if (!m.content.empty())
            archive_write_data(a, m.content.data(), m.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    if (!endBlocks && !zip)
        bytes.resize(bytes.size() - 1024);
    return bytes;
}

} // namespace

QRV_FUZZ_SEEDS(seeds)
{
    const std::string manifest = R"({"name":"Tavrolix","version":"15.02.01","revision":"1"})";
    const std::vector<Member> package {{"./Version.json", manifest},
                                       {"./Install.sh", "#!/bin/sh\necho installing\n"},
                                       {"./apps/", "", AE_IFDIR},
                                       {"./apps/const/zolt/", "", AE_IFDIR},
                                       {"./apps/const/zolt/dsp.bin", std::string(700, 'd')},
                                       {"./apps/const/zolt/fpga/main.bin", "FPGA"},
                                       {"./apps/code/server", std::string(300, 's')}};
    seeds.Add("package", Archive(false, package));
    seeds.Add("package-cut", Archive(false, package, false));
    std::vector<Member> links = package;
    links.push_back({"./apps/const/zolt/same.bin", "", AE_IFREG, "./apps/const/zolt/dsp.bin", true});
    links.push_back({"./apps/current", "", AE_IFLNK, "code"});
    seeds.Add("package-links", Archive(false, links));
    std::vector<Member> twice = package;
    twice.push_back({"Install.sh", "#!/bin/sh\nexit 0\n"});
    seeds.Add("package-twice", Archive(false, twice));
    seeds.Add("package-outside", Archive(false, {{"./apps/const/zolt/../../../evil", "x"}, {"/absolute", "x"}}));
    seeds.Add("system", Archive(true, {{"boot/", "", AE_IFDIR},
                                       {"boot/syslinux/syslinux.cfg", "DEFAULT install\n"},
                                       {"boot/vmlinuz", std::string(500, 'k')},
                                       {"150201/SCRIPTS/REINSTAL.BAT", "rem\r\n"}}));
}
