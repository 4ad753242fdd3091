#pragma once

namespace Jvx::System {

// Base of every interface of the library: only a virtual destructor, so that an
// object can be deleted through a pointer to any of its interfaces.
class Virtual {
public:
    virtual ~Virtual();
};

} // namespace Jvx::System
