#pragma once

#include "Validation/Uri.h"

namespace Qrv::Tavrolix::Configuration::Validation {

// Selection of a registry entry with scope `scope`: every entry without a
// URI; inside `uri` when the whole scope lies at or below it; outside `uri`
// when `uri` lies at or below none of the scope's URIs.
inline bool IsScopeSelected(const Scope& scope, const Uri* uri, bool inScope)
{
    if (uri == nullptr)
        return true;
    return inScope ? scope.IsScopeIn(*uri) : !scope.IsInScope(*uri);
}

} // namespace Qrv::Tavrolix::Configuration::Validation
