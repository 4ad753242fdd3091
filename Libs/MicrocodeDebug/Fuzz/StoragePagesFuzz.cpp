// Replies cut from the input for the storage snapshot's refresh commands, then
// every storage-unit page and view drawn after a key sequence from the input:
// nothing may crash and no exception may escape (the sanitizers watch the
// rest). Input layout: StoragePagesFuzz.h.
#include "StoragePagesFuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MicrocodeFuzz::StoragePagesRig rig;
    if (!rig.Started())
        std::abort();
    if (!rig.Run(data, size))
        std::abort();
    return 0;
}
