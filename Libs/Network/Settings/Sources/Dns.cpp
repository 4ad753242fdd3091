/*
 * Caches the two name server addresses and the domain as text under one lock, and exchanges them
 * with the network daemon. Setters touch the cache alone; SaveToFile sends it to the daemon and
 * ReadFromDaemon overwrites it with the daemon's answers. No lock is held during a daemon call, so
 * a setter running beside a read or save can mix old and new fields.
 */
#include "Qrv/Tavrolix/SystemTools/Net/Dns.h"

#include <mutex>

#include "DaemonAccess.h"
#include "QRV/Generic/Threading.h"

namespace Qrv::Tavrolix::SystemTools::Net {

struct Dns::Impl
{
    mutable QRV::Generic::Mutex lock;
    std::string primary;
    std::string secondary;
    std::string domain;

    // The member pointer picks the field, so the getters share one locked copy.
    std::string Copy(const std::string Impl::*field) const
    {
        std::lock_guard<QRV::Generic::Mutex> guard(lock);
        return this->*field;
    }
    void Store(std::string Impl::*field, std::string text)
    {
        std::lock_guard<QRV::Generic::Mutex> guard(lock);
        this->*field = std::move(text);
    }
};

Dns::Dns() : impl(std::make_unique<Impl>()) {}
Dns::~Dns() = default;

std::string Dns::GetPrimary() const { return impl->Copy(&Impl::primary); }
std::string Dns::GetSecondary() const { return impl->Copy(&Impl::secondary); }
std::string Dns::GetDomain() const { return impl->Copy(&Impl::domain); }
void Dns::SetPrimary(std::string text) { impl->Store(&Impl::primary, std::move(text)); }
void Dns::SetSecondary(std::string text) { impl->Store(&Impl::secondary, std::move(text)); }
void Dns::SetDomain(std::string text) { impl->Store(&Impl::domain, std::move(text)); }

bool Dns::ReadFromDaemon()
{
    Detail::DaemonLease daemon("[Dns::ReadFromDaemon]");
    if (!daemon)
        return false;
    bool ok = true;
    // Shared by the three queries, and therefore emptied before each one so that an earlier answer
    // cannot pass for the next.
    char buffer[Detail::AnswerLength];
    // Every value is stored, whatever the daemon answered.
    auto read = [&](int result, const char* notSet) -> std::string {
        // Result 0 takes the buffer and 1 means not set. Anything else stores an empty text and
        // fails the whole read, though the remaining queries still run.
        if (result == 0)
            return buffer;
        if (result != 1)
            ok = false;
        return result == 1 ? notSet : "";
    };
    buffer[0] = '\0';
    impl->Store(&Impl::primary, read(daemon->Dns_GetPrimary(buffer, sizeof buffer), "0.0.0.0"));
    buffer[0] = '\0';
    impl->Store(&Impl::secondary, read(daemon->Dns_GetSecondary(buffer, sizeof buffer), "0.0.0.0"));
    buffer[0] = '\0';
    impl->Store(&Impl::domain, read(daemon->Dns_GetDomain(buffer, sizeof buffer), ""));
    return ok;
}

bool Dns::SaveToFile() const
{
    std::string const primary = GetPrimary();
    std::string const secondary = GetSecondary();
    std::string const domain = GetDomain();
    Detail::DaemonLease daemon("[Dns::SaveToFile]");
    if (!daemon)
        return false;
    // All three values are sent before any result is checked, so one refusal does not hold back
    // the others.
    int const p = daemon->Dns_SetPrimary(primary.c_str());
    int const s = daemon->Dns_SetSecondary(secondary.c_str());
    int const d = daemon->Dns_SetDomain(domain.c_str());
    return p == 0 && s == 0 && d == 0;
}

} // namespace Qrv::Tavrolix::SystemTools::Net
