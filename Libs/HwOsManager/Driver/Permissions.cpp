/*
 * Routes the process's user-id, umask and ownership calls through a replaceable backend and
 * remembers the three ids read from it. Dropping privileges sets the effective id to the real one;
 * restoring sets it back to the recorded effective id. Record therefore has to run before a drop:
 * ids read afterwards would make a restore change nothing.
 */
#include "Permissions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace Qrv::ZoltLinuxTools {

int KernelIdentity::GetResUid(uid_t* real, uid_t* effective, uid_t* saved)
{
    return ::getresuid(real, effective, saved);
}
uid_t KernelIdentity::GetUid() { return ::getuid(); }
uid_t KernelIdentity::GetEuid() { return ::geteuid(); }
int KernelIdentity::SetUid(uid_t uid) { return ::setuid(uid); }
int KernelIdentity::SetEuid(uid_t uid) { return ::seteuid(uid); }
int KernelIdentity::SetResUid(uid_t real, uid_t effective, uid_t saved)
{
    return ::setresuid(real, effective, saved);
}
mode_t KernelIdentity::Umask(mode_t mask) { return ::umask(mask); }
int KernelIdentity::Chown(const char* path, uid_t uid, gid_t gid) { return ::chown(path, uid, gid); }
int KernelIdentity::Fchown(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }

namespace {
KernelIdentity& Kernel()
{
    // Built on first use, so it is ready even for calls made while other units' statics are still
    // being initialised.
    static KernelIdentity kernel;
    return kernel;
}
std::atomic<IIdentity*> g_identity{nullptr};
} // namespace

IIdentity& Identity()
{
    IIdentity* identity = g_identity.load();
    return identity != nullptr ? *identity : Kernel();
}

void InstallIdentity(IIdentity* identity)
{
    // The backend is stored first so that Record reads from it. If this call is what builds the
    // singleton, its umask change goes to the new backend too.
    g_identity.store(identity);
    Permissions::GetInstance().Record();
}

void Permissions::Record()
{
    uid_t real = 0, effective = 0, saved = 0;
    // On failure the earlier ids stay as they were, or -1 if none was ever read.
    if (Identity().GetResUid(&real, &effective, &saved) == 0) {
        m_realUid = static_cast<int>(real);
        m_effectiveUid = static_cast<int>(effective);
        m_savedUid = static_cast<int>(saved);
    }
}

Permissions::Permissions()
{
    Record();
}

Permissions::Permissions(bool dropPrivileges, int umask)
{
    Record();
    Identity().Umask(static_cast<mode_t>(umask));
    if (dropPrivileges)
        DropPriveleges();
}

Permissions& Permissions::GetInstance()
{
    static Permissions instance(false, 3);
    return instance;
}

int Permissions::RealUserId() const { return static_cast<int>(Identity().GetUid()); }
int Permissions::EffectiveUserId() const { return static_cast<int>(Identity().GetEuid()); }

int Permissions::FileSystemUmask(int mask)
{
    return static_cast<int>(Identity().Umask(static_cast<mode_t>(mask)));
}

bool Permissions::HasPrivileges() const
{
    const uid_t effective = Identity().GetEuid();
    // With real 1000 and effective 0 this is true; after a drop both are 1000 and it is false. A
    // plain root process counts as privileged.
    return effective == 0 || effective != Identity().GetUid();
}

bool Permissions::DropPriveleges()
{
    const uid_t real = Identity().GetUid();
    // False also means there was nothing to drop, not just that the change failed.
    if (Identity().GetEuid() == real)
        return false;
    return Identity().SetEuid(real) == 0;
}

bool Permissions::RestorePriveleges()
{
    return Identity().SetEuid(static_cast<uid_t>(m_effectiveUid)) == 0;
}

bool Permissions::ChangeRealUser(int uid)
{
    if (!HasPrivileges() && !RestorePriveleges())
        return false;
    // For root, setuid replaces the real, effective and saved ids together, so there is no way
    // back. For a non-root effective id it leaves the real id alone, which the comparison below
    // catches.
    if (Identity().SetUid(static_cast<uid_t>(uid)) != 0)
        return false;
    return static_cast<int>(Identity().GetUid()) == uid;
}

bool Permissions::RestoreRealUser(bool keepSavedOnly)
{
    const auto real = static_cast<uid_t>(m_realUid);
    const auto effective = static_cast<uid_t>(m_effectiveUid);
    const auto saved = static_cast<uid_t>(m_savedUid);
    // The process ends up unprivileged, but the recorded effective id is kept as the saved one, so
    // RestorePriveleges can still return to it.
    if (keepSavedOnly)
        return Identity().SetResUid(real, real, effective) == 0;
    return Identity().SetResUid(real, effective, saved) == 0;
}

bool Permissions::ChangeFileOwner(int fd, unsigned uid, unsigned gid)
{
    return Identity().Fchown(fd, uid, gid) == 0;
}

bool Permissions::ChangeFileOwner(const char* path, unsigned uid, unsigned gid)
{
    return path != nullptr && Identity().Chown(path, uid, gid) == 0;
}

} // namespace Qrv::ZoltLinuxTools
