#pragma once
// A FAT file system in an image file, made by mkfs.fat and filled and read
// by mtools, for the tests that hold a name rule against what a FAT file
// system really holds. No mount is needed. Where either program is missing,
// Made() is false and the caller checks the names alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace QrvTest {

class FatImage {
public:
    // Makes `image` a FAT file system of 8 MiB; `scratch` is a folder of
    // the caller's for the files copied in and out.
    FatImage(std::string image, std::string scratch) : image_(std::move(image)), scratch_(std::move(scratch))
    {
        // mtools checks the geometry of floppy disks, which an image is not.
        ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
        std::error_code ignored;
        std::filesystem::create_directories(scratch_, ignored);
        std::filesystem::remove(image_, ignored);
        for (const char* mkfs : {"mkfs.fat", "/usr/sbin/mkfs.fat", "/sbin/mkfs.fat"}) {
            const int status = Run({mkfs, "-C", image_, "8192"});
            if (status >= 0) {
                made_ = status == 0 && Run({"mdir", "-i", image_, "::/"}) == 0;
                break;
            }
        }
    }

    bool Made() const { return made_; }

    // Puts a file at `name` (its folders made first) as mcopy does, leaving
    // a name the file system holds already, in whatever case, as it is.
    // False when the name is refused or held already.
    bool Put(const std::string& name, const std::string& content)
    {
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            Run({"mmd", "-D", "s", "-i", image_, "::/" + name.substr(0, slash)});
        }
        const std::string source = scratch_ + "/put";
        std::ofstream(source, std::ios::binary | std::ios::trunc) << content;
        return Run({"mcopy", "-D", "s", "-i", image_, source, "::/" + name}) == 0;
    }

    // Every file it holds, by the name it holds it under, with its size.
    std::map<std::string, std::uint64_t> Files() const
    {
        const std::string out = scratch_ + "/out";
        std::error_code ignored;
        std::filesystem::remove_all(out, ignored);
        std::filesystem::create_directories(out, ignored);
        std::map<std::string, std::uint64_t> files;
        if (Run({"mcopy", "-s", "-n", "-i", image_, "::/*", out + "/"}) != 0) {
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
    // The program's exit status, -1 when it cannot be started; its output
    // is dropped.
    static int Run(const std::vector<std::string>& argv)
    {
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            return -1;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                return -1;
            }
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string image_;
    std::string scratch_;
    bool made_ = false;
};

} // namespace QrvTest
