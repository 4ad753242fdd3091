#pragma once
// The identity of a process installed set-user-id root, as the simulated run
// and the tests give it to the process: the operator as real user (1000),
// root as effective and saved user. Root can be taken and given back as the
// kernel allows it; `refuse` makes every change fail. Each change is
// recorded.
#include <Permissions.h>

#include <string>
#include <vector>

namespace Sim {

class SetUidIdentity : public Qrv::ZoltLinuxTools::IIdentity {
public:
    uid_t real = 1000, effective = 0, saved = 0;
    bool refuse = false;
    std::vector<std::string> changes;

    int GetResUid(uid_t* r, uid_t* e, uid_t* s) override;
    uid_t GetUid() override { return real; }
    uid_t GetEuid() override { return effective; }
    int SetUid(uid_t uid) override;
    int SetEuid(uid_t uid) override;
    int SetResUid(uid_t r, uid_t e, uid_t s) override;
    mode_t Umask(mode_t mask) override { return mask; }
    int Chown(const char*, uid_t, gid_t) override { return 0; }
    int Fchown(int, uid_t, gid_t) override { return 0; }
};

} // namespace Sim
