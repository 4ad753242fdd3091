// KLV reader over random bytes with a small record schema: scalars, a text, a
// byte run, a nested record and a collection, in both byte orders.
#include <QRV/Generic/Serialization/KLV.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QrvFuzz.h"

using namespace QRV::Generic;
using namespace QRV::Generic::Serialization;

namespace {
// Leaf's keys 1 and 2 live inside the value of Root's item 15, or of one collection element, so
// they are looked up apart from Root's own keys.
struct Leaf : IKLVSerializable {
    std::uint32_t id = 0;
    stack_string<16> name;
    bool WriteKLV(KLVWriter& w) const override { return w.AddItem(1u, id) && w.AddItem(2u, name); }
    bool ReadKLV(const KLVReader& r) override
    {
        // Both reads run before the results are combined; a direct && would skip the name whenever
        // the id is missing.
        const bool a = r.ReadItem(1u, id);
        const bool b = r.ReadItem(2u, name);
        return a && b;
    }
};
// Keys 10 to 16 must match between WriteKLV and ReadKLV, type by type, or the round trip below
// traps.
struct Root : IKLVSerializable {
    std::uint8_t u8 = 0;
    std::uint64_t u64 = 0;
    bool flag = false;
    stack_string<4> proto;
    std::vector<std::uint8_t> blob;
    Leaf leaf;
    std::vector<Leaf> leaves;
    bool WriteKLV(KLVWriter& w) const override
    {
        return w.AddItem(10u, u8) && w.AddItem(11u, u64) && w.AddItem(12u, flag) && w.AddItem(13u, proto) &&
               w.AddItem(14u, blob) && w.AddItem(15u, leaf) && w.AddItemSpecialized(16u, leaves);
    }
    bool ReadKLV(const KLVReader& r) override
    {
        // The &= does not short-circuit, so later items are still tried after an earlier one
        // fails, while one failure makes the result false.
        bool ok = r.ReadItem(10u, u8);
        ok &= r.ReadItem(11u, u64);
        ok &= r.ReadItem(12u, flag);
        ok &= r.ReadItem(13u, proto);
        ok &= r.ReadItem(14u, blob);
        ok &= r.ReadItem(15u, leaf);
        ok &= r.ReadItemSpecialized(16u, leaves);
        return ok;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Inputs above 65536 bytes are skipped, which also keeps the casts of size to 32 bits
    // lossless.
    if (size > 1 << 16)
        return 0;
    for (auto order : {Endianness::little, Endianness::big}) {
        Root r;
        if (r.FromKLV(data, static_cast<std::uint32_t>(size), order)) {
            // What was read writes and reads back the same.
            std::vector<std::uint8_t> again;
            if (!r.ToKLV(again, order))
                __builtin_trap();
            Root back;
            // Only u64, the number of leaves and proto are compared; the other fields just have to
            // be readable again.
            if (!back.FromKLV(again.data(), static_cast<std::uint32_t>(again.size()), order) || back.u64 != r.u64 ||
                back.leaves.size() != r.leaves.size() || !(back.proto == r.proto))
                __builtin_trap();
        }
    }
    return 0;
}

QRV_FUZZ_SEEDS(seeds)
{
    Root root;
    root.u8 = 7;
    root.u64 = 0x0102030405060708ull;
    root.flag = true;
    root.proto = "tcp";
    root.blob = {1, 2, 3, 4, 5};
    root.leaf.id = 9;
    root.leaf.name = "leaf";
    root.leaves.resize(3);
    // Leaves 0 and 2 keep their defaults, so the seed mixes filled and default elements in one
    // collection.
    root.leaves[1].name = "second";
    for (auto order : {Endianness::little, Endianness::big}) {
        std::vector<std::uint8_t> bytes;
        root.ToKLV(bytes, order);
        seeds.Add(order == Endianness::little ? "root-le" : "root-be", bytes);
    }
    // A default Root gives the seed with an empty blob and a collection of no elements.
    std::vector<std::uint8_t> empty;
    Root().ToKLV(empty);
    seeds.Add("empty", empty);
}
