/*
 * Builds a new list holding the named values of a source in opposite order; a null source throws
 * ArgumentNullException.
 */
#include "Core/System/Linq/Enumerable.hpp"

#include "Core/System/ArgumentNullException.hpp"
#include "Core/System/Collections/Generic/KeyValuePair.hpp"
#include "Core/System/Collections/Generic/List.hpp"
#include "Core/System/NullRef.hpp"
#include "Core/System/String.hpp"
#include "Core/System/Throw.hpp"

namespace Jvx::System::Linq {

Up<Collections::Generic::IEnumerable<Enumerable::NamedValue>> Enumerable::Reverse(
    Collections::Generic::IEnumerable<NamedValue> const& source)
{
    if (IsNullRef(source)) {
        JVX_THROW(ArgumentNullException);
    }
    auto* reversed = new Collections::Generic::List<NamedValue>();
    Up<Collections::Generic::IEnumerable<NamedValue>> result(reversed);
    for (NamedValue const& element : source) {
        // Inserting at index 0 puts each element ahead of the earlier ones: a, b, c grows as a,
        // then b a, then c b a.
        reversed->Insert(0, element);
    }
    return result;
}

} // namespace Jvx::System::Linq
