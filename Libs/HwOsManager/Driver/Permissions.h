#pragma once
// The process's user identities. The process is installed set-user-id root
// and runs with the operator as real user; it takes root only around module
// loading, interrupt-thread priorities and I/O port access, and gives it back
// at once. The identity calls go through a small backend: the real one calls
// the kernel, tests install a fake that grants or refuses root and records
// every change.
#include <sys/types.h>

namespace Qrv::ZoltLinuxTools {

class IIdentity {
public:
    virtual ~IIdentity() = default;
    virtual int GetResUid(uid_t* real, uid_t* effective, uid_t* saved) = 0;
    virtual uid_t GetUid() = 0;
    virtual uid_t GetEuid() = 0;
    virtual int SetUid(uid_t uid) = 0;
    virtual int SetEuid(uid_t uid) = 0;
    virtual int SetResUid(uid_t real, uid_t effective, uid_t saved) = 0;
    virtual mode_t Umask(mode_t mask) = 0;
    virtual int Chown(const char* path, uid_t uid, gid_t gid) = 0;
    virtual int Fchown(int fd, uid_t uid, gid_t gid) = 0;
};

class KernelIdentity : public IIdentity {
public:
    int GetResUid(uid_t* real, uid_t* effective, uid_t* saved) override;
    uid_t GetUid() override;
    uid_t GetEuid() override;
    int SetUid(uid_t uid) override;
    int SetEuid(uid_t uid) override;
    int SetResUid(uid_t real, uid_t effective, uid_t saved) override;
    mode_t Umask(mode_t mask) override;
    int Chown(const char* path, uid_t uid, gid_t gid) override;
    int Fchown(int fd, uid_t uid, gid_t gid) override;
};

IIdentity& Identity();
// Installing a backend (null: the kernel's) also makes the process
// singleton record its ids from it.
void InstallIdentity(IIdentity* identity);

class Permissions {
public:
    Permissions();
    Permissions(bool dropPrivileges, int umask);

    // Built on first use with (false, 3): the process umask becomes 3.
    static Permissions& GetInstance();

    int RealUserId() const;
    int EffectiveUserId() const;
    int FileSystemUmask(int mask);
    bool HasPrivileges() const;
    bool DropPriveleges();
    bool RestorePriveleges();
    bool ChangeRealUser(int uid);
    bool RestoreRealUser(bool keepSavedOnly);
    bool RestoreRealUser() { return RestoreRealUser(false); }
    bool ChangeFileOwner(int fd, unsigned uid, unsigned gid);
    bool ChangeFileOwner(const char* path, unsigned uid, unsigned gid);

    int RecordedRealUser() const { return m_realUid; }
    int RecordedEffectiveUser() const { return m_effectiveUid; }
    int RecordedSavedUser() const { return m_savedUid; }
    // Reads the three ids again from the identity backend.
    void Record();

    // Runs `call` under the privilege rule: directly when the process has
    // privileges, else between RestorePriveleges and DropPriveleges; -1
    // without calling when privileges cannot be restored.
    template <typename Call>
    int WithPrivileges(Call call)
    {
        if (HasPrivileges())
            return call();
        if (!RestorePriveleges())
            return -1;
        const int result = call();
        DropPriveleges();
        return result;
    }

private:
    int m_realUid = -1;
    int m_effectiveUid = -1;
    int m_savedUid = -1;
};

// Every unit that takes root holds this, so the singleton (and its umask) is
// in place before main runs, whatever unit is linked first.
static Permissions* const processPermissions = &Permissions::GetInstance();

} // namespace Qrv::ZoltLinuxTools
