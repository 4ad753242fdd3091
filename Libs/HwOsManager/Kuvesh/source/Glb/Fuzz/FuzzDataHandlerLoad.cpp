// A keyed buffer read back from the board, from random bytes: the load check,
// then every lookup (and, when the check passes, edits), all inside the buffer.
#include <DataHandler.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QrvFuzz.h"

using QRV::Tavrolix::DataBackup::DataHandler;
using QRV::Tavrolix::DataBackup::KeyDescriptor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < DataHandler::MinimumSize || size > 65536)
        return 0;
    DataHandler buffer(static_cast<unsigned>(size));
    const unsigned n = buffer.BufferSize();
    std::memcpy(buffer.Buffer(), data, n);
    const bool sound = buffer.CheckLoaded() == nullptr;

    // Every key the descriptors name, and a few that are not there.
    std::vector<unsigned> keys = {0, 1, 0xFFFFFFFFu};
    for (unsigned place = n - 24; place >= 12 && keys.size() < 4096; place -= 12) {
        KeyDescriptor d;
        std::memcpy(&d, buffer.Buffer() + place, sizeof d);
        keys.push_back(d.key);
        if (place < 24)
            break;
    }
    std::vector<unsigned char> out(256);
    for (unsigned key : keys) {
        buffer.GetData(key, out.data(), static_cast<unsigned>(out.size()));
        unsigned offset = 0, length = 0;
        if (buffer.GetDataInfo(key, offset, length))
            buffer.ReadData(out.data(), static_cast<unsigned>(out.size()));
        buffer.FindKey(key);
    }
    buffer.FindNewEntry();
    (void)buffer.NbElements();

    if (sound) {
        // A sound buffer stays sound through edits.
        const std::uint8_t* cursor = data;
        for (unsigned key : keys) {
            const unsigned length = 1 + (*cursor++ % 64);
            if (cursor == data + size)
                cursor = data;
            if (key % 3 == 0)
                buffer.RemoveData(key);
            else
                buffer.AddData(key, out.data(), length, key % 2 == 0);
            if (buffer.CheckLoaded() != nullptr)
                std::abort();
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    // Buffers as the handler itself fills them.
    for (unsigned size : {256u, 1024u, 4096u}) {
        DataHandler buffer(size);
        const unsigned char value[40] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (unsigned key = 1; key <= size / 128; ++key)
            buffer.AddData(key * 11, value, 1 + key % 40, false);
        buffer.RemoveData(22);
        seeds.Add("buffer-" + std::to_string(size), buffer.Buffer(), buffer.BufferSize());
    }
}
