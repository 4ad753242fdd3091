/*
 * Saves a running statistic as seven keyed numbers and restores it from them. The sum and sample
 * count travel with the mean, so the restored object gets the figures behind it too.
 */
#include <QRV/STRV/Helpers/Stat.h>

namespace QRV::STRV::Helpers {

namespace {
constexpr Key kCurrent{"Current"};
constexpr Key kMax{"Max"};
constexpr Key kMin{"Min"};
constexpr Key kAverage{"Average"};
constexpr Key kCount{"Count"};
constexpr Key kCountForAcc{"CountForAcc"};
constexpr Key kAccumulated{"Accumulated"};
} // namespace

template <typename T>
void Stat<T>::DoSerialize(KLVSerializer& klv) const
{
    // The raw fields: a cleared statistic writes "Min" 0xFFFFFFFF and "Max" 0.
    klv.AddItem(kCurrent, Base::GetLast());
    klv.AddItem(kMax, Base::GetMax());
    klv.AddItem(kMin, Base::GetMin());
    klv.AddItem(kAverage, Base::GetMean());
    klv.AddItem(kCount, Base::GetCount());
    klv.AddItem(kCountForAcc, Base::GetSamples());
    klv.AddItem(kAccumulated, Base::GetSum());
}

template <typename T>
bool Stat<T>::DoDeserialize(const KLVSerializer& klv)
{
    // Locals take the values first: Base::Restore runs only if the seven reads succeed, so a
    // failed read leaves the statistic as it was.
    std::uint32_t current = 0, max = 0, min = 0, average = 0;
    std::uint64_t count = 0, countForAcc = 0, accumulated = 0;
    bool ok = klv.ReadItemGeneric(kCurrent, current);
    ok = klv.ReadItemGeneric(kMax, max) && ok;
    ok = klv.ReadItemGeneric(kMin, min) && ok;
    ok = klv.ReadItemGeneric(kAverage, average) && ok;
    ok = klv.ReadItemGeneric(kCount, count) && ok;
    ok = klv.ReadItemGeneric(kCountForAcc, countForAcc) && ok;
    ok = klv.ReadItemGeneric(kAccumulated, accumulated) && ok;
    if (ok)
        Base::Restore(current, max, min, average, count != 0, accumulated, countForAcc, count);
    return ok;
}

// The template members have their bodies here, so another type needs its own line like this one to
// link.
template class Stat<unsigned int>;

bool operator==(const Stat<unsigned int>& a, const Stat<unsigned int>& b)
{
    // The sum and the sample count are left out, so statistics that differ only there compare
    // equal.
    return a.GetLast() == b.GetLast() && a.GetMax() == b.GetMax() && a.GetMin() == b.GetMin() &&
           a.GetMean() == b.GetMean() && a.GetCount() == b.GetCount();
}

} // namespace QRV::STRV::Helpers
