/*
 * Builds one System for the whole process at the first SharedSystem call. The endpoint can be
 * changed only before that; afterwards SetSharedSystemEndpoint returns false.
 */
#include <QRV/STRV/Api/SystemSnapshot.h>

#include <atomic>
#include <mutex>

namespace QRV::STRV::Api::Management {
namespace {

std::mutex g_endpointLock;
std::string g_endpoint = DefaultSnapshotEndpoint;
std::atomic<bool> g_built{false};

} // namespace

System* SharedSystem()
{
    static System system([] {
        std::lock_guard<std::mutex> guard(g_endpointLock);
        // Set under the same lock as the copy, so a new endpoint is either used or refused.
        g_built = true;
        return g_endpoint;
    }());
    return &system;
}

bool SetSharedSystemEndpoint(const std::string& endpoint)
{
    std::lock_guard<std::mutex> guard(g_endpointLock);
    if (g_built)
        return false;
    g_endpoint = endpoint;
    return true;
}

} // namespace QRV::STRV::Api::Management
