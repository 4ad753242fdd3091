#pragma once
// The benchmark program's own folder under the temporary folder (TMPDIR, else
// /tmp): made at the first call, "<name>-" and six characters of mkdtemp's,
// and removed with everything in it when the program ends, a run whose
// benchmark failed included (it ends the program normally). A child the
// program forked that ends through exit() leaves it alone. What a program
// that was killed leaves goes with the folder of the whole run: `./dev.sh
// bench` sets TMPDIR to a folder of its own and removes it at its end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace QrvBench {

class PrivateFolderOwner {
public:
    explicit PrivateFolderOwner(const char* name) : owner_(::getpid())
    {
        std::error_code error;
        std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        if (error)
            temporary = "/tmp";
        std::string pattern = (temporary / (std::string(name) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror(("mkdtemp " + pattern).c_str());
            std::exit(1);
        }
        path_ = pattern;
    }
    ~PrivateFolderOwner()
    {
        if (::getpid() != owner_)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolderOwner(const PrivateFolderOwner&) = delete;
    PrivateFolderOwner& operator=(const PrivateFolderOwner&) = delete;

    const std::string& Path() const { return path_; }

private:
    pid_t owner_;
    std::string path_;
};

// The folder; `name` is the one of the first call.
inline const std::string& PrivateFolder(const char* name)
{
    static const PrivateFolderOwner folder(name);
    return folder.Path();
}

} // namespace QrvBench
