/*
 * Holds the network mode and the switch kind in two atomics and moves them to and from a small
 * JSON file. The setters change memory alone, so SaveToFile has to follow before a change reaches
 * the disk, while LoadFromFile replaces both values with what the file says. The path comes first,
 * since a save with an empty path fails. Mode and kind are stored one after the other, so another
 * thread can briefly see a new mode beside the old kind.
 */
#include "Qrv/Tavrolix/SystemTools/Net/ConfigMode.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>

#include "QRV/Generic/Threading.h"
#include "Qrv/Serialization/Json/JSONObject.h"
#include "Qrv/Serialization/Json/JSONStringer.h"
#include "ReplacedFile.h"

namespace Qrv::Tavrolix::SystemTools::Net {

namespace {

constexpr std::int32_t SinglePcLan = 0;
constexpr std::int32_t DualPcLan = 1;
constexpr std::int32_t Redundancy = 2;
// One past the last real mode, which lets IsValid test a range: 0 to 2 pass, 3 does not.
constexpr std::int32_t NoMode = 3;
constexpr std::int32_t Kj3p = 0;
constexpr std::int32_t Kj4 = 1;
// Equals neither real kind, so both switch tests answer false until a setter or a load has run.
constexpr std::int32_t NoSwitch = -1;

} // namespace

struct ConfigMode::Impl
{
    mutable QRV::Generic::Mutex pathLock;
    std::string path;
    std::atomic<std::int32_t> mode{NoMode};
    std::atomic<std::int32_t> kind{NoSwitch};

    // Hands out a copy, so callers do their file work without holding the lock.
    std::string Path() const
    {
        std::lock_guard<QRV::Generic::Mutex> lock(pathLock);
        return path;
    }
};

ConfigMode::ConfigMode() : impl(std::make_unique<Impl>()) {}
ConfigMode::~ConfigMode() = default;

bool ConfigMode::SetConfigFilePath(const char* path)
{
    if (path == nullptr)
        return false;
    std::lock_guard<QRV::Generic::Mutex> lock(impl->pathLock);
    impl->path = path;
    return true;
}

std::string ConfigMode::GetConfigFilePath() const { return impl->Path(); }

bool ConfigMode::SetSinglePcLan() { impl->mode.exchange(SinglePcLan); return true; }
bool ConfigMode::SetDualPcLan() { impl->mode.exchange(DualPcLan); return true; }
bool ConfigMode::SetRedundancy() { impl->mode.exchange(Redundancy); return true; }
bool ConfigMode::SetSwitchKj3p() { impl->kind.exchange(Kj3p); return true; }
bool ConfigMode::SetSwitchKj4() { impl->kind.exchange(Kj4); return true; }

bool ConfigMode::IsSinglePcLan() const { return impl->mode.load() == SinglePcLan; }
bool ConfigMode::IsDualPCLanEnabled() const { return impl->mode.load() == DualPcLan; }
bool ConfigMode::IsRedundancyEnabled() const { return impl->mode.load() == Redundancy; }
bool ConfigMode::IsValid() const
{
    std::int32_t const mode = impl->mode.load();
    return mode >= 0 && mode < NoMode;
}
bool ConfigMode::IsSwitchKj3p() const { return impl->kind.load() == Kj3p; }
bool ConfigMode::IsSwitchKj4() const { return impl->kind.load() == Kj4; }

bool ConfigMode::SaveToFile() const
{
    std::string const path = impl->Path();
    if (path.empty())
        return false;
    try {
        // The unset kind (-1) is written as the unsigned number it reads as.
        Qrv::Serialization::Json::JSONStringer stringer;
        stringer.Object()
            .Key("ConfigMode")
            .Value(static_cast<unsigned int>(impl->mode.load()))
            .Key("SwitchType")
            .Value(static_cast<unsigned int>(impl->kind.load()))
            .EndObject();
        Jvx::Up<char[]> const bytes = stringer.GetString().ToCCharArray();
        std::string const text(bytes.ToPointer());
        // Replaced whole and flushed, the old file freed by the rename; a
        // save beside this one writes a temporary of its own.
        QrvPlatform::ReplacedFile::Options options;
        options.temporarySuffix = ".tmp";
        options.releaseOld = false;
        QrvPlatform::ReplacedFile file(path, options);
        // The commit runs just when the write succeeded; a failure of either is reported as false.
        return file.Write(text.data(), text.size()) && file.Commit();
    } catch (const std::exception&) {
        return false;
    }
}

bool ConfigMode::LoadFromFile()
{
    std::string const path = impl->Path();
    try {
        std::string text;
        {
            // A file that cannot be opened leaves the text empty, and the parser then decides
            // whether the load fails.
            std::ifstream file(path, std::ios::binary);
            if (file)
                text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        Qrv::Serialization::Json::JSONObject const object{Jvx::System::String(text)};
        unsigned int mode = 0;
        // A missing or out-of-range mode falls back to 0, single PC LAN. A saved NoMode, 3, is
        // above 2 and so loads as 0.
        if (!object.Get("ConfigMode", mode) || mode > static_cast<unsigned int>(Redundancy))
            mode = 0;
        unsigned int kind = 0;
        // The same fallback for the kind: an unset -1 was saved as 4294967295, which is above 1
        // and loads as 0, Kj3p.
        if (!object.Get("SwitchType", kind) || kind > static_cast<unsigned int>(Kj4))
            kind = 0;
        // Stored after all parsing is done, so an exception above leaves the old mode and kind in
        // place.
        impl->mode.exchange(static_cast<std::int32_t>(mode));
        impl->kind.exchange(static_cast<std::int32_t>(kind));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Qrv::Tavrolix::SystemTools::Net
