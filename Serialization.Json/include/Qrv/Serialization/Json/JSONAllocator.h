#pragma once

#include <cstddef>

namespace Qrv::Serialization::Json {

// Common base of the JSON classes: makes sure cJSON allocates through
// MemoryAllocate and MemoryFree before the first tree is built.
//
// cJSON keeps its allocation hooks in one process-wide table. They are
// installed once, on the first construction of any JSON class, under a
// once-flag, so constructions on several threads never race on the table.
// The pair is plain malloc and free, so trees and texts made by any other
// cJSON user of the process (before or after) stay compatible with it.
class JSONAllocator {
public:
    JSONAllocator();

    // The hooks handed to cJSON.
    static void* MemoryAllocate(std::size_t size);
    static void MemoryFree(void* pointer);
};

} // namespace Qrv::Serialization::Json
