#pragma once
// A FAT file system in an image file, made by mkfs.fat and filled and read
// by mtools, for the tests that hold a name rule against what a FAT file
// system really holds. No mount is needed. Where either program is missing,
// Made() is false and the caller checks the names alone.
#include "QrvTest/RunProgram.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace QrvTest {

class FatImage {
public:
    // Makes `image` a FAT file system of `kilobytes`; `scratch` is a folder
    // of the caller's for the files copied in and out.
    FatImage(std::string image, std::string scratch, unsigned kilobytes = 8192)
        : image_(std::move(image)), scratch_(std::move(scratch))
    {
        std::error_code ignored;
        std::filesystem::create_directories(scratch_, ignored);
        std::filesystem::remove(image_, ignored);
        for (const char* mkfs : {"mkfs.fat", "/usr/sbin/mkfs.fat", "/sbin/mkfs.fat"}) {
            const int status = RunProgram({mkfs, "-C", image_, std::to_string(kilobytes)});
            if (status >= 0) {
                made_ = status == 0 && Mtools({"mdir", "-i", image_, "::/"}) == 0;
                break;
            }
        }
    }

    // The FAT file system already in `image` (a copy of a made one).
    static FatImage Existing(std::string image, std::string scratch)
    {
        FatImage fat;
        fat.image_ = std::move(image);
        fat.scratch_ = std::move(scratch);
        std::error_code ignored;
        std::filesystem::create_directories(fat.scratch_, ignored);
        fat.made_ = true;
        return fat;
    }

    bool Made() const { return made_; }
    // Every mtools program run so far ended of itself (none was killed at
    // the time bound, nor failed to start).
    bool Finished() const { return finished_; }
    // The time an mtools program may take (seconds).
    void Bound(int seconds) { seconds_ = seconds; }
    const std::string& Image() const { return image_; }

    // Puts a file at `name` (its folders made first) as mcopy does, leaving
    // a name the file system holds already, in whatever case, as it is.
    // False when the name is refused or held already.
    bool Put(const std::string& name, const std::string& content) const
    {
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            Mtools({"mmd", "-D", "s", "-i", image_, "::/" + name.substr(0, slash)});
        }
        const std::string source = scratch_ + "/put";
        std::ofstream(source, std::ios::binary | std::ios::trunc) << content;
        return Mtools({"mcopy", "-D", "s", "-i", image_, source, "::/" + name}) == 0;
    }

    // Puts everything below `folder` on it, as Put does each file.
    bool PutTree(const std::string& folder) const
    {
        std::vector<std::string> argv {"mcopy", "-s", "-D", "s", "-i", image_};
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
            argv.push_back(entry.path().string());
        }
        if (argv.size() == 6) {
            return true;
        }
        argv.push_back("::/");
        return Mtools(argv) == 0;
    }

    // Every file it holds, by the name it holds it under, with its size.
    std::map<std::string, std::uint64_t> Files() const
    {
        const std::string out = scratch_ + "/out";
        std::error_code ignored;
        std::filesystem::remove_all(out, ignored);
        std::filesystem::create_directories(out, ignored);
        std::map<std::string, std::uint64_t> files;
        if (Mtools({"mcopy", "-s", "-n", "-i", image_, "::/*", out + "/"}) != 0) {
            return files;
        }
        for (auto it = std::filesystem::recursive_directory_iterator(out, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_regular_file(ignored)) {
                files[std::filesystem::relative(it->path(), out).string()] = it->file_size(ignored);
            }
        }
        std::filesystem::remove_all(out, ignored);
        return files;
    }

private:
    FatImage() = default;

    // mtools checks the geometry of floppy disks, which an image is not,
    // and takes names in the locale's character set.
    int Mtools(const std::vector<std::string>& argv) const
    {
        const int status = RunProgram(argv, {"MTOOLS_SKIP_CHECK=1", "LC_ALL=C.UTF-8"}, seconds_);
        finished_ = finished_ && status >= 0;
        return status;
    }

    std::string image_;
    std::string scratch_;
    bool made_ = false;
    mutable bool finished_ = true;
    int seconds_ = 60;
};

} // namespace QrvTest
