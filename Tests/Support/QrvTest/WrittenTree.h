#pragma once
// What an extraction wrote into a folder, as one text per path, for the tests
// and fuzz targets that hold the package check against the files another
// reader (unzip) writes: each path below the folder (a folder's with "/"
// after it) with its kind and content, links not followed.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace QrvTest {

// "folder", "file: <content>", "link -> <target>", or "other" (a device, a
// pipe), by path below `folder`.
inline std::map<std::string, std::string> WrittenTree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        const std::string path = it->path().string();
        const std::string name = std::filesystem::relative(it->path(), folder, ignored).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            tree[name + "/"] = "folder";
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            tree[name] = "file: " + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else if (S_ISLNK(st.st_mode)) {
            std::string target(4096, '\0');
            const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            target.resize(n > 0 ? static_cast<size_t>(n) : 0);
            tree[name] = "link -> " + target;
        } else {
            tree[name] = "other";
        }
    }
    return tree;
}

// The tree as one line of text, for a failure's message.
inline std::string ShowTree(const std::map<std::string, std::string>& tree)
{
    std::string text;
    for (const auto& [name, what] : tree) {
        text += "\"" + name + "\" " + (what.size() > 40 ? what.substr(0, 40) + "..." : what) + "; ";
    }
    return text;
}

} // namespace QrvTest
