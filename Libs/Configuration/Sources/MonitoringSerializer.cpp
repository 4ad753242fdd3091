#include "Qrv/Monitoring/Serializer.hpp"

#include "Qrv/Common/Serialization/Json/Stringer.h"
#include "Qrv/Monitoring/Data.hpp"

namespace Qrv::Monitoring {

// The keys are written escaped: keys stored by other writers come back
// through the editor, and one quote or backslash must not corrupt the
// shared document. Keys in use need no escape, so their text is unchanged.
Serializer::Result Serializer::Serialize(const Data& data) const
{
    Qrv::Common::Serialization::Json::Stringer json;
    json.Object();
    for (const auto& entry : data.Values())
        json.Key(entry.first).Value(entry.second);
    json.CloseObject();
    json.ThrowIfInconsistent();
    return Result{json.ToString(), "", true};
}

} // namespace Qrv::Monitoring
