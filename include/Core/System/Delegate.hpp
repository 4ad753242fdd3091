#pragma once

#include <type_traits>
#include <typeinfo>
#include <vector>

#include "Core/System/Fp.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/Object.hpp"

namespace Jvx::System {

// Multicast callable: entries of one signature called one after another, in
// the order they were added, each on a fresh copy of itself.
template <class R, class... A>
class Delegate : public Object {
public:
    using Entry = Fp<R, A...>;

    Delegate() = default;
    explicit Delegate(Entry const& entry) { Add(entry); }
    Delegate(Delegate const&) = default;
    Delegate& operator=(Delegate const&) = default;
    ~Delegate() override = default;

    // Same instance type, then entry by entry the same bytes.
    bool Equals(Object const& obj) const override
    {
        if (IsNullRef(obj)) {
            return false;
        }
        auto const* other = dynamic_cast<Delegate const*>(&obj);
        if (other == nullptr || typeid(*other) != typeid(*this)) {
            return false;
        }
        return entries_ == other->entries_;
    }

    void Add(Entry const& entry) { entries_.push_back(entry); }
    Delegate& operator+=(Entry const& entry)
    {
        Add(entry);
        return *this;
    }

    // Removes the last entry equal to `entry`; false when none is.
    bool Remove(Entry const& entry)
    {
        for (auto it = entries_.end(); it != entries_.begin();) {
            --it;
            if (*it == entry) {
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }
    Delegate& operator-=(Entry const& entry)
    {
        Remove(entry);
        return *this;
    }

    bool IsEmpty() const noexcept { return entries_.empty(); }
    int Count() const noexcept { return static_cast<int>(entries_.size()); }

    // Calls every entry in order; the result is the last entry's (a default
    // value for an empty delegate).
    R operator()(A... args) const
    {
        if constexpr (std::is_void_v<R>) {
            for (Entry const& entry : entries_) {
                entry(static_cast<A>(args)...);
            }
        } else {
            R result{};
            for (Entry const& entry : entries_) {
                result = entry(static_cast<A>(args)...);
            }
            return result;
        }
    }
    R Invoke(A... args) const { return (*this)(static_cast<A>(args)...); }

private:
    std::vector<Entry> entries_;
};

} // namespace Jvx::System
