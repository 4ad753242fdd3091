/*
 * Points cJSON's process-wide allocation hooks at the C heap when the first JSONAllocator is
 * constructed; call_once makes other constructors, on any thread, wait until the hooks are in
 * place.
 */
#include "Qrv/Serialization/Json/JSONAllocator.h"

#include <cstdlib>
#include <mutex>

#include <cJSON.h>

namespace Qrv::Serialization::Json {

namespace {

std::once_flag hooksInstalled;

void InstallHooks()
{
    cJSON_Hooks hooks{};
    hooks.malloc_fn = &JSONAllocator::MemoryAllocate;
    hooks.free_fn = &JSONAllocator::MemoryFree;
    cJSON_InitHooks(&hooks);
}

} // namespace

JSONAllocator::JSONAllocator()
{
    std::call_once(hooksInstalled, InstallHooks);
}

void* JSONAllocator::MemoryAllocate(std::size_t size)
{
    return std::malloc(size);
}

void JSONAllocator::MemoryFree(void* pointer)
{
    std::free(pointer);
}

} // namespace Qrv::Serialization::Json
