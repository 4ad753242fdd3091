#pragma once

#include "Core/System/Virtual.hpp"

namespace Jvx::System::Runtime::Serialization {

class SerializationInfo;

// An object that writes itself into a serialization record.
class ISerializable : public Virtual {
public:
    ~ISerializable() override = default;
    virtual void GetObjectData(SerializationInfo& info) const = 0;
};

} // namespace Jvx::System::Runtime::Serialization
