/*
 * Keeps the three user ids as plain fields, so that privilege changes can be followed without
 * altering the process's own; each attempt to change them is logged, even a refused one.
 */
#include "Sim/SetUidIdentity.h"

namespace Sim {

int SetUidIdentity::GetResUid(uid_t* r, uid_t* e, uid_t* s)
{
    *r = real;
    *e = effective;
    *s = saved;
    return 0;
}

int SetUidIdentity::SetUid(uid_t uid)
{
    changes.push_back("setuid " + std::to_string(uid));
    // Without root only the real or the saved id may be taken.
    if (refuse || (effective != 0 && uid != real && uid != saved))
        return -1;
    real = effective = uid;
    if (saved == 0 || uid == 0)
        saved = uid;
    return 0;
}

int SetUidIdentity::SetEuid(uid_t uid)
{
    changes.push_back("seteuid " + std::to_string(uid));
    if (refuse || (effective != 0 && uid != real && uid != saved))
        return -1;
    // The saved id stays, so after going from 0 to 1000 with saved still 0, a return to 0 is
    // accepted.
    effective = uid;
    return 0;
}

int SetUidIdentity::SetResUid(uid_t r, uid_t e, uid_t s)
{
    changes.push_back("setresuid " + std::to_string(r) + " " + std::to_string(e) + " " + std::to_string(s));
    if (refuse)
        return -1;
    real = r;
    effective = e;
    saved = s;
    return 0;
}

} // namespace Sim
