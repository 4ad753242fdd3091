#pragma once
// A statistic that travels in the storage records: current, minimum, maximum
// and average with the running sum behind the average.
#include <QRV/Generic/Profiler/Profiler.h>
#include <QRV/STRV/Helpers/Serializer.h>

namespace QRV::STRV::Helpers {

template <typename T = unsigned int>
class Stat : public Generic::Stat<T>, public ISerializableWithParams<Stat<T>> {
    static_assert(std::is_same_v<T, unsigned int>, "the storage records carry statistics of u32 values");
    using Base = Generic::Stat<T>;

public:
    // Minimum and maximum mean nothing before the first value: 0 then.
    T GetMax() const { return Base::GetCount() ? Base::GetMax() : 0; }
    T GetMin() const { return Base::GetCount() ? Base::GetMin() : 0; }

    void Clear() override { Base::Reset(); }

    void DoSerialize(KLVSerializer& klv) const;
    bool DoDeserialize(const KLVSerializer& klv);
};

// Compares current, maximum, minimum, average and count; an empty statistic
// counts as maximum 0 and minimum 0. Only compares: the operands are const.
bool operator==(const Stat<unsigned int>& a, const Stat<unsigned int>& b);

extern template class Stat<unsigned int>;

} // namespace QRV::STRV::Helpers
