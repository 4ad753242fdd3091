// appcore on a disk that is slow to free what it replaces and removes, the
// host's run otherwise as appcore's main runs it:
//   --hold-releases=FILE  while FILE exists, freeing a replaced or removed
//                         file waits (at most 120 s each); FILE.held is made
//                         when the first one waits
// Every other argument is appcore's.
#include <FileRelease.h>
#include <HostMain.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

} // namespace

int main(int argc, char** argv)
{
    std::string hold;
    std::vector<char*> args;
    const char* option = "--hold-releases=";
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            hold = argv[i] + std::strlen(option);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (hold.empty()) {
        std::fprintf(stderr, "usage: appcore-slowrelease --hold-releases=FILE [appcore's options]\n");
        return 2;
    }
    QrvPlatform::FileRelease::SetReleaseStep([hold](const char* path) {
        if (Exists(hold)) {
            const int marker = ::open((hold + ".held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (marker >= 0) {
                ::close(marker);
            }
            for (int i = 0; i < 1200 && Exists(hold); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return ::unlink(path);
    });
    args.push_back(nullptr);
    return HostMain(static_cast<int>(args.size()) - 1, args.data());
}
