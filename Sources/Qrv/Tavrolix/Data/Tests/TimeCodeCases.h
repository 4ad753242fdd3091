// A time code with a date, as the clip and serialiser tests build them.
#pragma once

#include <Qrv/Tavrolix/Data/TimeCodes.h>

#include <cstdint>

namespace DataTest {

inline Qrv::TimePoints::TimeCode Tc(int numerator, std::int64_t frames, bool drop = false)
{
    Qrv::TimePoints::TimeCode tc;
    tc.rate = {numerator, 1};
    tc.frameCount = frames;
    tc.dropFrame = drop ? 1 : 0;
    tc.withDate = 1;
    return tc;
}

} // namespace DataTest
