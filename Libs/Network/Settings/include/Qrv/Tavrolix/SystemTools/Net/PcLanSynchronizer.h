#pragma once
// The marker file that tells the PC LAN settings were synchronized.

#include <memory>
#include <string>

namespace Qrv::Tavrolix::SystemTools::Net {

class PcLanSynchronizer
{
public:
    PcLanSynchronizer();
    ~PcLanSynchronizer();
    PcLanSynchronizer(const PcLanSynchronizer&) = delete;
    PcLanSynchronizer& operator=(const PcLanSynchronizer&) = delete;

    // Null: false, nothing changed.
    bool SetFilePath(const char* path);
    std::string GetFilePath() const;
    // Creates the marker (empty); false without a path or when it cannot be
    // created.
    bool SynchronizationDone() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace Qrv::Tavrolix::SystemTools::Net
