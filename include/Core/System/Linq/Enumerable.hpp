#pragma once

namespace Jvx::System::Linq::Extension {

// Mixin named by the collection classes with themselves as TCollection.
// Carries no data and no virtual operations.
template <class TCollection, class T>
class Enumerable {};

} // namespace Jvx::System::Linq::Extension
